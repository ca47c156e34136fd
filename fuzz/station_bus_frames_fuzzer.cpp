// libFuzzer entry: frames of the station bus through the stand-in library's
// decoder, with every handler registered (they keep nothing), one frame
// per line of up to 255 bytes as the line delivers them.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "stationbus/lib_kelos.h"

namespace {
uint16_t sendNothing(const uint8_t*, uint16_t length) { return length; }
uint8_t receiveNothing(uint8_t*) { return 0; }
uint8_t address() { return 1; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tKelosLib* bus = lib_kelos_init(&sendNothing, &receiveNothing, &address, "fuzz");
    lib_kelos_registerOnStateRequest(bus, [] {});
    lib_kelos_registerOnShowGrphic(bus, [](uint16_t) {});
    lib_kelos_registerOnSetNewKelosAddress(bus, [](uint8_t) {});
    lib_kelos_registerOnGetHumidity(bus, []() -> uint8_t { return 200; });
    lib_kelos_registerOnGetGraphicChecksum(bus, [](char* b, uint16_t n, uint16_t) -> uint16_t {
        std::memset(b, 'f', n);
        return n;
    });
    lib_kelos_registerOnSetDateTime(bus, [](uint16_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t,
                                            const char* source) -> uint8_t { return source ? 1 : 0; });
    lib_kelos_registerOnInitFileDownload(bus, [](const char* name, uint16_t) { return std::strlen(name) > 0; });
    lib_kelos_registerOnFileDownload(bus, [](const uint8_t* d, uint16_t n, uint16_t, bool, uint16_t) {
        return n == 0 || d[n - 1] != 0;
    });
    lib_kelos_registerOnGetTemeratures(bus, [](double* a, double* b, short* c) {
        *a = 1e300;
        *b = -1e300;
        *c = -1;
    });
    lib_kelos_registerOnBypassKelosData(bus, [](const uint8_t*, uint16_t) {});
    // The first byte of each piece is its length.
    size_t i = 0;
    int64_t now = 1;
    while (i < size) {
        const size_t n = data[i] < size - i - 1 ? data[i] : size - i - 1;
        lib_kelos_handleFrame(bus, data + i + 1, unsigned(n), now++);
        i += n + 1;
    }
    lib_kelos_exit(bus);
    return 0;
}
