/*
 * Holds the configuration message together with its frames and time slots, guarded by one
 * recursive mutex per message. Each accessor locks it for its read or change, and fields holds it
 * for the whole visit, so a coding pass does not interleave with changes made through these
 * methods. Time slots are second-of-day ranges whose stop may pass midnight. The scheduling
 * queries turn a tTime into a second of the day and test it against each slot.
 */
#include "protocol/pk_messageConfig.h"

#include <algorithm>

namespace {
constexpr uint32_t kDay_s = 86400;
using Guard = std::lock_guard<std::recursive_mutex>;

uint32_t secondOfDay(const tTime& t) {
    // The modulo keeps the result below 86400, so 23:59:60 would map to 0.
    return static_cast<uint32_t>(t.hour() * 3600 + t.minute() * 60 + t.second()) % kDay_s;
}
} // namespace

// A slot covers [start, stop) in seconds from midnight, and a stop past 86400 carries it over
// midnight, so s is tested as today and again as the same time tomorrow. Example: start 79200
// (22:00), stop 108000 (06:00 next day) and s = 3600 give 3600 + 86400 = 90000, which falls in the
// slot. A slot whose stop is not after its start is never active.
bool tTimeSlot::activeAt(uint32_t s) const {
    if (stop_ <= start_) return false;
    uint64_t nextDay = uint64_t(s) + kDay_s;
    return (s >= start_ && s < stop_) || (nextDay >= start_ && nextDay < stop_);
}

void tTimeSlot::fields(pk_fieldVisitor& v) {
    // The arguments after the visitor match the visitor methods' tag, key and since parameters,
    // followed by the member.
    pk_field(v, 1, "name", 1, name_);
    pk_field(v, 2, "start", 1, start_);
    pk_field(v, 3, "stop", 1, stop_);
    pk_field(v, 4, "activity", 1, activity_);
}

void tFrame::fields(pk_fieldVisitor& v) {
    pk_field(v, 1, "name", 1, name);
    pk_field(v, 2, "left", 1, left);
    pk_field(v, 3, "top", 1, top);
    pk_field(v, 4, "width", 1, width);
    pk_field(v, 5, "height", 1, height);
    pk_field(v, 6, "id", 1, id);
    pk_field(v, 7, "logicalDisplay", 1, logicalDisplay);
    // realtimeTimeout is carried only from version 3 on.
    pk_field(v, 8, "realtimeTimeout", 3, realtimeTimeout_s);
}

void pk_messageSetConfigReq::setConfigFrom(const pk_messageSetConfigReq& o) {
    if (&o == this) return;
    // scoped_lock takes both mutexes together without deadlock; the self check above keeps the
    // same mutex from being passed twice.
    std::scoped_lock both(lock_, o.lock_);
    updateTime_s_ = o.updateTime_s_;
    minUpdateTemp_ = o.minUpdateTemp_;
    balanceTime_ = o.balanceTime_;
    updateTemp_ = o.updateTemp_;
    operationMode_ = o.operationMode_;
    heatingMode_ = o.heatingMode_;
    slideShowInterval_s_ = o.slideShowInterval_s_;
    sleepEnabled_ = o.sleepEnabled_;
    deviceName_ = o.deviceName_;
    defaultLogicalDisplay_ = o.defaultLogicalDisplay_;
    displaySwConfiguration_ = o.displaySwConfiguration_;
    frames_ = o.frames_;
    timeSlots_ = o.timeSlots_;
}

tString pk_messageSetConfigReq::checksum(unsigned version) const {
    // Writing the fields only reads the members.
    return const_cast<pk_messageSetConfigReq*>(this)->fieldsChecksum(version);
}

const char* pk_messageSetConfigReq::operatingModeName() const {
    switch (operationMode_) {
    case OP_NORMAL: return "normal";
    case OP_DEPARTURES: return "departure data";
    case OP_SLIDESHOW: return "slide show";
    case OP_DYNAMIC: return "dynamic";
    default: return "unknown";
    }
}

tString pk_messageSetConfigReq::device_getName() const {
    Guard g(lock_);
    return deviceName_;
}

void pk_messageSetConfigReq::device_setName(const tString& name) {
    Guard g(lock_);
    deviceName_ = name;
}

bool pk_messageSetConfigReq::frm_change_ts(const tString& name, uint16_t left, uint16_t top, uint16_t width,
                                           uint16_t height, uint16_t id, uint16_t logicalDisplay,
                                           uint16_t realtimeTimeout_s) {
    Guard g(lock_);
    // Replaces the frame with this id or adds a new one; only a new id is refused once kMaxFrames
    // frames exist.
    auto it = std::find_if(frames_.begin(), frames_.end(), [id](const tFrame& f) { return f.id == id; });
    if (it == frames_.end()) {
        if (frames_.size() >= kMaxFrames) return false;
        frames_.emplace_back();
        it = frames_.end() - 1;
    }
    *it = tFrame{name, left, top, width, height, id, logicalDisplay, realtimeTimeout_s};
    return true;
}

bool pk_messageSetConfigReq::frm_remove(uint16_t id) {
    Guard g(lock_);
    auto it = std::find_if(frames_.begin(), frames_.end(), [id](const tFrame& f) { return f.id == id; });
    if (it == frames_.end()) return false;
    frames_.erase(it);
    return true;
}

void pk_messageSetConfigReq::frm_clear() {
    Guard g(lock_);
    frames_.clear();
}

unsigned pk_messageSetConfigReq::frm_count() const {
    Guard g(lock_);
    return static_cast<unsigned>(frames_.size());
}

tFrame pk_messageSetConfigReq::frm_get(unsigned index) const {
    Guard g(lock_);
    // An index out of range gives a default-built tFrame instead of failing.
    return index < frames_.size() ? frames_[index] : tFrame{};
}

bool pk_messageSetConfigReq::frame_get_ts(uint16_t id, tFrame& out) const {
    Guard g(lock_);
    for (const tFrame& f : frames_) {
        if (f.id == id) {
            out = f;
            return true;
        }
    }
    return false;
}

std::vector<uint32_t> pk_messageSetConfigReq::frm_getListOfFrameIds() const {
    Guard g(lock_);
    std::vector<uint32_t> ids;
    for (const tFrame& f : frames_) ids.push_back(f.id);
    return ids;
}

bool pk_messageSetConfigReq::timeSlot_add_ts(const tString& name, uint32_t start_s, uint32_t stop_s, bool dab,
                                             bool mobile) {
    Guard g(lock_);
    if (timeSlots_.size() >= kMaxTimeSlots) return false;
    timeSlots_.emplace_back(name, start_s, stop_s, dab, mobile);
    return true;
}

bool pk_messageSetConfigReq::timeSlot_get_ts(unsigned index, tTimeSlot* out) const {
    Guard g(lock_);
    if (!out || index >= timeSlots_.size()) return false;
    *out = timeSlots_[index];
    return true;
}

bool pk_messageSetConfigReq::timeSlot_set_ts(unsigned index, const tTimeSlot& slot) {
    Guard g(lock_);
    if (index >= timeSlots_.size()) return false;
    timeSlots_[index] = slot;
    return true;
}

bool pk_messageSetConfigReq::timeSlot_remove_ts(unsigned index) {
    Guard g(lock_);
    if (index >= timeSlots_.size()) return false;
    timeSlots_.erase(timeSlots_.begin() + index);
    return true;
}

void pk_messageSetConfigReq::timeSlots_get_ts(tTimeslots& out) const {
    Guard g(lock_);
    out.enabled = sleepEnabled_;
    out.slots.assign(timeSlots_.begin(), timeSlots_.end());
}

bool pk_messageSetConfigReq::timeSlots_set_ts(const tTimeslots& in) {
    // The count is checked before locking; the flag and all the slots are then replaced together
    // under the lock.
    if (in.slots.size() > kMaxTimeSlots) return false;
    Guard g(lock_);
    sleepEnabled_ = in.enabled;
    timeSlots_.assign(in.slots.begin(), in.slots.end());
    return true;
}

// Returns the seconds until the nearest slot start, or 0 when a slot is active now, and also 0
// when no slot has its stop after its start. Example: at 23:00 (82800), a slot starting at 06:00
// (21600) gives (21600 + 86400 - 82800) mod 86400 = 25200, seven hours.
uint32_t pk_messageSetConfigReq::timeSlot_durationToNextTimeSlotFromTime_sec_ts(const tTime& now) const {
    const uint32_t t = secondOfDay(now);
    Guard g(lock_);
    uint32_t best = 0;
    bool found = false;
    for (const tTimeSlot& slot : timeSlots_) {
        if (slot.stop() <= slot.start()) continue;
        if (slot.activeAt(t)) return 0;
        // The start is reduced to a time of day, so a start past 86400 counts as that time of day.
        uint32_t start = slot.start() % kDay_s;
        uint32_t wait = (start + kDay_s - t) % kDay_s;
        if (!found || wait < best) best = wait;
        found = true;
    }
    return best;
}

bool pk_messageSetConfigReq::timeSlot_activeAt_ts(const tTime& now, uint8_t activity) const {
    const uint32_t t = secondOfDay(now);
    Guard g(lock_);
    for (const tTimeSlot& slot : timeSlots_)
        if ((slot.activity() & activity) && slot.activeAt(t)) return true;
    return false;
}

void pk_messageSetConfigReq::fields(pk_fieldVisitor& v) {
    // The lock is held for the whole visit because a reading visitor writes the members.
    Guard g(lock_);
    pk_field(v, 1, "updateTime", 1, updateTime_s_);
    pk_field(v, 2, "minUpdateTemp", 1, minUpdateTemp_);
    pk_field(v, 3, "balanceTime", 1, balanceTime_);
    pk_field(v, 4, "updateTemp", 1, updateTemp_);
    pk_field(v, 5, "operationMode", 1, operationMode_);
    pk_field(v, 6, "heatingMode", 1, heatingMode_);
    pk_field(v, 7, "slideShowInterval", 1, slideShowInterval_s_);
    // sleepEnabled, defaultLogicalDisplay, displaySwConfiguration and the time slots are carried
    // from version 2 on; the frame and time slot lists carry their item limits.
    pk_field(v, 8, "sleepEnabled", 2, sleepEnabled_);
    pk_field(v, 9, "deviceName", 1, deviceName_);
    pk_field(v, 10, "defaultLogicalDisplay", 2, defaultLogicalDisplay_);
    pk_field(v, 11, "displaySwConfiguration", 2, displaySwConfiguration_);
    pk_field(v, 12, "frames", 1, frames_, kMaxFrames);
    pk_field(v, 13, "timeSlots", 2, timeSlots_, kMaxTimeSlots);
}

void pk_messageSetConfigRsp::fields(pk_fieldVisitor& v) { pk_field(v, 1, "checksum", 1, checksum_); }
