// libFuzzer entry: the download wrapper's output line through the reader
// the remote retrieval acts on.
#include <cstddef>
#include <cstdint>

#include "download_result.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ovra::parseDownloadOutput(tString(reinterpret_cast<const char*>(data), size));
    return 0;
}
