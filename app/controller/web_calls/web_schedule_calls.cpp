// The schedule page's calls on the scheduler (lock "_s", then the local
// schedules' "_lc" or the central store's "_cc") and the configuration's
// current-schedule setting.
#include "controller/pk_proxy.h"
#include "core/dfi_ovra_log.h"
#include "facade.h"
#include "scheduler/pk_scheduler.h"
#include "webstatus/schedule_calls.h"

namespace {

using webstatus::tScheduleEntryRecord;

// The mode is cast directly to Kind, so the numbering of the two enums must match.
tScheduleEntryRecord recordOf(const pk_scheduleEntry& e) {
    tScheduleEntryRecord r;
    r.year = e.year;
    r.month = e.month;
    r.day = e.day;
    r.weekdays = e.weekdays;
    r.file = e.file;
    r.dayTime = e.dayTime;
    r.logicalDisplay = e.logicalDisplay;
    r.kind = static_cast<tScheduleEntryRecord::Kind>(e.mode);
    return r;
}

void takeRecord(const tScheduleEntryRecord& r, pk_scheduleEntry& e) {
    e.year = r.year;
    e.month = r.month;
    e.day = r.day;
    e.weekdays = r.weekdays;
    e.file = r.file;
    e.dayTime = r.dayTime;
    e.logicalDisplay = r.logicalDisplay;
    // Unlike recordOf, this maps each kind explicitly: any kind other than DAILY or WEEKLY becomes
    // DATE.
    e.mode = r.kind == tScheduleEntryRecord::DAILY    ? pk_scheduleEntry::DAILY
             : r.kind == tScheduleEntryRecord::WEEKLY ? pk_scheduleEntry::WEEKLY
                                                      : pk_scheduleEntry::DATE;
}

// The scheduler moves the current-schedule setting when the current
// schedule is renamed or removed; the new setting is kept at once.
template <typename Change>
bool keepingCurrentSaved(Change&& change) {
    // Compares the setting before and after the change, and saves the configuration only if it
    // moved. The change's own result is returned either way.
    const tString before = pk_proxy::getCurrentSchedule();
    const bool changed = change();
    if (pk_proxy::getCurrentSchedule() != before) pk_proxy::saveConfig("schedule current");
    return changed;
}

} // namespace

webstatus::tScheduleCalls pk_proxy::schedulePageCalls() {
    webstatus::tScheduleCalls calls;
    calls.localSchedules = [](std::vector<webstatus::tScheduleRecord>* out) {
        // Copies each local schedule's name and entries into the page's records, in list order.
        return reach(&pk_proxy::scheduler_, false, [&](pk_scheduler& s) {
            tLocalSchedules& local = s.localSchedules();
            // Holds the local schedules' own lock while walking the list, on top of the
            // scheduler's lock taken by reach.
            tLockGuard guard(local.lock(), "getPageContent");
            pk_scheduleList& list = local.list();
            for (uint32_t i = 0; i < list.size(); ++i) {
                pk_schedule* schedule = list.getSchedule(i);
                webstatus::tScheduleRecord r;
                r.name = schedule->name();
                for (uint32_t k = 0; k < schedule->size(); ++k) r.entries.push_back(recordOf(*schedule->get(k)));
                out->push_back(std::move(r));
            }
            return true;
        });
    };
    calls.centralSchedules = [](pk_messageSetSchedulesReq* out) {
        return reach(&pk_proxy::scheduler_, false, [&](pk_scheduler& s) {
            *out = s.centralSchedules().copy_ts();
            return true;
        });
    };
    calls.setCurrent = [](const tString& name) {
        // The setting names the schedule as the list knows it.
        const bool present = reach(&pk_proxy::scheduler_, false,
                                   [&](pk_scheduler& s) { return s.localSchedules().localSchedulePresent(name); });
        // When the name is not present, nothing is stored and false is returned.
        if (present) setCurrentSchedule(name.fileName(), "web");
        return present;
    };
    // Converts the entry to a record and lets the page's edit change it. The entry is written back
    // only if edit returns true, so a rejected edit leaves it as it was.
    calls.changeEntry = [](uint32_t scheduleIndex, uint32_t entryIndex, const webstatus::tScheduleEntryEdit& edit) {
        return reach(&pk_proxy::scheduler_, false, [&](pk_scheduler& s) {
            return s.localSchedules().changeLocalScheduleEntry_ts(scheduleIndex, entryIndex,
                                                                  [&](pk_scheduleEntry& e) {
                                                                      tScheduleEntryRecord r = recordOf(e);
                                                                      if (!edit(r)) return false;
                                                                      takeRecord(r, e);
                                                                      return true;
                                                                  });
        });
    };
    calls.rename = [](uint32_t index, const tString& newName) {
        // Wrapped so that renaming the current schedule also saves the moved setting.
        return keepingCurrentSaved([&] {
            return reach(&pk_proxy::scheduler_, false,
                         [&](pk_scheduler& s) { return s.localSchedules().renameLocalSchedule_ts(index, newName); });
        });
    };
    calls.remove = [](uint32_t index) {
        return keepingCurrentSaved([&] { return sched_removeLocalSchedule_ts(index); });
    };
    // Not wrapped in keepingCurrentSaved, so removing an entry never saves the current-schedule
    // setting.
    calls.removeEntry = &pk_proxy::sched_removeLocalScheduleEntry_ts;
    return calls;
}
