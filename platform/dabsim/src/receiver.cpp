// The receiver's SPI side (framing of commands and reply reads, the status
// bytes), its script and what it records.
#include "dabsim/receiver.h"

#include <algorithm>

#include "labels.h"

namespace dabsim {

// The reply starts as four zero status bytes, so a read before any command returns status followed
// by zeros.
Receiver::Receiver() : reply_(4, 0) {}

// Selecting starts a fresh transaction. Deselecting runs the collected bytes only when this was
// not a reply read and bytes arrived, so a command executes exactly when slave select goes high.
void Receiver::select(bool selected) {
    std::lock_guard<std::mutex> l(m_);
    if (selected) {
        selected_ = true;
        first_ = true;
        reading_ = false;
        readPos_ = 0;
        incoming_.clear();
        return;
    }
    // A deselect without a preceding select does nothing.
    if (selected_ && !reading_ && !incoming_.empty()) executeLocked(incoming_);
    selected_ = false;
}

// Byte 0 holds CTS 0x80, ERR_CMD 0x40, DSRVINT 0x10 and STCINT 0x01. DSRVINT needs a running
// service, current acquisition and queued data.
uint8_t Receiver::status0Locked() const {
    bool cts = !ctsWithheldForever_ && ctsWithheld_ == 0;
    bool dsrv = running_ && acquiredNowLocked() && !data_.empty();
    return uint8_t((cts ? 0x80 : 0) | (errCmd_ ? 0x40 : 0) | (dsrv ? 0x10 : 0) | (stcInt_ ? 0x01 : 0));
}

void Receiver::exchange(const uint8_t* tx, uint8_t* rx, size_t length) {
    std::lock_guard<std::mutex> l(m_);
    for (size_t i = 0; i < length; ++i) {
        uint8_t in = tx ? tx[i] : 0;
        uint8_t out = 0;
        if (first_) {
            first_ = false;
            if (in == 0x00) {
                reading_ = true;
                ++statusReads_;
                // The tune delay counts status reads. With a delay of 2, the second read completes
                // the tune, and its own status already shows STCINT because status is sampled
                // after this step.
                if (tunePending_ && --tunePending_ == 0) {
                    tuneDone_ = true;
                    stcInt_ = true;
                }
                // Status is sampled once per read, before the CTS countdown, so withholdCts(n)
                // clears CTS in exactly n reads.
                status_[0] = status0Locked();
                // PUP_STATE sits in the top two bits of byte 3.
                status_[3] = uint8_t(pupState_ << 6);
                if (ctsWithheld_) --ctsWithheld_;
            } else {
                incoming_.push_back(in);
            }
        } else if (reading_) {
            size_t p = readPos_++;
            if (p < 4) {
                out = status_[p];
            } else {
                // With READ_OFFSET, data skips the status and size fields. For offset 10, read
                // byte 4 comes from reply_[16]. Positions beyond the reply read as 0.
                size_t at = readOffset_ ? 6 + *readOffset_ + (p - 4) : p;
                out = at < reply_.size() ? reply_[at] : 0;
            }
        } else {
            incoming_.push_back(in);
        }
        if (rx) rx[i] = out;
    }
}

// tuned_ indexes the frequency list, and the ensemble is looked up by frequency on each call, so
// adding or removing one takes effect at once. The result is null when the index is outside the
// list or no ensemble is on that frequency.
const Ensemble* Receiver::tunedEnsembleLocked() const {
    if (tuned_ < 0 || size_t(tuned_) >= frequencies_.size()) return nullptr;
    uint32_t f = frequencies_[size_t(tuned_)];
    for (const Ensemble& e : ensembles_)
        if (e.frequencyKHz == f) return &e;
    return nullptr;
}

// Acquisition needs a completed tune, an elapsed acquisition delay, no fade and an ensemble on the
// tuned frequency.
bool Receiver::acquiredNowLocked() const {
    return tuneDone_ && acquisitionPending_ == 0 && !faded_ && tunedEnsembleLocked() != nullptr;
}

// Services are found only while the ensemble is acquired.
const Service* Receiver::findServiceLocked(uint32_t sid) const {
    const Ensemble* e = acquiredNowLocked() ? tunedEnsembleLocked() : nullptr;
    if (!e) return nullptr;
    for (const Service& s : e->services)
        if (s.sid == sid) return &s;
    return nullptr;
}

// A replacement keeps its place in the list.
void Receiver::addEnsemble(const Ensemble& ensemble) {
    std::lock_guard<std::mutex> l(m_);
    for (Ensemble& e : ensembles_)
        if (e.frequencyKHz == ensemble.frequencyKHz) {
            e = ensemble;
            return;
        }
    ensembles_.push_back(ensemble);
}

void Receiver::removeEnsemble(uint32_t frequencyKHz) {
    std::lock_guard<std::mutex> l(m_);
    ensembles_.erase(std::remove_if(ensembles_.begin(), ensembles_.end(),
                                    [&](const Ensemble& e) { return e.frequencyKHz == frequencyKHz; }),
                     ensembles_.end());
}

void Receiver::queueData(const DataBlock& block) {
    std::lock_guard<std::mutex> l(m_);
    data_.push_back(block);
    // Payloads are cut to kMaxPayload bytes.
    if (data_.back().payload.size() > kMaxPayload) data_.back().payload.resize(kMaxPayload);
}

size_t Receiver::queuedData() const {
    std::lock_guard<std::mutex> l(m_);
    return data_.size();
}

void Receiver::setTime(const BroadcastTime& time) {
    std::lock_guard<std::mutex> l(m_);
    time_ = time;
}

void Receiver::setBer(uint32_t errorBits, uint32_t totalBits) {
    std::lock_guard<std::mutex> l(m_);
    berErrors_ = errorBits;
    berTotal_ = totalBits;
}

void Receiver::announceReconfiguration(bool warningOnly) {
    std::lock_guard<std::mutex> l(m_);
    if (warningOnly)
        reconfigWarning_ = true;
    else
        reconfigEvent_ = true;
}

void Receiver::setTuneDelay(unsigned statusReads) {
    std::lock_guard<std::mutex> l(m_);
    tuneDelay_ = statusReads;
}

void Receiver::setAcquisitionDelay(unsigned digradReads) {
    std::lock_guard<std::mutex> l(m_);
    acquisitionDelay_ = digradReads;
}

// Sets the count rather than adding to it.
void Receiver::withholdCts(unsigned statusReads) {
    std::lock_guard<std::mutex> l(m_);
    ctsWithheld_ = statusReads;
}

void Receiver::withholdCtsForever(bool on) {
    std::lock_guard<std::mutex> l(m_);
    ctsWithheldForever_ = on;
}

// ACQINT is raised only on the change from acquired to faded, so repeated calls raise it once.
void Receiver::loseAcquisition() {
    std::lock_guard<std::mutex> l(m_);
    if (!faded_ && acquiredNowLocked()) acqInt_ = true;
    faded_ = true;
}

// ACQINT is raised only if the ensemble is acquired once the fade is cleared, for example not
// while a tune is still pending.
void Receiver::regainAcquisition() {
    std::lock_guard<std::mutex> l(m_);
    faded_ = false;
    if (acquiredNowLocked()) acqInt_ = true;
}

void Receiver::setTimeUnavailable(bool unavailable) {
    std::lock_guard<std::mutex> l(m_);
    timeUnavailable_ = unavailable;
}

// Returns a copy taken under the lock.
std::vector<std::vector<uint8_t>> Receiver::commands() const {
    std::lock_guard<std::mutex> l(m_);
    return commands_;
}

void Receiver::clearCommands() {
    std::lock_guard<std::mutex> l(m_);
    commands_.clear();
}

std::vector<std::vector<uint8_t>> Receiver::hostLoads() const {
    std::lock_guard<std::mutex> l(m_);
    return hostLoads_;
}

std::map<uint16_t, uint16_t> Receiver::properties() const {
    std::lock_guard<std::mutex> l(m_);
    return properties_;
}

std::vector<std::pair<uint16_t, uint16_t>> Receiver::propertyWrites() const {
    std::lock_guard<std::mutex> l(m_);
    return propertyWrites_;
}

std::vector<uint32_t> Receiver::frequencyList() const {
    std::lock_guard<std::mutex> l(m_);
    return frequencies_;
}

uint8_t Receiver::powerState() const {
    std::lock_guard<std::mutex> l(m_);
    return pupState_;
}

std::optional<std::pair<uint32_t, uint32_t>> Receiver::runningService() const {
    std::lock_guard<std::mutex> l(m_);
    return running_;
}

int Receiver::tunedIndex() const {
    std::lock_guard<std::mutex> l(m_);
    return tuned_;
}

uint64_t Receiver::statusReads() const {
    std::lock_guard<std::mutex> l(m_);
    return statusReads_;
}

} // namespace dabsim
