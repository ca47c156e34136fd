// libFuzzer entry: the image information files, fileInfo.xml and
// ttsInfo.xml, through their readers and back through the writers.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "core/dfi_ovra_log.h"
#include "core/image_info_file.h"

namespace {
void quiet(const char*, va_list) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dfi_ovra_log_init(&quiet);
    const tString text(reinterpret_cast<const char*>(data), size);
    std::vector<tImageInfo> records;
    if (readImageInfoXml(text, records)) {
        imageInfoToXml(records);
        ttsInfoToXml(records);
    }
    std::map<tString, tString> texts;
    readTtsInfoXml(text, texts);
    return 0;
}
