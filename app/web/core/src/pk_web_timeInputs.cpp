/*
 * Builds hour/minute and date selection lists for forms and reads the chosen values back from a
 * submitted query. An hour/minute pair can be tied to an earlier or later partner pair, so each
 * change runs a client-side check of the two times together. Values read back are range-checked,
 * so an out-of-range field becomes 0.
 */
#include "webcore/pk_web_timeInputs.h"

#include <algorithm>

#include "web/tWebQuery.h"
#include "webcore/pk_web_htmlHelper.h"

using H = pk_web_htmlHelper;

namespace {

tString twoDigits(unsigned n) { return tString::sprintfmt("%02u", n); }

// The own ids come first; the partner's ids fill the third and fourth arguments when the partner
// is earlier, and the second and third when it is later.
tString checkCall(const pk_web_htmlDropDown_hourAndMinute& a, const pk_web_htmlDropDown_hourAndMinute& b,
                  bool partnerIsEarlier) {
    const tString own = "'" + a.hour().id + "', '" + a.minute().id + "'";
    const tString partner = "'" + b.hour().id + "', '" + b.minute().id + "'";
    return "util_checkHourMinuteInputs( " + own + ", " +
           (partnerIsEarlier ? "null, null, " + partner + ");" : partner + ", null, null );");
}

// A form field as a number in min..max; fallback when missing or outside.
int field(const tWebQuery& q, const tString& key, int min, int max, int fallback) {
    // Example: field(q, key, 0, 59, 0) returns 0 for a value of 75 or for a missing key.
    const int v = q.valueIntDef(key.c_str(), fallback);
    return v < min || v > max ? fallback : v;
}

tString numberSelection(const tString& name, unsigned first, unsigned last, unsigned selected) {
    pk_web_htmlDropDown d(name, 1);
    // Only the option equal to selected is marked, so a value outside first..last leaves none
    // chosen.
    for (unsigned n = first; n <= last; ++n) d.addOption(tString::fromUInt(n), n == selected);
    return d.pk_web_htmlHelper(true);
}

} // namespace

pk_web_htmlDropDown_hourAndMinute::pk_web_htmlDropDown_hourAndMinute(const tString& suffix, uint32_t daySeconds)
    : hour_(std::make_unique<pk_web_htmlDropDown>("cfgHour" + suffix, 1)),
      minute_(std::make_unique<pk_web_htmlDropDown>("cfgMinute" + suffix, 1)) {
    const unsigned hour = daySeconds / 3600 % 24;
    for (unsigned h = 0; h < 24; ++h) hour_->addOptionIntValue(twoDigits(h), h == hour, h);
    const unsigned minute = daySeconds / 60 % 60;
    // Minutes round down to a five-minute step, except 59, which has its own extra option: 37
    // shows 35, and 59 shows 59.
    const unsigned shown = minute == 59 ? 59 : minute / 5 * 5;
    for (unsigned m = 0; m < 60; m += 5) minute_->addOptionIntValue(twoDigits(m), m == shown, m);
    minute_->addOptionIntValue("59", shown == 59, 59);
    hour_->setUid();
    minute_->setUid();
}

tString pk_web_htmlDropDown_hourAndMinute::pk_web_htmlHelper(const pk_web_htmlDropDown_hourAndMinute* earlier,
                                                             const pk_web_htmlDropDown_hourAndMinute* later) {
    tString script;
    // An earlier partner wins when both are given; with neither, the onchange script is empty.
    if (earlier)
        script = checkCall(*this, *earlier, true);
    else if (later)
        script = checkCall(*this, *later, false);
    hour_->onchange = minute_->onchange = script;
    return hour_->pk_web_htmlHelper(true) + ":" + minute_->pk_web_htmlHelper(true);
}

uint32_t pk_web_htmlDropDown_hourAndMinute::getDayTimeSeconds(const tWebQuery* query) const {
    if (!query) return 0;
    // A field outside its range (a hand-made request) counts as 0, so the
    // result is always a time of the day.
    uint32_t seconds = 0;
    // A missing field adds nothing; hour 7 and minute 35 give 7*3600 + 35*60 = 27300.
    if (query->valuePresent(minute_->name().c_str()))
        seconds += static_cast<uint32_t>(field(*query, minute_->name(), 0, 59, 0)) * 60;
    if (query->valuePresent(hour_->name().c_str()))
        seconds += static_cast<uint32_t>(field(*query, hour_->name(), 0, 23, 0)) * 3600;
    return seconds;
}

pk_web_htmlDropDown_date::pk_web_htmlDropDown_date(const tString& suffix, uint8_t mday, uint8_t month, uint16_t year)
    : prefix_("cfgDate" + suffix), mday_(mday), month_(month), year_(year) {}

// Each part is bounded only by its integer type's range; a missing or out-of-range part becomes 0.
pk_web_htmlDropDown_date::pk_web_htmlDropDown_date(const tString& suffix, const tWebQuery& query)
    : prefix_("cfgDate" + suffix),
      mday_(static_cast<uint8_t>(field(query, prefix_ + "MDay", 0, 255, 0))),
      month_(static_cast<uint8_t>(field(query, prefix_ + "Month", 0, 255, 0))),
      year_(static_cast<uint16_t>(field(query, prefix_ + "Year", 0, 65535, 0))) {}

tString pk_web_htmlDropDown_date::pk_web_htmlHelper() const {
    return numberSelection(prefix_ + "MDay", 1, 31, mday_) + "." + numberSelection(prefix_ + "Month", 1, 12, month_) +
           "." + H::inputTextInt(prefix_ + "Year", year_, 4, 4);
}
