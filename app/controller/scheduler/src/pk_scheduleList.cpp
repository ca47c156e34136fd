// The list of local schedule files and the current-schedule rule on removal.
#include "scheduler/pk_scheduleList.h"

#include "core/dfi_ovra_log.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"

// directory_ is completed once so that directory_ + name forms a path. Either callback may be
// empty and is checked at each use.
pk_scheduleList::pk_scheduleList(const tString& directory, setCurrentSchedule_fn setCurrentSchedule,
                                 getCurrentSchedule_fn getCurrentSchedule)
    : directory_(directory.completePath()),
      setCurrentSchedule_(std::move(setCurrentSchedule)),
      getCurrentSchedule_(std::move(getCurrentSchedule)) {}

// Rebuilds the list from the .txt/.TXT files in the order getFileList returns them. The indices
// that callers pass refer to this order.
void pk_scheduleList::load() {
    schedules_.clear();
    for (const tString& name : tFileInfo::getFileList(directory_.c_str(), false)) {
        if (!name.endsWith(".txt") && !name.endsWith(".TXT")) continue;
        dfi_ovra_log("schL: found schedule: %s", name.c_str());
        schedules_.push_back(std::make_unique<pk_schedule>(directory_, name));
        schedules_.back()->load();
    }
}

pk_schedule* pk_scheduleList::getSchedule(uint32_t index) {
    return index < schedules_.size() ? schedules_[index].get() : nullptr;
}

// Compares base names only, so "dir/a.txt" and "a.txt" find the same schedule. The first match is
// returned.
pk_schedule* pk_scheduleList::schedulePresent(const tString& name) {
    const tString wanted = name.fileName();
    for (const auto& schedule : schedules_)
        if (schedule->name().fileName() == wanted) return schedule.get();
    return nullptr;
}

// Does not look for duplicates; addNewLocalSchedule checks schedulePresent first. The new file is
// written at once with no entries.
pk_schedule* pk_scheduleList::addNewSchedule(const tString& name) {
    if (!kt::isSafeBaseName(name)) {
        dfi_ovra_log("schL: schedule name refused: '%s'", name.c_str());
        return nullptr;
    }
    schedules_.push_back(std::make_unique<pk_schedule>(directory_, name));
    schedules_.back()->save();
    dfi_ovra_log("schL: added new schedule with name %s", name.c_str());
    return schedules_.back().get();
}

// Name and path are copied before erase, which frees the schedule. If it was the current schedule,
// the first remaining one becomes current, or the empty name when none remains. The file is
// deleted last.
bool pk_scheduleList::remove(uint32_t index) {
    if (index >= schedules_.size()) return false;
    const tString name = schedules_[index]->name();
    const tString path = schedules_[index]->path();
    schedules_.erase(schedules_.begin() + index);
    dfi_ovra_log("schL: remove schedule with name %s", name.c_str());
    if (getCurrentSchedule_ && getCurrentSchedule_() == name && setCurrentSchedule_) {
        if (!schedules_.empty()) {
            dfi_ovra_log("schL: schedule to remove is current schedule, set first schedule in list to current "
                         "schedule");
            setCurrentSchedule_(schedules_.front()->name(), "schedule list");
        } else {
            dfi_ovra_log("schL: schedule to remove is current schedule, no more schedules available");
            setCurrentSchedule_("", "schedule list");
        }
    }
    tFile::removeFile(path.c_str());
    return true;
}

// Refuses a name held by another schedule or by any existing file in the directory. After a
// successful rename, the current-schedule setting follows the new name.
bool pk_scheduleList::rename(uint32_t index, const tString& newName) {
    pk_schedule* schedule = getSchedule(index);
    if (!schedule) return false;
    const tString oldName = schedule->name();
    // Renaming to the same name is a success with nothing written.
    if (newName == oldName) return true;
    if (!kt::isSafeBaseName(newName)) {
        dfi_ovra_log("schL: schedule name refused: '%s'", newName.c_str());
        return false;
    }
    if (schedulePresent(newName) || tFileInfo::exists((directory_ + newName).c_str())) {
        dfi_ovra_log("schL: rename of %s refused: %s exists already", oldName.c_str(), newName.c_str());
        return false;
    }
    if (!schedule->rename(newName)) return false;
    dfi_ovra_log("schL: renamed schedule from %s to %s", oldName.c_str(), newName.c_str());
    if (getCurrentSchedule_ && setCurrentSchedule_ && getCurrentSchedule_() == oldName)
        setCurrentSchedule_(newName, "schedule renamed");
    return true;
}
