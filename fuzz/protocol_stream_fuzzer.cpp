// libFuzzer entry: bytes as the server link's stream into the transport, in
// pieces whose sizes the input chooses; every whole message is decoded and
// answered, so frames, fragments, replies and decoding all run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "protocol/pk_messages.h"
#include "protocol/pk_protocol.h"

namespace {
struct Input {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int receive(void* server, void*, uint8_t* buffer, int maxLength, int*) {
    Input* in = static_cast<Input*>(server);
    if (in->pos >= in->size) return 0;
    // The first byte of each piece tells its length (1 to 256).
    size_t piece = size_t(in->data[in->pos++]) + 1;
    size_t n = std::min({piece, in->size - in->pos, static_cast<size_t>(maxLength)});
    std::copy(in->data + in->pos, in->data + in->pos + n, buffer);
    in->pos += n;
    return static_cast<int>(n);
}

int send(void*, void*, const uint8_t*, int length, int*) { return length; }

void onReceive(uint32_t, tBlob* message, void*) {
    std::unique_ptr<pk_message> m(pk_message::getMessage(message));
    message->clear();
    pk_serializer reply;
    if (m && m->serializeMsg(&reply)) message->setBlob(reply.getBuf(), reply.size());
}

void quiet(const char*, va_list) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pk_message::setLogHook(&quiet);
    pk_protocol::setMaxPayloadSize(256);
    pk_protocol protocol(7, &onReceive, nullptr, 4, nullptr, nullptr, nullptr);
    Input in{data, size, 0};
    while (in.pos < in.size) protocol.poll(&in, nullptr, &send, &receive);
    return 0;
}
