#pragma once
// A request the device sends the central server on its own: filled by the
// protocol handler, queued by the server connection, owned by the caller.
#include <cstdint>

#include "kt/tBlob.h"
#include "protocol/pk_protocol.h"

struct tTelegramData {
    tBlob message;
    uint32_t destination = 0;
    pk_protocol::tResponseHandler responseHandler = nullptr;
    int responseTimeout_s = 0;
    uint32_t context = 0;
};
