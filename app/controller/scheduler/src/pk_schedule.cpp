// A local schedule file: reading, writing and editing its entries.
#include "scheduler/pk_schedule.h"

#include <climits>

#include "core/dfi_ovra_log.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"
#include "kt/tTime.h"

namespace {

// Also the time given to entries created by add, and the fallback when a time field does not
// parse.
constexpr uint32_t kDefaultDayTime_s = 14400;  // 04:00
// Upper bound on the bytes read from one schedule file.
constexpr size_t kMaxScheduleBytes = 1u << 20;

// Seconds after midnight. Negative, unparsable or values above UINT32_MAX fall back to the
// default. Values past one day, such as 90000, are kept.
uint32_t dayTimeOf(const tString& text) {
    const int64_t v = text.trim().toInt64Def(kDefaultDayTime_s);
    return v < 0 || v > UINT32_MAX ? kDefaultDayTime_s : static_cast<uint32_t>(v);
}

// Parses an unsigned value of type T, falling back when negative or above T's maximum. For
// uint8_t, "42" gives 42 and "300" gives the fallback.
template <typename T>
T numberOf(const tString& text, T fallback) {
    const int64_t v = text.trim().toInt64Def(fallback);
    return v < 0 || v > static_cast<int64_t>(static_cast<T>(~T(0))) ? fallback : static_cast<T>(v);
}

} // namespace

pk_schedule::pk_schedule(const tString& directory, const tString& name)
    : directory_(directory.completePath()), name_(name) {}

// Parses a line of the form written by pk_scheduleEntry::line. It returns false only for lines not
// starting with "anzeige.". It returns true even for an unknown mode that added nothing.
bool pk_schedule::readLine(const tString& line) {
    if (!line.startsWith("anzeige.")) return false;
    const uint8_t ld = numberOf<uint8_t>(line.strAfter("ld:").strBefor(";"), 0);
    const tString rest = line.strAfter("mode:");
    const tString word = rest.strBefor(",");
    const tString file = rest.strAfter("=");
    const tString when = rest.strAfter(",").strBefor("=");
    // Date entries hold day.month.year:seconds. Missing parts become 0, which updateTime_sec
    // treats as a past date that is never due.
    if (word == "date") {
        const tString date = when.strBefor(":");
        tStringList parts;
        parts.separateString(date, ".", true);
        const auto part = [&parts](size_t i) { return i < parts.size() ? parts[i] : tString(); };
        entries_.push_back(std::make_unique<pk_scheduleEntry>(numberOf<uint16_t>(part(2), 0),
                                                              numberOf<uint8_t>(part(1), 0),
                                                              numberOf<uint8_t>(part(0), 0), file,
                                                              dayTimeOf(when.strAfter(":")), ld));
    } else if (word == "dayly") {
        entries_.push_back(std::make_unique<pk_scheduleEntry>(file, dayTimeOf(when), ld));
    } else if (word == "weekly") {
        entries_.push_back(std::make_unique<pk_scheduleEntry>(file, dayTimeOf(when.strAfter(":")),
                                                              numberOf<uint8_t>(when.strBefor(":"), 0), ld));
    } else {
        dfi_ovra_log("sch : invalid schedule mode");
    }
    return true;
}

// Existing entries are dropped first, so an empty or unreadable file leaves the schedule with no
// entries.
void pk_schedule::load() {
    entries_.clear();
    dfi_ovra_log("sch : load schedule file %s", name_.c_str());
    tString content;
    content.loadFromFile(path().c_str(), kMaxScheduleBytes);
    if (content.trim().empty()) {
        dfi_ovra_log("sch : schedule file %s is empty", name_.c_str());
        return;
    }
    dfi_ovra_log("sch : read schedule file content");
    tStringList lines;
    lines.separateString(content, "\n");
    for (tString& line : lines) {
        // save ends each line with CRLF, so the trailing carriage return is cut before parsing.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) readLine(line);
    }
}

// The file starts with an empty CRLF line, which load skips as an empty line.
bool pk_schedule::save() {
    tString text = "\r\n";
    for (const auto& entry : entries_) text += entry->line() + "\r\n";
    dfi_ovra_log("sch : save schedule to file %s", name_.c_str());
    const bool written = tFile::writeFileAtomic(path().c_str(), text.data(), text.size());
    if (!written) dfi_ovra_log("sch : writing schedule file %s failed", name_.c_str());
    return written;
}

pk_scheduleEntry* pk_schedule::get(uint32_t index) {
    return index < entries_.size() ? entries_[index].get() : nullptr;
}

// Picks this display's entry with the smallest update time not before now. On equal times the
// earlier entry in the list wins. Returns null when there is none.
pk_scheduleEntry* pk_schedule::getNext(uint8_t logicalDisplay) {
    const int64_t now = tTime::nowUncritical();
    pk_scheduleEntry* next = nullptr;
    int64_t nextTime = INT64_MAX;
    for (const auto& entry : entries_) {
        if (entry->logicalDisplay != logicalDisplay) continue;
        const int64_t t = entry->updateTime_sec(now);
        if (t < now) continue;
        if (t < nextTime) {
            next = entry.get();
            nextTime = t;
        }
    }
    return next;
}

// New entries are date entries for today at the default time with an empty file name. Only save's
// own log reports a failed write.
void pk_schedule::add(uint8_t logicalDisplay) {
    const tTime today = tTime::now();
    entries_.push_back(std::make_unique<pk_scheduleEntry>(static_cast<uint16_t>(today.year()),
                                                          static_cast<uint8_t>(today.month()),
                                                          static_cast<uint8_t>(today.day()), tString(),
                                                          kDefaultDayTime_s, logicalDisplay));
    dfi_ovra_log("sch : added new schedule to list");
    save();
}

bool pk_schedule::remove(uint32_t index) {
    if (index >= entries_.size()) return false;
    entries_.erase(entries_.begin() + index);
    dfi_ovra_log("sch : remove schedule from list and save");
    save();
    return true;
}

// Writes the entries under the new name first and deletes the old file only after that write
// succeeded. On failure name_ is set back.
bool pk_schedule::rename(const tString& newName) {
    if (!kt::isSafeBaseName(newName)) {
        dfi_ovra_log("sch : schedule name refused: '%s'", newName.c_str());
        return false;
    }
    if (newName == name_) return true;
    // The entries are on disk under one of the two names at every moment.
    const tString oldPath = path();
    const tString oldName = name_;
    name_ = newName;
    if (!save()) {
        name_ = oldName;
        return false;
    }
    tFile::removeFile(oldPath.c_str());
    return true;
}
