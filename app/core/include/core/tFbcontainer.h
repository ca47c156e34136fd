#pragma once
// Copies of the panel framebuffers of one picture, one slot per e-paper
// port.  The frame buffer cache fills it for the refresh engine, the panel
// glue and sign synchronisation; the container owns what it holds and
// releases it when it goes.  It lives on its user's stack and is never
// copied.
#include <cstdint>
#include <memory>

#include "epdc_framebuffer.h"

struct tFbcontainer {
    static constexpr uint8_t PORT_COUNT = 4;

    tFbcontainer() = default;
    tFbcontainer(const tFbcontainer&) = delete;
    tFbcontainer& operator=(const tFbcontainer&) = delete;

    // Releases every held framebuffer.
    void clear();
    // Holds a fresh copy of framebuffer for port, releasing what the slot
    // held; a port of 4 or more, or a null framebuffer, changes nothing.
    void addFramebufferCopy(uint8_t port, const epdc_framebuffer* framebuffer);
    // The held framebuffer (still owned by the container); null for an empty
    // slot or a port of 4 or more.
    epdc_framebuffer* getFramebuffer(uint8_t port) const;

private:
    std::unique_ptr<epdc_framebuffer> slots_[PORT_COUNT];
};
