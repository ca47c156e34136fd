// libFuzzer entry: what a browser names in a request URI or an upload, as
// the web front turns it into a file name: the upload name, the "/log/"
// source, the frame buffer display and the header value of a URI.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kt/safe_name.h"
#include "web/web_names.h"
#include "web_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tString text(reinterpret_cast<const char*>(data), size);
    const tString name = web::uploadName(text);
    if (!name.empty() && (!kt::isSafeBaseName(name) || name.size() > 128 || name[0] == '.')) __builtin_trap();
    if (!name.empty()) webpaths::uploadRight(name);
    for (bool all : {false, true}) {
        const webpaths::tLogSource s = webpaths::logSource(text, all, true);
        if (s.kind != webpaths::tLogSource::NONE && !kt::isSafeBaseName(s.name)) __builtin_trap();
    }
    webpaths::framebufferDisplay(text);
    const tString header = web::headerValueEncode(text);
    if (header.find_first_of("\r\n;, ") != tString::npos) __builtin_trap();
    return 0;
}
