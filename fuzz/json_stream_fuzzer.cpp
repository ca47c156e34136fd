// libFuzzer entry: bytes as a connection's stream of JSON objects, in
// pieces whose lengths the input chooses (each piece is one length byte
// and up to that many bytes).  The objects handed out, and the lengths of
// their text that the handler learns (what a link queues them by), must be
// the same however the stream is cut, and the kept text must stay within
// the limit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "jsonstream/tJsonStream.h"

namespace {
constexpr size_t kLimit = 512;

std::vector<std::string> handOut(tJsonStream& stream, const std::string& piece) {
    std::vector<std::string> objects;
    stream.appendAndHandle(piece, [&](tJson object) {
        if (!object.isObject()) __builtin_trap();
        const size_t bytes = stream.objectBytes();
        if (bytes < 2 || bytes > kLimit) __builtin_trap();
        objects.push_back(std::to_string(bytes) + ":" + object.getJson());
    });
    if (stream.streamSize() > kLimit) __builtin_trap();
    return objects;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tJsonStream pieces(nullptr, kLimit), whole(nullptr, kLimit);
    std::string all;
    std::vector<std::string> fromPieces;
    size_t pos = 0;
    while (pos < size) {
        const size_t announced = data[pos++];
        const size_t length = std::min(announced, size - pos);
        const std::string piece(reinterpret_cast<const char*>(data + pos), length);
        pos += length;
        all += piece;
        for (std::string& o : handOut(pieces, piece)) fromPieces.push_back(std::move(o));
    }
    if (handOut(whole, all) != fromPieces) __builtin_trap();
    return 0;
}
