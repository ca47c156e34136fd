#pragma once
// Central schedules: which image ids a logical display or frame shows for
// how long, from a start time, optionally looping, with a priority.  The
// set the server sends is also the device's store of central schedules.
#include <deque>

#include "protocol/pk_message.h"

class pk_messageScheduleEntry {
public:
    int64_t id = 0;
    tString name;
    int32_t duration_s = 0;
    uint64_t imageId = 0;
    // Kept by the device only: it never travels and is not in the checksum.
    bool handled = false;

    void fields(pk_fieldVisitor& v);
};

class pk_messageSchedule {
public:
    // flags: bit 0 loop, bits 1 to 3 kind, bits 4 to 7 priority.
    enum : uint32_t { FLAG_LOOP = 1 };
    enum teKind : unsigned { KIND_INSTANT_MESSAGE = 2, KIND_TIME_WINDOW = 6 };
    static constexpr size_t kMaxEntries = 1024;

    int64_t id = 0;
    tString name;
    int64_t start = 0;  // seconds since 1970
    int64_t stop = 0;   // seconds since 1970, used by time windows
    uint32_t flags = 0;
    uint16_t logicalDisplay = 0;

    bool loop() const { return flags & FLAG_LOOP; }
    unsigned kind() const { return (flags >> 1) & 7u; }
    unsigned priority() const { return (flags >> 4) & 15u; }

    // Null when the schedule already holds kMaxEntries entries.
    pk_messageScheduleEntry* addScheduleEntry(int64_t id, const tString& name, int32_t duration_s, uint64_t imageId,
                                              bool handled);
    pk_messageScheduleEntry* getScheduleEntry(unsigned index);
    const pk_messageScheduleEntry* getScheduleEntry(unsigned index) const;
    unsigned entryCount() const { return static_cast<unsigned>(entries_.size()); }
    // The sum of the entry durations; -1 when an entry has a negative one.
    int64_t overallDuration() const;
    // A time window has expired after its stop; a looping schedule never;
    // any other after start plus its overall duration (at once when that is
    // -1).
    bool scheduleExpired(int64_t now) const;
    // The image id of the last entry; 0 without entries.
    uint64_t lastEntryImageId() const;
    bool scheduleEntryIsLastEntry(const pk_messageScheduleEntry* entry) const;
    void markAllEntriesHandled();

    void fields(pk_fieldVisitor& v);

private:
    friend class pk_messageSetSchedulesReq;
    std::deque<pk_messageScheduleEntry> entries_;
};

class pk_messageSetSchedulesReq : public pk_message {
public:
    static constexpr size_t kMaxSchedules = 256;

    explicit pk_messageSetSchedulesReq(unsigned version) : pk_message(TYPE_SET_SCHEDULES_REQ, version) {}

    // Null when the set already holds kMaxSchedules schedules.
    pk_messageSchedule* addSchedule_(int64_t id, const tString& name, int64_t start, int64_t stop, uint32_t flags,
                                     uint16_t logicalDisplay);
    pk_messageSchedule* getSchedule(unsigned index);
    const pk_messageSchedule* getSchedule(unsigned index) const;
    unsigned scheduleCount() const { return static_cast<unsigned>(schedules_.size()); }
    void clear() { schedules_.clear(); }
    // Whether a schedule with the same id is in this set.
    bool schedulePresent(const pk_messageSchedule* schedule) const;
    // Takes over a received set: afterwards this set holds the request's
    // schedules in its order, but an entry that was already here (same
    // schedule id, entry id and image id) keeps its handled flag, so a set
    // sent again is not shown again.  True when schedules were removed.
    bool setSchedulesFromWithoutClear(const pk_messageSetSchedulesReq& request);
    // Lower-case hex SHA-1 of the schedules as the given version carries them.
    tString checksum(unsigned version) const;

    void fields(pk_fieldVisitor& v) override;

private:
    std::deque<pk_messageSchedule> schedules_;
};

class pk_messageSetSchedulesRsp : public pk_message {
public:
    explicit pk_messageSetSchedulesRsp(unsigned version) : pk_message(TYPE_SET_SCHEDULES_RSP, version) {}
    void setChecksum(const tString& cs) { checksum_ = cs; }
    const tString& getChecksum() const { return checksum_; }
    void fields(pk_fieldVisitor& v) override;

private:
    tString checksum_;
};
