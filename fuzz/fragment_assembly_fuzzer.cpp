// libFuzzer entry: fragments put together across connections.  The input is
// a script of steps: raw bytes on the link, whole frames with a good CRC
// whose header fields the input chooses (so fragment numbers, counts and
// totals reach the assembly), a new connection, and time passing.  After
// every step the bounds hold: at most four messages of together at most
// the byte limit in assembly, and a message handed on has its announced
// length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kt/clock.h"
#include "protocol/pk_frame.h"

namespace {

struct Script {
    const uint8_t* data;
    size_t size;
    size_t pos;
    bool more() const { return pos < size; }
    uint8_t byte() { return pos < size ? data[pos++] : 0; }
};

// One frame with a good CRC: transaction, fragment index and count, total
// (in 16-byte steps, up to 1 MiB) and payload length from the script.
std::vector<uint8_t> frame(Script& s) {
    pk_wire::FrameHeader header;
    header.msgType = 28;
    header.source = 0xFFFFFFFBu;
    header.destination = 7;
    header.transaction = s.byte();
    header.fragCount = static_cast<uint16_t>(s.byte() % 8 + 1);
    header.fragIndex = static_cast<uint16_t>(s.byte() % header.fragCount);
    header.totalLength = (uint32_t(s.byte()) << 8 | s.byte()) * 16u;
    const std::vector<uint8_t> payload(s.byte() * 8u, static_cast<uint8_t>(header.fragIndex));
    std::vector<uint8_t> out;
    pk_wire::appendFrame(out, header, payload.data(), static_cast<uint16_t>(payload.size()));
    return out;
}

void check(bool holds) {
    if (!holds) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kt::ScopedManualClock clock;
    pk_wire::FrameReader reader(2048, nullptr);
    pk_wire::Reassembler assembler(nullptr);
    Script s{data, size, 0};
    while (s.more()) {
        switch (s.byte() % 4) {
        case 0: {  // raw bytes
            const size_t n = s.byte();
            const size_t take = n < s.size - s.pos ? n : s.size - s.pos;
            reader.feed(s.data + s.pos, take);
            s.pos += take;
            break;
        }
        case 1:  // a new connection
            reader.reset();
            assembler.reset();
            break;
        case 2:  // time passes, up to about four minutes
            clock->advanceMs(int64_t(s.byte()) * 1000);
            assembler.expire();
            break;
        default: {
            const std::vector<uint8_t> bytes = frame(s);
            reader.feed(bytes.data(), bytes.size());
            break;
        }
        }
        pk_wire::Frame f;
        tBlob message;
        while (reader.next(f))
            if (assembler.add(f, message)) check(message.size() == f.header.totalLength);
        check(assembler.pendingMessages() <= pk_wire::Reassembler::kMaxPartial);
        check(assembler.pendingBytes() <= pk_wire::Reassembler::kMaxPartialBytes);
    }
    return 0;
}
