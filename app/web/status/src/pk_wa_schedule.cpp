/*
 * Handlers for the schedule page's forms. Each turns the page's 1-based numbers into 0-based
 * indexes with indexOf, checks names, and passes the change to the schedule calls or the
 * controller's table. A missing query, call or number ends the handler with no change; some
 * results are logged, saved or announced as an event.
 */
#include "pk_wa_schedule.h"

#include "core/device_events.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_user.h"
#include "kt/safe_name.h"
#include "schedule_entry_form.h"
#include "web/tWebQuery.h"
#include "webcore/pk_web.h"

namespace {

// A 1-based number of the page as a 0-based index; false when the query
// has no positive number under key.
bool indexOf(const tWebQuery& q, const char* key, uint32_t* index) {
    // A missing key reads as the default 0 and is refused like any number below 1; "3" gives index
    // 2.
    const int n = q.valueIntDef(key, 0);
    if (n <= 0) return false;
    *index = static_cast<uint32_t>(n - 1);
    return true;
}

} // namespace

bool pk_wa_scheduleAction::isAllowed(mg_connection* conn) { return pk_web::userHasRight(conn, rightSched); }

void pk_wa_scheduleSetCurrentSchedule::handleAction(const char* query) {
    if (!query) return;
    const tString name = tWebQuery(query).value("currentSchedule");
    if (name.empty()) return;
    // The name must be a plain base name before the scheduler is asked; a refused or unknown name
    // keeps the current schedule.
    if (!kt::isSafeBaseName(name) || !calls_.setCurrent || !calls_.setCurrent(name)) {
        dfi_ovra_log("wAct: no local schedule named '%s', current schedule kept", name.c_str());
        return;
    }
    if (methods_->saveConfig) methods_->saveConfig("schedule current");
}

void pk_wa_scheduleChange::handleAction(const char* query) {
    if (!query || !calls_.changeEntry) return;
    const tWebQuery q(query);
    uint32_t schedule = 0, entry = 0;
    if (!indexOf(q, "idSched", &schedule) || !indexOf(q, "idEntry", &entry)) return;
    tString refusal;
    // The callback applies the form to the entry and returns whether it was accepted; the refusal
    // text is captured for the log.
    const bool changed = calls_.changeEntry(schedule, entry, [&](webstatus::tScheduleEntryRecord& e) {
        refusal = webstatus::applyScheduleEntryForm(q, e);
        return refusal.empty();
    });
    if (!refusal.empty()) dfi_ovra_log("wAct: schedule entry not changed: %s", refusal.c_str());
    // Only a reported change raises the event.
    if (changed && methods_->addDeviceEvent) methods_->addDeviceEvent(PK_EVENT_SCHEDULES_CHANGED, tStringList());
}

void pk_wa_scheduleChangeName::handleAction(const char* query) {
    if (!query || !calls_.rename) return;
    const tWebQuery q(query);
    uint32_t schedule = 0;
    if (!indexOf(q, "id", &schedule)) return;
    tString name = q.value("name");
    // A trailing ".txt" is stripped and then added back, so "week" and "week.txt" both rename to
    // "week.txt" and the check covers the full file name.
    if (name.endsWith(".txt")) name.resize(name.size() - 4);
    if (name.empty() || !kt::isSafeBaseName(name + ".txt")) {
        dfi_ovra_log("wAct: schedule name refused: '%s'", name.c_str());
        return;
    }
    dfi_ovra_log("wAct: rename schedule %u to %s.txt", schedule + 1, name.c_str());
    calls_.rename(schedule, name + ".txt");
}

void pk_wa_scheduleAddNewEntry::handleAction(const char* query) {
    if (!query || !methods_->sched_addNewLocalSchedulEntry) return;
    uint32_t schedule = 0;
    // Adds the entry through the controller's table, not the schedule calls.
    if (indexOf(tWebQuery(query), "idSched", &schedule)) methods_->sched_addNewLocalSchedulEntry(schedule);
}

void pk_wa_scheduleRemove::handleAction(const char* query) {
    if (!query || !calls_.remove) return;
    uint32_t schedule = 0;
    if (indexOf(tWebQuery(query), "idSched", &schedule)) calls_.remove(schedule);
}

void pk_wa_scheduleRemoveEntry::handleAction(const char* query) {
    if (!query || !calls_.removeEntry) return;
    const tWebQuery q(query);
    uint32_t schedule = 0, entry = 0;
    if (indexOf(q, "idSched", &schedule) && indexOf(q, "idEntry", &entry)) calls_.removeEntry(schedule, entry);
}
