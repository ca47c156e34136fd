#pragma once
// Two transports joined by byte queues in memory, with the piece sizes the
// link hands over at a time under the test's control.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "protocol/pk_protocol.h"

struct MemoryEnd {
    std::deque<uint8_t>* in = nullptr;
    std::deque<uint8_t>* out = nullptr;
    size_t sendPiece = SIZE_MAX;
    size_t receivePiece = SIZE_MAX;
    bool linkUp = true;

    static int send(void* server, void*, const uint8_t* data, int length, int*) {
        MemoryEnd* e = static_cast<MemoryEnd*>(server);
        if (!e->linkUp) return 0;
        size_t n = std::min(static_cast<size_t>(length), e->sendPiece);
        e->out->insert(e->out->end(), data, data + n);
        return static_cast<int>(n);
    }
    static int receive(void* server, void*, uint8_t* buffer, int maxLength, int*) {
        MemoryEnd* e = static_cast<MemoryEnd*>(server);
        size_t n = std::min({static_cast<size_t>(maxLength), e->receivePiece, e->in->size()});
        std::copy(e->in->begin(), e->in->begin() + static_cast<std::ptrdiff_t>(n), buffer);
        e->in->erase(e->in->begin(), e->in->begin() + static_cast<std::ptrdiff_t>(n));
        return static_cast<int>(n);
    }
    void poll(pk_protocol& p) { p.poll(this, nullptr, &send, &receive); }
};

struct MemoryLink {
    std::deque<uint8_t> aToB, bToA;
    MemoryEnd a{&bToA, &aToB};
    MemoryEnd b{&aToB, &bToA};
};
