// libFuzzer entry: the query string of a URL as a browser (or anyone on the
// sign's network) sends it to the JSON endpoint.
#include <cstddef>
#include <cstdint>
#include <string>

#include "web/tWebQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const tWebQuery query(bytes.c_str());
    // Decoding only ever shortens the text.
    if (query.value("pcdiRtImg").size() > size || tWebQuery::decode(bytes).size() > size) __builtin_trap();
    return 0;
}
