#pragma once
// The local schedule files of the work directory (every "*.txt" file).
// The configuration names the current one; the list keeps it valid when
// the current schedule is removed.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kt/tString.h"
#include "scheduler/pk_schedule.h"

class pk_scheduleList {
public:
    using setCurrentSchedule_fn = std::function<void(const tString& name, const char* source)>;
    using getCurrentSchedule_fn = std::function<tString()>;

    pk_scheduleList(const tString& directory, setCurrentSchedule_fn setCurrentSchedule,
                    getCurrentSchedule_fn getCurrentSchedule);

    void load();
    pk_schedule* getSchedule(uint32_t index);
    // Compared without path; null when none has that name.
    pk_schedule* schedulePresent(const tString& name);
    // Creates the file (an empty schedule); null when the name is not a
    // safe base name.
    pk_schedule* addNewSchedule(const tString& name);
    // Deletes schedule and file; false for an index past the end.
    bool remove(uint32_t index);
    // Gives schedule index a new file name.  Refused (false) for a name that
    // is not a plain name or that another schedule or file has already.  A
    // current schedule stays the current one under its new name.
    bool rename(uint32_t index, const tString& newName);
    void clearSchedules() { schedules_.clear(); }
    size_t size() const { return schedules_.size(); }

private:
    tString directory_;
    setCurrentSchedule_fn setCurrentSchedule_;
    getCurrentSchedule_fn getCurrentSchedule_;
    std::vector<std::unique_ptr<pk_schedule>> schedules_;
};
