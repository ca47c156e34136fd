/*
 * Decides from a notification title whether calamity mode should start or end, and cuts out the
 * alarm text that follows the marker for logging.
 */
#include "calamity/calamity_keywords.h"

namespace {

// The keyword is lowered here on every call, so it may be configured in any case.
bool containsKeyword(const tString& lowerTitle, const tString& keyword) {
    return !keyword.empty() && lowerTitle.find(keyword.toLower()) != tString::npos;
}

} // namespace

teCalamityRequest calamityRequestOf(const tString& title, const tString& startKeyword, const tString& endKeyword) {
    if (title.empty()) return CAL_REQ_NONE;
    const tString lower = title.toLower();
    // A title containing EWF_ALARM_ENDE also contains EWF_ALARM, hence end first.
    if (containsKeyword(lower, endKeyword)) return CAL_REQ_END;
    if (containsKeyword(lower, startKeyword)) return CAL_REQ_START;
    return CAL_REQ_NONE;
}

tString calamityAlarmText(const tString& title) {
    static const char kMarker[] = "EWF_ALARM";
    const size_t at = title.find(kMarker);
    if (at == tString::npos) return title;
    // sizeof counts the terminator, hence the -1.
    return title.substr(at + sizeof kMarker - 1);
}
