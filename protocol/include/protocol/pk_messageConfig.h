#pragma once
// The configuration message of the server, which the device's configuration
// store also derives from, and its reply.  The frame and time-slot lists
// carry their own lock: the *_ts methods may be called from any thread.
#include <deque>
#include <mutex>
#include <vector>

#include "kt/tTime.h"
#include "protocol/pk_message.h"

// One awake time slot: seconds of the day; the stop may exceed 86400 when
// the slot runs past midnight.
class tTimeSlot {
public:
    enum teActivity : uint8_t { ACT_DAB = 1, ACT_MOBILE = 2 };

    tTimeSlot() = default;
    tTimeSlot(const tString& name, uint32_t start_s, uint32_t stop_s, bool dab, bool mobile)
        : name_(name), start_(start_s), stop_(stop_s) {
        setActivity(dab, mobile);
    }
    const tString& name() const { return name_; }
    void setName(const tString& name) { name_ = name; }
    uint32_t start() const { return start_; }
    uint32_t stop() const { return stop_; }
    void setTimes(uint32_t start_s, uint32_t stop_s) {
        start_ = start_s;
        stop_ = stop_s;
    }
    uint8_t activity() const { return activity_; }
    void setActivity(bool dab, bool mobile) { activity_ = (dab ? ACT_DAB : 0) | (mobile ? ACT_MOBILE : 0); }
    // Whether the slot covers the second of the day (0 to 86399).
    bool activeAt(uint32_t secondOfDay) const;

    void fields(pk_fieldVisitor& v);
    bool operator==(const tTimeSlot& o) const {
        return name_ == o.name_ && start_ == o.start_ && stop_ == o.stop_ && activity_ == o.activity_;
    }

private:
    tString name_;
    uint32_t start_ = 0;
    uint32_t stop_ = 0;
    uint8_t activity_ = 0;
};

// The time-slot settings as one record: the enabled flag (sleeping outside
// the slots) and the slots.
struct tTimeslots {
    bool enabled = false;
    std::vector<tTimeSlot> slots;
};

// A rectangle of a logical display that images can be shown in.
struct tFrame {
    tString name;
    uint16_t left = 0, top = 0, width = 0, height = 0;
    uint16_t id = 0;
    uint16_t logicalDisplay = 0;
    uint16_t realtimeTimeout_s = 0;

    void fields(pk_fieldVisitor& v);
    bool operator==(const tFrame& o) const {
        return name == o.name && left == o.left && top == o.top && width == o.width && height == o.height &&
               id == o.id && logicalDisplay == o.logicalDisplay && realtimeTimeout_s == o.realtimeTimeout_s;
    }
};

class pk_messageSetConfigReq : public pk_message {
public:
    enum teOperationMode : uint8_t { OP_NORMAL = 0, OP_DEPARTURES = 1, OP_SLIDESHOW = 2, OP_DYNAMIC = 3 };
    static constexpr size_t kMaxFrames = 256;
    static constexpr size_t kMaxTimeSlots = 64;

    explicit pk_messageSetConfigReq(unsigned version) : pk_message(TYPE_SET_CONFIG_REQ, version) {}
    pk_messageSetConfigReq(const pk_messageSetConfigReq&) = delete;
    pk_messageSetConfigReq& operator=(const pk_messageSetConfigReq&) = delete;

    // Takes over every configuration field of another message.
    void setConfigFrom(const pk_messageSetConfigReq& other);
    // Lower-case hex SHA-1 of the configuration as the given version carries it.
    tString checksum(unsigned version) const;

    uint32_t getUpdateTime_s() const { return updateTime_s_; }
    void setUpdateTime_s(uint32_t s) { updateTime_s_ = s; }
    int8_t getMinUpdateTemp() const { return minUpdateTemp_; }
    void setMinUpdateTemp(int8_t c) { minUpdateTemp_ = c; }
    uint8_t getBalanceTime() const { return balanceTime_; }
    void setBalanceTime(uint8_t t) { balanceTime_ = t; }
    int8_t getUpdateTemp() const { return updateTemp_; }
    void setUpdateTemp(int8_t c) { updateTemp_ = c; }
    uint8_t getOperationMode() const { return operationMode_; }
    void setOperationMode(uint8_t mode) { operationMode_ = mode; }
    // "normal", "departure data", "slide show", "dynamic" or "unknown".
    const char* operatingModeName() const;
    uint8_t getHeatingMode() const { return heatingMode_; }
    void setHeatingMode(uint8_t mode) { heatingMode_ = mode; }
    uint16_t getSlideShowInterval_s() const { return slideShowInterval_s_; }
    void setSlideShowInterval_s(uint16_t s) { slideShowInterval_s_ = s; }
    bool sleep_getUserEnabled() const { return sleepEnabled_; }
    void sleep_setUserEnabled(bool on) { sleepEnabled_ = on; }
    tString device_getName() const;
    void device_setName(const tString& name);
    uint16_t getDefaultLogicalDisplay() const { return defaultLogicalDisplay_; }
    void setDefaultLogicalDisplay(uint16_t d) { defaultLogicalDisplay_ = d; }
    uint16_t getDisplaySwConfiguration() const { return displaySwConfiguration_; }
    void setDisplaySwConfiguration(uint16_t index) { displaySwConfiguration_ = index; }

    // Frames.  frm_change_ts leaves a frame with that id holding the values
    // (appended when new; false when the list is full).
    bool frm_change_ts(const tString& name, uint16_t left, uint16_t top, uint16_t width, uint16_t height,
                       uint16_t id, uint16_t logicalDisplay, uint16_t realtimeTimeout_s);
    bool frm_remove(uint16_t id);
    void frm_clear();
    unsigned frm_count() const;
    // Copy of the index-th frame (a default frame past the end).
    tFrame frm_get(unsigned index) const;
    // The frame with that id.
    bool frame_get_ts(uint16_t id, tFrame& out) const;
    std::vector<uint32_t> frm_getListOfFrameIds() const;

    // Time slots.  get and set answer false past the last slot; add answers
    // false when the list is full.
    bool timeSlot_add_ts(const tString& name, uint32_t start_s, uint32_t stop_s, bool dab, bool mobile);
    bool timeSlot_get_ts(unsigned index, tTimeSlot* out) const;
    bool timeSlot_set_ts(unsigned index, const tTimeSlot& slot);
    bool timeSlot_remove_ts(unsigned index);
    // The enabled flag is the sleep switch above.
    void timeSlots_get_ts(tTimeslots& out) const;
    // False (nothing changed) for more than kMaxTimeSlots slots.
    bool timeSlots_set_ts(const tTimeslots& in);
    // Seconds from the local time of day of now to the start of the next
    // slot (0 while a slot is active or when there is none).  Slots that
    // never cover a second (stop not after start) do not count.
    uint32_t timeSlot_durationToNextTimeSlotFromTime_sec_ts(const tTime& now) const;
    // Whether a slot that allows one of the activity bits covers now.
    bool timeSlot_activeAt_ts(const tTime& now, uint8_t activity) const;

    void fields(pk_fieldVisitor& v) override;

private:
    mutable std::recursive_mutex lock_;  // the name, the frames and the slots
    uint32_t updateTime_s_ = 0;
    int8_t minUpdateTemp_ = 0;
    uint8_t balanceTime_ = 0;
    int8_t updateTemp_ = 0;
    uint8_t operationMode_ = OP_NORMAL;
    uint8_t heatingMode_ = 0;
    uint16_t slideShowInterval_s_ = 0;
    bool sleepEnabled_ = false;
    tString deviceName_;
    uint16_t defaultLogicalDisplay_ = 0;
    uint16_t displaySwConfiguration_ = 0;
    std::deque<tFrame> frames_;
    std::deque<tTimeSlot> timeSlots_;
};

class pk_messageSetConfigRsp : public pk_message {
public:
    explicit pk_messageSetConfigRsp(unsigned version) : pk_message(TYPE_SET_CONFIG_RSP, version) {}
    void setChecksum(const tString& cs) { checksum_ = cs; }
    const tString& getChecksum() const { return checksum_; }
    void fields(pk_fieldVisitor& v) override;

private:
    tString checksum_;
};
