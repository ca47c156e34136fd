// A Journaline title against the calamity keywords.  Input: start keyword,
// newline, end keyword, newline, title (any bytes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "calamity/calamity_keywords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t first = input.find('\n');
    const size_t second = first == std::string::npos ? std::string::npos : input.find('\n', first + 1);
    if (second == std::string::npos) return 0;
    const tString start = input.substr(0, first);
    const tString end = input.substr(first + 1, second - first - 1);
    const tString title = input.substr(second + 1);
    const teCalamityRequest request = calamityRequestOf(title, start, end);
    // An empty keyword never matches.
    if ((request == CAL_REQ_END && end.empty()) || (request == CAL_REQ_START && start.empty())) abort();
    const tString text = calamityAlarmText(title);
    if (text.size() > title.size()) abort();
    return 0;
}
