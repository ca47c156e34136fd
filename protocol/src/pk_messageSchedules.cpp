/*
 * Schedules for the sign and the request that sets them. A schedule has an id, a time span, flags,
 * a logical display and up to kMaxEntries entries, each with a duration in seconds and an image
 * id; scheduleExpired decides from these when a schedule is over. setSchedulesFromWithoutClear
 * replaces the held schedules with those of a new request but carries over the handled marks of
 * entries that stay the same. The handled mark is not in any field list, so it never reaches the
 * wire or the checksum.
 */
#include "protocol/pk_messageSchedules.h"

#include <set>
#include <tuple>

void pk_messageScheduleEntry::fields(pk_fieldVisitor& v) {
    pk_field(v, 1, "id", 1, id);
    pk_field(v, 2, "name", 1, name);
    pk_field(v, 3, "duration", 1, duration_s);
    pk_field(v, 4, "imageId", 1, imageId);
}

pk_messageScheduleEntry* pk_messageSchedule::addScheduleEntry(int64_t entryId, const tString& entryName,
                                                              int32_t duration_s, uint64_t imageId, bool handled) {
    if (entries_.size() >= kMaxEntries) return nullptr;
    entries_.push_back(pk_messageScheduleEntry{entryId, entryName, duration_s, imageId, handled});
    return &entries_.back();
}

pk_messageScheduleEntry* pk_messageSchedule::getScheduleEntry(unsigned index) {
    return index < entries_.size() ? &entries_[index] : nullptr;
}

const pk_messageScheduleEntry* pk_messageSchedule::getScheduleEntry(unsigned index) const {
    return index < entries_.size() ? &entries_[index] : nullptr;
}

int64_t pk_messageSchedule::overallDuration() const {
    int64_t sum = 0;  // at most kMaxEntries * INT32_MAX: no overflow
    for (const pk_messageScheduleEntry& e : entries_) {
        // One negative duration makes the whole result -1, which scheduleExpired takes as expired.
        if (e.duration_s < 0) return -1;
        sum += e.duration_s;
    }
    return sum;
}

bool pk_messageSchedule::scheduleExpired(int64_t now) const {
    // A time window schedule ends only by its stop time; its start and entries are not looked at.
    if (kind() == KIND_TIME_WINDOW) return now > stop;
    // A looping schedule that is not a time window never expires.
    if (loop()) return false;
    int64_t overall = overallDuration();
    if (overall < 0) return true;
    // For start 100 and two entries of 30 s, overall is 60: at now 160 the difference 60 is not
    // greater, so the schedule has not expired; at 161 it has.
    if (now <= start) return false;
    // now > start, so the difference fits an unsigned 64-bit value.
    return static_cast<uint64_t>(now) - static_cast<uint64_t>(start) > static_cast<uint64_t>(overall);
}

// An empty schedule also gives 0, so 0 cannot tell a missing entry from image id 0.
uint64_t pk_messageSchedule::lastEntryImageId() const { return entries_.empty() ? 0 : entries_.back().imageId; }

bool pk_messageSchedule::scheduleEntryIsLastEntry(const pk_messageScheduleEntry* entry) const {
    // The check compares addresses, so a copy of the last entry does not count.
    return entry && !entries_.empty() && entry == &entries_.back();
}

void pk_messageSchedule::markAllEntriesHandled() {
    for (pk_messageScheduleEntry& e : entries_) e.handled = true;
}

void pk_messageSchedule::fields(pk_fieldVisitor& v) {
    pk_field(v, 1, "id", 1, id);
    pk_field(v, 2, "name", 1, name);
    pk_field(v, 3, "start", 1, start);
    pk_field(v, 4, "stop", 2, stop);
    pk_field(v, 5, "flags", 1, flags);
    pk_field(v, 6, "logicalDisplay", 2, logicalDisplay);
    pk_field(v, 7, "entries", 1, entries_, kMaxEntries);
}

pk_messageSchedule* pk_messageSetSchedulesReq::addSchedule_(int64_t id, const tString& name, int64_t start,
                                                            int64_t stop, uint32_t flags, uint16_t logicalDisplay) {
    if (schedules_.size() >= kMaxSchedules) return nullptr;
    schedules_.emplace_back();
    pk_messageSchedule& s = schedules_.back();
    s.id = id;
    s.name = name;
    s.start = start;
    s.stop = stop;
    s.flags = flags;
    s.logicalDisplay = logicalDisplay;
    return &s;
}

pk_messageSchedule* pk_messageSetSchedulesReq::getSchedule(unsigned index) {
    return index < schedules_.size() ? &schedules_[index] : nullptr;
}

const pk_messageSchedule* pk_messageSetSchedulesReq::getSchedule(unsigned index) const {
    return index < schedules_.size() ? &schedules_[index] : nullptr;
}

bool pk_messageSetSchedulesReq::schedulePresent(const pk_messageSchedule* schedule) const {
    if (!schedule) return false;
    // Schedules are matched by id alone, so a changed schedule with the same id counts as present.
    for (const pk_messageSchedule& s : schedules_)
        if (s.id == schedule->id) return true;
    return false;
}

bool pk_messageSetSchedulesReq::setSchedulesFromWithoutClear(const pk_messageSetSchedulesReq& request) {
    if (&request == this) return false;
    bool removed = false;
    // removed becomes true if any held schedule id is missing from the new request.
    for (const pk_messageSchedule& old : schedules_) removed |= !request.schedulePresent(&old);

    // (schedule id, entry id, image id) of every entry handled so far.
    std::set<std::tuple<int64_t, int64_t, uint64_t>> handled;
    for (const pk_messageSchedule& old : schedules_)
        for (const pk_messageScheduleEntry& e : old.entries_)
            if (e.handled) handled.emplace(old.id, e.id, e.imageId);
    std::deque<pk_messageSchedule> taken = request.schedules_;
    for (pk_messageSchedule& s : taken)
        for (pk_messageScheduleEntry& e : s.entries_)
            e.handled = e.handled || handled.count(std::make_tuple(s.id, e.id, e.imageId));
    // The request is copied first and left unchanged; the swap replaces all held schedules at
    // once.
    schedules_.swap(taken);
    return removed;
}

tString pk_messageSetSchedulesReq::checksum(unsigned version) const {
    // Writing the fields only reads the members.
    return const_cast<pk_messageSetSchedulesReq*>(this)->fieldsChecksum(version);
}

void pk_messageSetSchedulesReq::fields(pk_fieldVisitor& v) {
    pk_field(v, 1, "schedules", 1, schedules_, kMaxSchedules);
}

void pk_messageSetSchedulesRsp::fields(pk_fieldVisitor& v) { pk_field(v, 1, "checksum", 1, checksum_); }
