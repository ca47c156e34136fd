#pragma once
// One local schedule file of the work directory and its entries in file
// order.  Every change through add, remove and rename is written at once.
#include <cstdint>
#include <memory>
#include <vector>

#include "kt/tString.h"
#include "scheduler/pk_scheduleEntry.h"

class pk_schedule {
public:
    pk_schedule(const tString& directory, const tString& name);

    // Replaces the entries by the file's; a missing file gives none.
    void load();
    // Writes the whole file (replacing it); false when it could not be written.
    bool save();
    // Appends the entry of a line; false for a line that is not an entry.
    bool readLine(const tString& line);

    pk_scheduleEntry* get(uint32_t index);
    // The entry of the logical display due next (not in the past), the
    // first in file order on a tie; null when none.
    pk_scheduleEntry* getNext(uint8_t logicalDisplay);
    // A date entry for today at 04:00 with no file yet.
    void add(uint8_t logicalDisplay);
    bool remove(uint32_t index);
    // Saves under the new name (a plain name), then removes the old file;
    // false, and the old name kept, when the new file could not be written.
    bool rename(const tString& newName);
    void clearEntrys() { entries_.clear(); }

    const tString& name() const { return name_; }
    size_t size() const { return entries_.size(); }
    tString path() const { return directory_ + name_; }

private:
    tString directory_;
    tString name_;
    std::vector<std::unique_ptr<pk_scheduleEntry>> entries_;
};
