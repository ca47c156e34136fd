// The receiver's commands: what each does to the chip's state and the reply
// it keeps.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "dabsim/receiver.h"
#include "labels.h"

namespace dabsim {
namespace {

// Opcodes are matched against the first byte of a command in executeLocked; any value not listed
// here is refused there.
enum : uint8_t {
    POWER_UP = 0x01,
    HOST_LOAD = 0x04,
    FLASH_LOAD = 0x05,
    LOAD_INIT = 0x06,
    BOOT = 0x07,
    GET_PART_INFO = 0x08,
    GET_SYS_STATE = 0x09,
    GET_POWER_UP_ARGS = 0x0A,
    READ_OFFSET = 0x10,
    GET_FUNC_INFO = 0x12,
    SET_PROPERTY = 0x13,
    GET_PROPERTY = 0x14,
    READ_STORAGE = 0x16,
    GET_DIGITAL_SERVICE_LIST = 0x80,
    START_DIGITAL_SERVICE = 0x81,
    STOP_DIGITAL_SERVICE = 0x82,
    GET_DIGITAL_SERVICE_DATA = 0x84,
    DAB_TUNE_FREQ = 0xB0,
    DAB_DIGRAD_STATUS = 0xB2,
    DAB_GET_EVENT_STATUS = 0xB3,
    DAB_GET_ENSEMBLE_INFO = 0xB4,
    DAB_GET_SERVICE_LINKING_INFO = 0xB7,
    DAB_SET_FREQ_LIST = 0xB8,
    DAB_GET_FREQ_LIST = 0xB9,
    DAB_GET_COMPONENT_INFO = 0xBB,
    DAB_GET_TIME = 0xBC,
    DAB_GET_AUDIO_INFO = 0xBD,
    DAB_GET_FREQ_INFO = 0xBF,
    TEST_GET_RSSI = 0xE5,
    DAB_TEST_GET_BER_INFO = 0xE8,
};

// Values of pupState_: 0 means no POWER_UP has been accepted yet, kBootLoader follows an accepted
// POWER_UP, and kRunning follows a BOOT taken in the boot loader.
constexpr uint8_t kBootLoader = 2;
constexpr uint8_t kRunning = 3;
// Largest list DAB_SET_FREQ_LIST accepts; a longer count is refused and the old list stays.
constexpr size_t kMaxFrequencies = 48;

// The argument bytes of a command, zero beyond what was sent.
uint8_t arg(const std::vector<uint8_t>& c, size_t i) { return i < c.size() ? c[i] : 0; }

} // namespace

// Replaces the kept reply with zero bytes, never fewer than four, so reply_[0..3] always exist;
// replyLocked(0) still gives four zeros.
void Receiver::replyLocked(size_t length) { reply_.assign(std::max<size_t>(length, 4), 0); }

// Discards any reply already built for this command, so a refused command always leaves just the
// four zeroed bytes with errCmd_ set.
void Receiver::refuseLocked() {
    errCmd_ = true;
    replyLocked(4);
}

// Every command, refused or not, is appended to commands_ first; c must hold at least the opcode
// byte. The gates run in order: POWER_UP always, nothing else before a power-up, the boot-loader
// group in either powered state, and the rest only while running.
void Receiver::executeLocked(const std::vector<uint8_t>& c) {
    commands_.push_back(c);
    const uint8_t op = c[0];
    if (op == READ_OFFSET) {
        // Moves the window over the reply kept; the reply itself stays.
        errCmd_ = false;
        // Bytes 2 and 3 give the offset, low byte first; {0x10, 0, 4, 0} gives 4, and missing
        // bytes count as 0.
        readOffset_ = size_t(arg(c, 2) | (arg(c, 3) << 8));
        return;
    }
    // Any other command drops the offset and the error flag and starts a fresh reply, so a
    // READ_OFFSET window lasts only until the next command.
    readOffset_.reset();
    errCmd_ = false;
    replyLocked(4);

    if (op == POWER_UP) return cmdPowerUp(c);
    if (pupState_ == 0) return refuseLocked();
    switch (op) {
    case HOST_LOAD:
        if (pupState_ != kBootLoader) return refuseLocked();
        return cmdHostLoad(c);
    case LOAD_INIT:
        if (pupState_ != kBootLoader) return refuseLocked();
        // Opens a new image buffer; later HOST_LOAD bytes go into it, so the two LOAD_INITs in the
        // tests yield {1, 2, 3} and {4}.
        hostLoads_.emplace_back();
        return;
    case BOOT:
        return cmdBoot();
    case FLASH_LOAD:
        if (arg(c, 1) == 0x11) replyLocked(6);  // flash property read: value 0
        return;
    case GET_PART_INFO:
        replyLocked(23);
        reply_[4] = 2;  // chip revision
        reply_[5] = 6;  // ROM id
        putLe16(reply_, 8, 4684);
        return;
    case GET_SYS_STATE:
        replyLocked(6);
        reply_[4] = pupState_ == kRunning ? 2 : 0;  // DAB image, else the boot loader
        return;
    case GET_POWER_UP_ARGS:
        replyLocked(18);
        // Echoes bytes of the last accepted POWER_UP, which cmdPowerUp only stores when it has at
        // least 16 bytes, so each index read here lies inside it.
        reply_[6] = arg(powerUp_, 2);
        reply_[7] = arg(powerUp_, 3);
        for (size_t i = 0; i < 4; ++i) reply_[8 + i] = arg(powerUp_, 4 + i);
        reply_[12] = arg(powerUp_, 8);
        reply_[17] = arg(powerUp_, 13);
        return;
    case READ_STORAGE:
        return;  // the storage reads as zeros
    default:
        break;
    }
    // Whatever passed the first switch needs the running image; in the boot loader it is refused,
    // as DAB_GET_FREQ_LIST is in the tests.
    if (pupState_ != kRunning) return refuseLocked();
    switch (op) {
    case GET_FUNC_INFO:
        replyLocked(12);
        reply_[4] = 6;
        reply_[5] = 0;
        reply_[6] = 5;
        putLe32(reply_, 8, 0x12345);
        return;
    case SET_PROPERTY:
        return cmdSetProperty(c);
    case GET_PROPERTY:
        return cmdGetProperty(c);
    case GET_DIGITAL_SERVICE_LIST:
        return cmdServiceList();
    case START_DIGITAL_SERVICE:
        return cmdStartService(c, true);
    case STOP_DIGITAL_SERVICE:
        return cmdStartService(c, false);
    case GET_DIGITAL_SERVICE_DATA:
        return cmdServiceData(c);
    case DAB_TUNE_FREQ:
        return cmdTune(c);
    case DAB_DIGRAD_STATUS:
        return cmdDigradStatus(c);
    case DAB_GET_EVENT_STATUS:
        return cmdEventStatus(c);
    case DAB_GET_ENSEMBLE_INFO:
        return cmdEnsembleInfo();
    case DAB_GET_SERVICE_LINKING_INFO:
    case DAB_GET_FREQ_INFO:
        replyLocked(8);  // nothing linked, no frequency information
        return;
    case DAB_SET_FREQ_LIST:
        return cmdSetFreqList(c);
    case DAB_GET_FREQ_LIST:
        // Count at byte 4, then each frequency as a little-endian u32 from byte 8; two frequencies
        // give a 16-byte reply.
        replyLocked(8 + 4 * frequencies_.size());
        reply_[4] = uint8_t(frequencies_.size());
        for (size_t i = 0; i < frequencies_.size(); ++i) putLe32(reply_, 8 + 4 * i, frequencies_[i]);
        return;
    case DAB_GET_COMPONENT_INFO:
        return cmdComponentInfo(c);
    case DAB_GET_TIME:
        return cmdTime();
    case DAB_GET_AUDIO_INFO:
        return cmdAudioInfo();
    case TEST_GET_RSSI: {
        replyLocked(6);
        // Reads 0 unless the tuned ensemble is acquired.
        const Ensemble* e = acquiredNowLocked() ? tunedEnsembleLocked() : nullptr;
        int rssi = 0;
        if (e) {
            // The reading falls by rssiPerAntcapStep for each step the antenna capacitance sits
            // away from antcapPeak, and an antcapPeak of 0 turns the falloff off. With 2000, peak
            // 40 and 30 per step, antcap 50 gives 10 steps and 1700. The result is clamped to the
            // int16 range and sent as two's complement.
            const int steps = e->antcapPeak ? std::abs(int(antcap_) - int(e->antcapPeak)) : 0;
            rssi = std::clamp(int(e->highResolutionRssi) - steps * e->rssiPerAntcapStep, int(INT16_MIN), int(INT16_MAX));
        }
        putLe16(reply_, 4, uint16_t(int16_t(rssi)));
        return;
    }
    case DAB_TEST_GET_BER_INFO:
        replyLocked(12);
        putLe32(reply_, 4, berErrors_);
        putLe32(reply_, 8, berTotal_);
        return;
    default:
        // Opcodes known to neither switch, such as 0x55, end here with ERR_CMD.
        return refuseLocked();
    }
}

void Receiver::cmdPowerUp(const std::vector<uint8_t>& c) {
    // A short POWER_UP is refused and changes no state at all.
    if (c.size() < 16) return refuseLocked();
    // A power-up restarts the chip: everything loaded or tuned is gone.
    powerUp_ = c;
    pupState_ = kBootLoader;
    loaded_ = false;
    hostLoads_.clear();
    properties_.clear();
    frequencies_.clear();
    // -1 means no frequency is tuned.
    tuned_ = -1;
    tuneDone_ = stcInt_ = false;
    running_.reset();
    listEvent_ = reconfigEvent_ = reconfigWarning_ = acqInt_ = false;
}

void Receiver::cmdHostLoad(const std::vector<uint8_t>& c) {
    if (hostLoads_.empty()) hostLoads_.emplace_back();
    // Skips the opcode and the three bytes after it and appends the rest, starting a buffer if no
    // LOAD_INIT came first. Only a command carrying payload sets loaded_, so {0x04, 0, 0, 0}
    // appends nothing and does not count.
    hostLoads_.back().insert(hostLoads_.back().end(), c.begin() + std::min<size_t>(4, c.size()), c.end());
    if (c.size() > 4) loaded_ = true;
}

void Receiver::cmdBoot() {
    // BOOT is refused unless payload has been loaded since the last power-up.
    if (pupState_ != kBootLoader || !loaded_) return refuseLocked();
    pupState_ = kRunning;
}

void Receiver::cmdSetProperty(const std::vector<uint8_t>& c) {
    if (c.size() < 6) return refuseLocked();
    // Id from bytes 2 and 3, value from bytes 4 and 5, low byte first: {0x13, 0, 0x00, 0xB3, 0xC1,
    // 0x00} writes 0xC1 to 0xB300. The map keeps only the last value, while propertyWrites_ keeps
    // every write in order, repeats included.
    uint16_t id = uint16_t(c[2] | (c[3] << 8));
    uint16_t value = uint16_t(c[4] | (c[5] << 8));
    properties_[id] = value;
    propertyWrites_.push_back({id, value});
}

void Receiver::cmdGetProperty(const std::vector<uint8_t>& c) {
    uint16_t id = uint16_t(arg(c, 2) | (arg(c, 3) << 8));
    replyLocked(6);
    auto it = properties_.find(id);
    // A property never written reads 0.
    putLe16(reply_, 4, it == properties_.end() ? 0 : it->second);
}

void Receiver::cmdSetFreqList(const std::vector<uint8_t>& c) {
    size_t count = arg(c, 1);
    // The count comes from byte 1 and needs 4 + 4 * count bytes of command. An accepted list drops
    // the tuning and the running service, because the old tuned index may no longer be valid.
    if (count > kMaxFrequencies || c.size() < 4 + 4 * count) return refuseLocked();
    frequencies_.clear();
    for (size_t i = 0; i < count; ++i) frequencies_.push_back(le32(c, 4 + 4 * i));
    tuned_ = -1;
    tuneDone_ = stcInt_ = false;
    running_.reset();
}

void Receiver::cmdTune(const std::vector<uint8_t>& c) {
    size_t index = arg(c, 2);
    // The index from byte 2 must lie within the current list, so tuning before any
    // DAB_SET_FREQ_LIST is refused.
    if (index >= frequencies_.size()) return refuseLocked();
    tuned_ = int(index);
    antcap_ = uint16_t(arg(c, 4) | (arg(c, 5) << 8));
    running_.reset();
    tunePending_ = tuneDelay_;
    acquisitionPending_ = acquisitionDelay_;
    // With no tune delay the tune completes here and sets STCINT at once; otherwise tuneDone_ and
    // stcInt_ start false.
    tuneDone_ = stcInt_ = tuneDelay_ == 0;
    acqInt_ = false;
    const Ensemble* e = tunedEnsembleLocked();
    // The list event is raised only if the tuned ensemble announces a list and the signal is not
    // faded.
    listEvent_ = e && e->announcesList && !faded_;
}

void Receiver::cmdDigradStatus(const std::vector<uint8_t>& c) {
    replyLocked(22);
    // Each status query after the tune completes takes one step off the acquisition delay, so with
    // a delay of 3 the third query reports acquired.
    if (tuneDone_ && acquisitionPending_) --acquisitionPending_;
    bool acquired = acquiredNowLocked();
    reply_[4] = uint8_t(acqInt_ ? 0x04 : 0);
    reply_[5] = uint8_t(acquired ? 0x05 : 0);  // ACQ and VALID
    if (tuned_ >= 0) {
        const Ensemble* e = acquired ? tunedEnsembleLocked() : nullptr;
        // While tuned but not acquired, the RSSI byte carries -10 and the quality fields read 0.
        // The bytes from 6 on stay zero when nothing is tuned.
        reply_[6] = uint8_t(e ? e->rssi : -10);
        reply_[7] = e ? e->snr : 0;
        reply_[8] = e ? e->ficQuality : 0;
        reply_[9] = e ? e->cnr : 0;
        putLe16(reply_, 10, e ? e->fibErrors : 0);
        putLe32(reply_, 12, frequencies_[size_t(tuned_)]);
        reply_[16] = uint8_t(tuned_);
        reply_[17] = uint8_t(e ? e->fftOffset : 0);
        putLe16(reply_, 18, antcap_);
        putLe16(reply_, 20, e ? e->cuLevel : 0);
    }
    // The acknowledge bits act only after the reply is built, so this reply still shows the
    // interrupts it clears.
    if (arg(c, 1) & 0x08) acqInt_ = false;  // DIGRAD_ACK
    if (arg(c, 1) & 0x01) stcInt_ = false;  // STC_ACK
}

void Receiver::cmdEventStatus(const std::vector<uint8_t>& c) {
    replyLocked(8);
    const Ensemble* e = acquiredNowLocked() ? tunedEnsembleLocked() : nullptr;
    bool available = e && e->announcesList;
    // Byte 4 holds the reconfiguration bit (0x80), the warning bit (0x40) and the list bit (0x01),
    // which is shown only while a list is available.
    reply_[4] = uint8_t((reconfigEvent_ ? 0x80 : 0) | (reconfigWarning_ ? 0x40 : 0) | (listEvent_ && available ? 1 : 0));
    reply_[5] = available ? 1 : 0;
    putLe16(reply_, 6, available ? e->listVersion : 0);
    // Acknowledging clears all three event flags after the reply, so the acknowledging query still
    // reports them.
    if (arg(c, 1) & 0x01) listEvent_ = reconfigEvent_ = reconfigWarning_ = false;
}

void Receiver::cmdEnsembleInfo() {
    const Ensemble* e = acquiredNowLocked() ? tunedEnsembleLocked() : nullptr;
    // Refused until the tuned ensemble is acquired.
    if (!e) return refuseLocked();
    replyLocked(22);
    putLe16(reply_, 4, e->eid);
    putLabel(reply_, 6, e->label);
}

void Receiver::cmdServiceList() {
    const Ensemble* e = acquiredNowLocked() ? tunedEnsembleLocked() : nullptr;
    replyLocked(6);
    if (!e || !e->announcesList) return;
    // A non-empty rawServiceList is sent as it stands instead of the generated bytes. The list is
    // cut to 0xFFFF bytes so its length fits the u16 at bytes 4 and 5, and it follows from byte 6.
    std::vector<uint8_t> list = e->rawServiceList.empty() ? serviceListBytes(*e) : e->rawServiceList;
    if (list.size() > 0xFFFF) list.resize(0xFFFF);
    putLe16(reply_, 4, uint16_t(list.size()));
    reply_.insert(reply_.end(), list.begin(), list.end());
}

void Receiver::cmdComponentInfo(const std::vector<uint8_t>& c) {
    // Service id from bytes 4 to 7, component id from bytes 8 to 11; if component ids repeat, the
    // last match wins.
    const Service* s = findServiceLocked(le32(c, 4));
    uint32_t cid = le32(c, 8);
    const Component* comp = nullptr;
    if (s)
        for (const Component& k : s->components)
            if (k.cid == cid) comp = &k;
    if (!comp) return refuseLocked();
    replyLocked(28);
    reply_[4] = comp->globalId;
    reply_[6] = comp->language;
    reply_[7] = comp->charset;
    putLabel(reply_, 8, comp->label);
    putLe16(reply_, 24, comp->abbreviationMask);
    size_t count = comp->userApplications.size();
    // A negative announcedUserApplications means the real count is reported.
    reply_[26] = uint8_t(comp->announcedUserApplications >= 0 ? comp->announcedUserApplications : count);
    for (const UserApplication& ua : comp->userApplications) {
        size_t length = std::min<size_t>(ua.data.size(), 31);
        size_t at = reply_.size();
        // Each entry is the type (u16), a length byte and up to 31 data bytes, plus one zero when
        // the length is even, so every entry has even size: 4 data bytes give 3 + 4 + 1 = 8.
        reply_.resize(at + 3 + length + (length % 2 == 0 ? 1 : 0), 0);
        putLe16(reply_, at, ua.type);
        reply_[at + 2] = uint8_t(length);
        std::copy(ua.data.begin(), ua.data.begin() + long(length), reply_.begin() + long(at + 3));
    }
}

void Receiver::cmdStartService(const std::vector<uint8_t>& c, bool start) {
    uint32_t sid = le32(c, 4), cid = le32(c, 8);
    const Service* s = findServiceLocked(sid);
    bool known = s && std::any_of(s->components.begin(), s->components.end(),
                                  [&](const Component& k) { return k.cid == cid; });
    if (!known) return refuseLocked();
    if (start) {
        // Starting replaces any running service. Stopping is refused unless the same service and
        // component pair is running.
        running_ = std::make_pair(sid, cid);
    } else {
        if (!running_ || *running_ != std::make_pair(sid, cid)) return refuseLocked();
        running_.reset();
    }
}

void Receiver::cmdServiceData(const std::vector<uint8_t>& c) {
    replyLocked(24);
    // The reply stays 24 zero bytes unless a service runs, the ensemble is acquired and a block is
    // queued.
    if (!running_ || !acquiredNowLocked() || data_.empty()) return;
    bool statusOnly = arg(c, 1) & 0x10;
    bool ack = arg(c, 1) & 0x01;
    const DataBlock& b = data_.front();
    // Only the front block is described; byte 5 reports the queue length, capped at 255.
    reply_[4] = uint8_t((b.overflow ? 2 : 0) | (b.packet ? 1 : 0));
    reply_[5] = uint8_t(std::min<size_t>(data_.size(), 255));
    reply_[6] = b.serviceState;
    reply_[7] = uint8_t(((b.dataSource & 3) << 6) | (b.dscty & 0x3F));
    // A block with zero ids reports the ids of the running service.
    putLe32(reply_, 8, b.sid ? b.sid : running_->first);
    putLe32(reply_, 12, b.cid ? b.cid : running_->second);
    putLe16(reply_, 16, b.uaType);
    putLe16(reply_, 20, b.segment);
    putLe16(reply_, 22, b.segments);
    // A status-only read leaves the length at bytes 18 and 19 as 0 and keeps the block queued.
    // Without the acknowledge bit, the same block is delivered again next time.
    if (statusOnly) return;
    putLe16(reply_, 18, uint16_t(b.payload.size()));
    reply_.insert(reply_.end(), b.payload.begin(), b.payload.end());
    if (ack) data_.erase(data_.begin());
}

void Receiver::cmdTime() {
    if (timeUnavailable_) return refuseLocked();
    replyLocked(11);
    putLe16(reply_, 4, time_.year);
    reply_[6] = time_.month;
    reply_[7] = time_.day;
    reply_[8] = time_.hour;
    reply_[9] = time_.minute;
    reply_[10] = time_.second;
}

void Receiver::cmdAudioInfo() {
    replyLocked(9);
    const Service* s = running_ ? findServiceLocked(running_->first) : nullptr;
    // With no running service, or one the ensembles no longer list, the reply is nine zero bytes.
    if (!s) return;
    putLe16(reply_, 4, s->audioBitRate);
    putLe16(reply_, 6, s->audioSampleRate);
    reply_[8] = uint8_t(s->audioMode & 0x0F);
}

} // namespace dabsim
