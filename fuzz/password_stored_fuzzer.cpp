// libFuzzer entry: a stored password form, as read from cfg.xml, checked
// against a typed password.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/password_hash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tString stored(std::string(reinterpret_cast<const char*>(data), size));
    passwordMatches("pw", stored);
    return 0;
}
