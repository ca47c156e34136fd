#pragma once
// A time of day as an hour and a five-minute selection, and a date as day
// and month selections with a year field; each made from values to show or
// read back from a submitted form.
#include <cstdint>
#include <memory>

#include "kt/tString.h"
#include "webcore/pk_web_htmlDropDown.h"

class tWebQuery;

// Fields "cfgHour" + suffix and "cfgMinute" + suffix.  Minutes show in
// steps of five plus 59, the last minute of an hour.
class pk_web_htmlDropDown_hourAndMinute {
public:
    pk_web_htmlDropDown_hourAndMinute(const tString& suffix, uint32_t daySeconds);

    // With a partner, a change keeps this time before (later partner) or
    // after (earlier partner) the partner's through util_checkHourMinuteInputs.
    tString pk_web_htmlHelper(const pk_web_htmlDropDown_hourAndMinute* earlier = nullptr,
                              const pk_web_htmlDropDown_hourAndMinute* later = nullptr);
    // The submitted time in seconds of the day; 0 without a query.
    uint32_t getDayTimeSeconds(const tWebQuery* query) const;

    const pk_web_htmlDropDown& hour() const { return *hour_; }
    const pk_web_htmlDropDown& minute() const { return *minute_; }

private:
    std::unique_ptr<pk_web_htmlDropDown> hour_;
    std::unique_ptr<pk_web_htmlDropDown> minute_;
};

// Fields "cfgDate" + suffix + "MDay", "Month" and "Year".
class pk_web_htmlDropDown_date {
public:
    pk_web_htmlDropDown_date(const tString& suffix, uint8_t mday, uint8_t month, uint16_t year);
    // A missing or non-numeric field reads 0.
    pk_web_htmlDropDown_date(const tString& suffix, const tWebQuery& query);

    tString pk_web_htmlHelper() const;

    uint8_t getMDay() const { return mday_; }
    uint8_t getMonth() const { return month_; }
    uint16_t getYear() const { return year_; }

private:
    tString prefix_;
    uint8_t mday_;
    uint8_t month_;
    uint16_t year_;
};
