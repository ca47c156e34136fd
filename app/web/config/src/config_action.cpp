/*
 * Provides the shared checks and side effects of the configuration form handlers, plus two helpers
 * for reading submitted values. tConfigRightAction looks up the session's user and tests the
 * config right, posts footer messages and saves the configuration. Each of these goes through an
 * optional callback: when the callback is missing, the check refuses and the other actions do
 * nothing. takeImages and submittedDayTime turn query fields into stored values while keeping the
 * old value where the form sent nothing.
 */
#include "webconfig/config_action.h"

#include <algorithm>

#include "core/device_events.h"
#include "web/mg_session.h"
#include "webcore/pk_web_timeInputs.h"

bool tConfigRightAction::isAllowed(mg_connection* conn) { return allowedFor(mg_session_getUserId(conn)); }

bool tConfigRightAction::allowedFor(int user) const {
    // Refuses when the right-check callback is missing.
    return methods_->user_hasRight && methods_->user_hasRight(user, rightConfig);
}

void tConfigRightAction::footer(const tString& text) const {
    if (methods_->addDeviceEvent) methods_->addDeviceEvent(PK_EVENT_WEB_FOOTER_MESSAGE, {text});
}

void tConfigRightAction::save(const char* reason) const {
    if (methods_->saveConfig) methods_->saveConfig(reason);
}

namespace webconfig {

// Reads the fields prefix+0 to prefix+(frames-1); with prefix "dua" and two frames these are dua0
// and dua1. An absent field leaves its entry alone, and an empty name clears it. A name not in the
// offered list is skipped and makes the result false, but later frames are still taken. The list
// grows only as far as the highest index written.
bool takeImages(const tWebQuery& query, const char* prefix, unsigned frames, tStringList (*available)(bool),
                tStringList* images) {
    const tStringList offered = available ? available(false) : tStringList();
    bool allTaken = true;
    for (unsigned j = 0; j < frames; ++j) {
        const tString field = tString(prefix) + tString::fromUInt(j);
        if (!query.valuePresent(field.c_str())) continue;
        const tString name = query.value(field.c_str());
        if (!name.empty() && std::find(offered.begin(), offered.end(), name) == offered.end()) {
            allTaken = false;
            continue;
        }
        if (images->size() <= j) images->resize(j + 1);
        (*images)[j] = name;
    }
    return allTaken;
}

// The drop-downs show minutes in steps of five, except that 59 is shown as 59. An unchanged submit
// would therefore round the stored time, so a submit equal to the shown value returns stored. For
// example, stored 29250 s (8:07:30) is shown as 8:05, which is 29100 s; submitting 29100 returns
// 29250, while any other value replaces it. If either the hour or the minute field is missing, the
// stored time is kept.
uint32_t submittedDayTime(const tWebQuery& query, const tString& suffix, uint32_t stored) {
    if (!query.valuePresent(("cfgHour" + suffix).c_str()) || !query.valuePresent(("cfgMinute" + suffix).c_str()))
        return stored;
    const pk_web_htmlDropDown_hourAndMinute shown(suffix, stored);
    const uint32_t submitted = shown.getDayTimeSeconds(&query);
    const uint32_t minute = stored / 60 % 60;
    const uint32_t shownSeconds = stored / 3600 % 24 * 3600 + (minute == 59 ? 59 : minute / 5 * 5) * 60;
    return submitted == shownSeconds ? stored : submitted;
}

} // namespace webconfig
