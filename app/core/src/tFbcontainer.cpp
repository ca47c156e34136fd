#include "core/tFbcontainer.h"

void tFbcontainer::clear() {
    for (auto& slot : slots_) slot.reset();
}

void tFbcontainer::addFramebufferCopy(uint8_t port, const epdc_framebuffer* framebuffer) {
    if (port >= PORT_COUNT || !framebuffer) return;
    // The old content goes first: two full copies of a large panel at once
    // would double the peak for nothing.
    slots_[port].reset();
    slots_[port] = framebuffer->copyFrambuffer();
}

epdc_framebuffer* tFbcontainer::getFramebuffer(uint8_t port) const {
    return port < PORT_COUNT ? slots_[port].get() : nullptr;
}
