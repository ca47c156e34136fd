// The local schedule check and the edits of local schedules.
#include "scheduler/local_schedules.h"

#include <climits>

#include "core/dfi_ovra_log.h"
#include "kt/tTime.h"

namespace {

// Half-width of the window around now in which an entry's update time counts as due. With now
// 1000, times 995 to 1005 are shown.
constexpr int64_t kDueWindow_s = 5;

} // namespace

// The schedule list asks for the current schedule through the same methods table each time. A null
// table or missing getter yields an empty name.
tLocalSchedules::tLocalSchedules(const tString& workDir, tstPkGeneralMethods* methods,
                                 pk_scheduleList::setCurrentSchedule_fn setCurrentSchedule,
                                 logicalDisplayCount_fn logicalDisplayCount)
    : methods_(methods),
      logicalDisplayCount_(std::move(logicalDisplayCount)),
      list_(workDir, std::move(setCurrentSchedule), [methods]() {
          return methods && methods->getCurrentSchedule ? methods->getCurrentSchedule() : tString();
      }) {}

// Reloads every schedule file under the lock and raises changed_, so the next reader of the flag
// recomputes the next local time.
void tLocalSchedules::load_ts() {
    tLockGuard guard(lock_, "load_localSchedules");
    list_.load();
    changed_.store(true);
}

// Returns the earliest upcoming update time over the current schedule's logical displays. It
// returns INT64_MAX when there is no current schedule or no upcoming entry. Entries inside the due
// window are shown as a side effect.
int64_t tLocalSchedules::check_ts() {
    // The current name and the display count are fetched before the lock is taken, so these
    // callbacks never run under it.
    const tString current =
        methods_ && methods_->getCurrentSchedule ? methods_->getCurrentSchedule() : tString();
    const uint16_t displays = logicalDisplayCount_ ? logicalDisplayCount_() : 0;
    tLockGuard guard(lock_, "checkLocalSchedule");
    pk_schedule* schedule = current.empty() ? nullptr : list_.schedulePresent(current);
    if (!schedule) return INT64_MAX;
    const int64_t now = tTime::nowUncritical();
    int64_t earliest = INT64_MAX;
    // ld is kept at most 255 so the cast to the uint8_t display index cannot wrap.
    for (uint16_t ld = 0; ld < displays && ld <= UINT8_MAX; ++ld) {
        const pk_scheduleEntry* entry = schedule->getNext(static_cast<uint8_t>(ld));
        if (!entry) continue;
        // INT64_MAX as reference makes the entry measure from the present time.
        const int64_t t = entry->updateTime_sec(INT64_MAX);
        if (t >= now - kDueWindow_s && t <= now + kDueWindow_s) {
            dfi_ovra_log("schd: found current schedule for update now (ld: %u, file: %s)", ld, entry->file.c_str());
            if (methods_ && methods_->showImageToDisplay)
                methods_->showImageToDisplay(entry->file, ld, true, true, false, false, UPD_SRC_LOCAL_SCHEDULE,
                                             tString());
        }
        if (t < earliest) earliest = t;
    }
    return earliest;
}

// The name carries the current second. A second call within the same second finds the name present
// and returns an empty string.
tString tLocalSchedules::addNewLocalSchedule() {
    const tString name = "Planung_" + tTime::now().format("%Y-%m-%d_%H-%M-%S") + ".txt";
    tLockGuard guard(lock_, "addNewLocalSchedule");
    if (list_.schedulePresent(name)) return tString();
    if (!list_.addNewSchedule(name)) return tString();
    changed_.store(true);
    return name;
}

// Appends a date entry for today on the given display. add saves the file itself; an unknown
// schedule index returns false.
bool tLocalSchedules::addNewLocalSchedulEntry(uint32_t scheduleIndex, uint8_t logicalDisplay) {
    tLockGuard guard(lock_, "addNewLocalSchedulEntry");
    pk_schedule* schedule = list_.getSchedule(scheduleIndex);
    if (!schedule) return false;
    schedule->add(logicalDisplay);
    changed_.store(true);
    return true;
}

// changed_ is raised whether or not the index existed.
bool tLocalSchedules::removeLocalSchedule_ts(uint32_t index) {
    tLockGuard guard(lock_, "removeLocalSchedule");
    const bool removed = list_.remove(index);
    changed_.store(true);
    return removed;
}

bool tLocalSchedules::removeLocalScheduleEntry_ts(uint32_t scheduleIndex, uint32_t entryIndex) {
    tLockGuard guard(lock_, "removeLocalScheduleEntry");
    pk_schedule* schedule = list_.getSchedule(scheduleIndex);
    const bool removed = schedule && schedule->remove(entryIndex);
    changed_.store(true);
    return removed;
}

bool tLocalSchedules::localSchedulePresent(const tString& name) {
    tLockGuard guard(lock_, "localSchedulePresent");
    return list_.schedulePresent(name) != nullptr;
}

bool tLocalSchedules::renameLocalSchedule_ts(uint32_t index, const tString& newName) {
    tLockGuard guard(lock_, "renameLocalSchedule");
    const bool renamed = list_.rename(index, newName);
    if (renamed) changed_.store(true);
    return renamed;
}

// Edits the entry in place and saves. If edit returns false or the save fails, the entry is
// restored from the copy, so the schedule in memory keeps its old value.
bool tLocalSchedules::changeLocalScheduleEntry_ts(uint32_t scheduleIndex, uint32_t entryIndex,
                                                 const std::function<bool(pk_scheduleEntry&)>& edit) {
    tLockGuard guard(lock_, "changeLocalScheduleEntry");
    pk_schedule* schedule = list_.getSchedule(scheduleIndex);
    pk_scheduleEntry* entry = schedule ? schedule->get(entryIndex) : nullptr;
    if (!entry || !edit) return false;
    const pk_scheduleEntry before = *entry;
    if (!edit(*entry) || !schedule->save()) {
        *entry = before;
        return false;
    }
    changed_.store(true);
    return true;
}
