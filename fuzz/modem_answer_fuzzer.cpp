// libFuzzer entry: modem answers through every reader of the AT engine.
#include <cstddef>
#include <cstdint>

#include "mobile/at_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tString answer(std::string(reinterpret_cast<const char*>(data), size));
    mobile::parseCmeError(answer);
    mobile::parseCsq(answer);
    mobile::parseCreg(answer);
    mobile::infoText(answer, "at+cgsn");
    mobile::parseCnum(answer);
    mobile::deviceTypeOf(answer);
    mobile::parseEonsPlmn(answer);
    return 0;
}
