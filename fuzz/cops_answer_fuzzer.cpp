// libFuzzer entry: operator lists and ping output through their readers.
#include <cstddef>
#include <cstdint>

#include "mobile/link_parse.h"
#include "mobile/openvpn_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every reader gets the same text, so one input runs all of them. Their results are discarded,
    // and only crashes or sanitizer reports count.
    const tString input(std::string(reinterpret_cast<const char*>(data), size));
    mobile::parseCopsList(input);
    mobile::parseCopsCurrent(input);
    mobile::parsePingOutput(input);
    mobile::parseProcessLine(input);
    tString text, why;
    // text and why receive the outputs, and their contents are not checked.
    mobile::singleOpenVpnText(input, 3, &text, &why);
    return 0;
}
