#pragma once
// The schedule page's entry form: which kind of entry, its date, weekdays,
// time of day, image and logical display, as the browser sends them.
#include "kt/tString.h"
#include "webstatus/schedule_calls.h"

class tWebQuery;

namespace webstatus {

// The form's values written into entry; the reason of a refusal, empty
// when the form was taken.  A refused form leaves entry as it was.
//  - "dayly" stores no date and no weekdays; "weekly" the ticked weekdays
//    and the date as sent; anything else a date entry, whose day and month
//    must be a calendar's.
//  - The image is a plain file name or none.
//  - A time equal to the stored one as the page shows it (minutes cut to
//    steps of five, 59 kept) keeps the stored time, so saving an entry
//    unchanged does not move it.
tString applyScheduleEntryForm(const tWebQuery& query, tScheduleEntryRecord& entry);

} // namespace webstatus
