// libFuzzer entry: bytes from the radio module's line through the frame
// decoder, in pieces as reads deliver them, and each frame's data through
// every payload decoder of the auxiliary controller.
#include <cstddef>
#include <cstdint>
#include <string>

#include "aux/aux_payloads.h"
#include "auxradio/hdlc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auxradio::FrameDecoder decoder;
    const size_t chunk = size ? data[0] % 41 + 1 : 1;
    for (size_t i = 1; i < size; i += chunk) {
        const size_t n = size - i < chunk ? size - i : chunk;
        for (const auxradio::Bytes& frame : decoder.feed(data + i, n)) {
            if (frame.size() < 2) continue;
            const uint8_t* p = frame.data() + 2;  // after sequence and result
            const size_t len = frame.size() - 2;
            auxctl::FastState fast;
            auxctl::Supply supply;
            auxctl::ExtState ext;
            int64_t seconds = 0;
            uint32_t word = 0;
            int32_t gyro[6];
            std::string a, b;
            auxctl::decodeFastState(p, len, fast);
            auxctl::decodeSupply(p, len, supply);
            auxctl::decodeExtState(p, len, ext);
            auxctl::decodeDateTime(p, len, seconds);
            auxctl::decodeFuses(p, len, word);
            auxctl::decodeGyro(p, len, gyro);
            auxctl::decodeCompileInfo(p, len, a, b);
            auxctl::decodeAddresses(p, len);
        }
    }
    return 0;
}
