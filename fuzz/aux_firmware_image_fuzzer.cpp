// libFuzzer entry: a radio module firmware file (Intel HEX) through the
// check that runs before any flashing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "aux/aux_firmware.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    auxctl::checkHexImage(std::string(reinterpret_cast<const char*>(data), size), auxctl::kModuleFlashBytes, why);
    return 0;
}
