// libFuzzer entry: bytes from the gesture sensor's line through the frame
// decoder, in pieces as reads deliver them, with quiet gaps, and the frames
// through the payload readers.
#include <cstddef>
#include <cstdint>

#include "handsense/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    handsense::FrameDecoder decoder;
    std::vector<handsense::Frame> frames;
    // The first byte chooses the read size; a read of 0xFF is a quiet gap.
    const size_t chunk = size ? data[0] % 37 + 1 : 1;
    for (size_t i = 1; i < size; i += chunk) {
        const size_t n = size - i < chunk ? size - i : chunk;
        decoder.feed(data + i, n, &frames);
        if (data[i] == 0xFF) decoder.expire(&frames);
    }
    decoder.expire(&frames);
    for (const handsense::Frame& f : frames) {
        uint8_t a = 0, b = 0;
        uint16_t r = 0;
        handsense::readIdentity(f, &a, &b);
        handsense::readGesture(f, &a);
        handsense::readProximity(f, &r);
    }
    return 0;
}
