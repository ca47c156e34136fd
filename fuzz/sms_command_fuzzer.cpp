// libFuzzer entry: an SMS store listing and white list as strangers may
// send them, through every reader the SMS commands use.
#include <cstddef>
#include <cstdint>

#include "mobile/link_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tString input(std::string(reinterpret_cast<const char*>(data), size));
    // First line: a header after "+cmgl:"; the rest: the message; the whole: a white list.
    const tString header = input.strBefor("\n");
    const tString text = input.strAfter("\n");
    mobile::parseSmsHeader(header);
    mobile::smsImageName(mobile::smsCommandText(text));
    mobile::senderAllowed(header, input);
    mobile::normalisedNumber(text);
    return 0;
}
