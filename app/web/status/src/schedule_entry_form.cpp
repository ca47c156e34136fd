/*
 * Turns the schedule page's posted entry form into a tScheduleEntryRecord. The display number and
 * image name are checked first. A copy is then filled from the date drop-downs and given its kind
 * and weekday bits according to the execution selection. The copy replaces the caller's entry only
 * after every check has passed.
 */
#include "schedule_entry_form.h"

#include "kt/safe_name.h"
#include "web/tWebQuery.h"
#include "webcore/pk_web_dropDownLists.h"
#include "webcore/pk_web_timeInputs.h"

namespace webstatus {

namespace {

// The check boxes of the weekly row, Monday first: bit n is day n.
const char* const kWeekdayKeys[7] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};

// The time the page's hour and minute selection shows for seconds.
uint32_t shownDayTime(uint32_t seconds) {
    const uint32_t minute = seconds / 60 % 60;
    // Matches the page's time selection, which offers minutes in steps of five plus 59. For
    // example, 45780 s (12:43) shows as 45600 s (12:40), while 12:59:30 shows as 12:59.
    return seconds / 3600 % 24 * 3600 + (minute == 59 ? 59 : minute / 5 * 5) * 60;
}

} // namespace

tString applyScheduleEntryForm(const tWebQuery& query, tScheduleEntryRecord& entry) {
    const int display = query.valueIntDef(pk_web_htmlDropDown_frameSelection::defaultName(), 0);
    // The range is checked before the value is narrowed to uint8_t further down.
    if (display < 0 || display > 255) return "logical display out of range";
    const tString image = query.value("currentImage");
    if (!image.empty() && !kt::isSafeBaseName(image)) return "image is no plain file name";

    // Everything is written into a copy, so any early return leaves the caller's entry as it was.
    tScheduleEntryRecord e = entry;
    const pk_web_htmlDropDown_date date("Sched", query);
    e.day = date.getMDay();
    e.month = date.getMonth();
    e.year = date.getYear();
    const tString kind = query.value("selSchedExec");
    if (kind == "dayly") {
        e.kind = tScheduleEntryRecord::DAILY;
        e.weekdays = 0;
        e.day = e.month = 0;
        e.year = 0;
    } else if (kind == "weekly") {
        // The file keeps no date for a weekly entry.
        e.kind = tScheduleEntryRecord::WEEKLY;
        e.weekdays = 0;
        for (unsigned day = 0; day < 7; ++day)
            if (query.checkboxChecked(kWeekdayKeys[day])) e.weekdays = static_cast<uint8_t>(e.weekdays | 1u << day);
    } else {
        // Only a date entry needs a calendar day and month. For daily entries the date is cleared
        // instead, and weekly entries keep it as sent.
        if (e.day < 1 || e.day > 31 || e.month < 1 || e.month > 12) return "no valid date";
        e.kind = tScheduleEntryRecord::DATE;
        e.weekdays = 0;
    }
    e.file = image;
    e.logicalDisplay = static_cast<uint8_t>(display);
    const uint32_t sent = pk_web_htmlDropDown_hourAndMinute("Sched", 0).getDayTimeSeconds(&query);
    // An unchanged selection keeps the stored time: a stored 12:43 shows as 12:40 and is posted
    // back as 12:40, so it stays 12:43.
    if (sent != shownDayTime(entry.dayTime)) e.dayTime = sent;
    entry = e;
    return tString();
}

} // namespace webstatus
