// libFuzzer entry: a query string sent to the schedule page's entry form.
// Whatever it holds, an accepted form leaves an entry the schedule file can
// hold: a plain image name or none, a calendar date for a date entry, no
// date for a daily one, weekday bits only, a time of the day.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kt/safe_name.h"
#include "schedule_entry_form.h"
#include "web/tWebQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const tWebQuery form(bytes.c_str());

    webstatus::tScheduleEntryRecord entry;
    entry.file = "kept.png";
    entry.dayTime = 7 * 3600 + 3 * 60;
    const webstatus::tScheduleEntryRecord before = entry;
    if (!webstatus::applyScheduleEntryForm(form, entry).empty()) {
        if (entry.file != before.file || entry.dayTime != before.dayTime || entry.kind != before.kind) __builtin_trap();
        return 0;
    }
    if (!entry.file.empty() && !kt::isSafeBaseName(entry.file)) __builtin_trap();
    if (entry.weekdays > 0x7f || entry.dayTime >= 24 * 3600) __builtin_trap();
    switch (entry.kind) {
    case webstatus::tScheduleEntryRecord::DATE:
        if (entry.day < 1 || entry.day > 31 || entry.month < 1 || entry.month > 12 || entry.weekdays) __builtin_trap();
        break;
    case webstatus::tScheduleEntryRecord::DAILY:
        if (entry.day || entry.month || entry.year || entry.weekdays) __builtin_trap();
        break;
    case webstatus::tScheduleEntryRecord::WEEKLY:
        break;
    default:
        __builtin_trap();
    }
    return 0;
}
