// libFuzzer entry: hardware description files (hw/pkHw.xml) through
// tHwDescription::read, which reads a path.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "core/dfi_ovra_log.h"
#include "core/hw_description.h"
#include "memfd_input.h"

namespace {
void quiet(const char*, va_list) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dfi_ovra_log_init(&quiet);
    const std::string path = memfdInput(data, size);
    if (path.empty()) return 0;
    tHwDescription description;
    description.read(path);
    return 0;
}
