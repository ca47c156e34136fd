// libFuzzer entry: a graphic telegram in text form from the station bus.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kelos/graphic_part.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tKelosGraphicPart part;
    parseKelosGraphicPart(std::string(reinterpret_cast<const char*>(data), size), &part);
    return 0;
}
