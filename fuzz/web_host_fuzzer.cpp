// libFuzzer entry: the Host header of a request to the plain HTTP port,
// which becomes part of the redirect to HTTPS.
#include <cstddef>
#include <cstdint>
#include <string>

#include "web/web_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tString host = web::hostWithoutPort(std::string(reinterpret_cast<const char*>(data), size));
    // What comes back goes into a header: never a separator or a path.
    if (host.size() > size || host.find_first_of("\r\n /;,@\\?#") != tString::npos) __builtin_trap();
    return 0;
}
