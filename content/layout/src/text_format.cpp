/*
 * Runs a text's content through named format steps. layoutApplyFormat picks the step by its type
 * string and applies it with param, and with replaceWith for "replace"; any other type returns the
 * content unchanged. The "hourAndMinuteToDelay" step goes to layoutMinutesUntil. That function
 * reads the hour and minute with leadingInteger and subtracts the current time of day in seconds.
 * It prints the difference in seconds and returns it as whole minutes.
 */
#include "text_format.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "kt/tTime.h"

namespace {

// The integer at the start of text (C strtol); 0 when there is none.  Kept
// within a range whose seconds cannot overflow.
long long leadingInteger(const char* text) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    // If strtoll parsed nothing, end still equals text and the result is 0, so a content such as
    // "x" counts as hour 0.
    if (end == text) return 0;
    const long long limit = 1000000000LL;
    return v > limit ? limit : (v < -limit ? -limit : v);
}

}  // namespace

tString layoutMinutesUntil(const tString& content) {
    const tTime now = tTime::now();
    const size_t colon = content.find(':');
    const long long hour = leadingInteger(content.c_str());
    // strtoll stops at the colon, so for "14:30" the hour is 14 and parsing again just past the
    // colon gives 30. Without a colon the minutes are 0.
    const long long minute = colon == tString::npos ? 0 : leadingInteger(content.c_str() + colon + 1);
    const long long target = hour * 3600 + minute * 60;
    const long long current = now.hour() * 3600LL + now.minute() * 60LL + now.second();
    // Example: at 14:20:30, "14:30" gives 52200 - 51630 = 570 seconds.
    const long long d = target - current;
    std::printf("source: %s, value should be: %lld\r\n", content.c_str(), d);
    // Integer division truncates toward zero: -59 seconds gives "0" and -300 gives "-5".
    return tString::fromInt(d / 60);
}

tString layoutApplyFormat(const tString& type, const tString& param, const tString& replaceWith,
                          const tString& content) {
    if (type == "strAfter") {
        const size_t pos = content.find(param);
        // Adding param.size() skips the separator itself. A separator that is not found gives an
        // empty string, not the whole content.
        return pos == tString::npos ? tString() : tString(content.substr(pos + param.size()));
    }
    if (type == "strBefore") {
        const size_t pos = content.find(param);
        return pos == tString::npos ? tString() : tString(content.substr(0, pos));
    }
    if (type == "append") return content + param;
    if (type == "strBeforeLastChar") {
        // Only the first character of param counts, so ".x" cuts before the last '.'.
        if (param.empty()) return content;
        return content.strBeforLastChar(param[0]);
    }
    if (type == "hourAndMinuteToDelay") return layoutMinutesUntil(content);
    if (type == "replace") {
        tString result = content;
        // The content is const, so replace works on a copy. The tests expect every occurrence to
        // be replaced, turning "a-b-a" into "o-b-o".
        return result.replace(param.c_str(), replaceWith.c_str());
    }
    return content;
}
