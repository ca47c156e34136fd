#pragma once
// A simulated Si4684 DAB receiver at SPI byte level, built from the chip's
// host-interface description.  A transaction whose first byte is 0x00 reads
// the reply: the four status bytes, then the bytes of the last command's
// reply (zeros beyond it).  Any other first byte is a command with its
// arguments; it is carried out when slave select goes high, and its reply is
// kept until the next command.
//
// Status: CTS is set unless withheld; ERR_CMD marks a command the chip
// refused (unknown opcode, wrong power state, bad arguments, no such service,
// time not known); STCINT follows a tune; DSRVINT tells data is queued for
// the running service; PUP_STATE is 0 before POWER_UP, 2 in the boot loader,
// 3 once the loaded image booted.
//
// Plausible values for the bench tools: TEST_GET_RSSI follows the antenna
// capacitance of the tune (script.h, Ensemble::antcapPeak), a tune completes
// after setTuneDelay status reads and acquires after setAcquisitionDelay
// signal queries; GET_PART_INFO answers chip revision 2, ROM id 6, part 4684.
//
// Reply layouts the driver's command table does not fix are the chip's:
// GET_DIGITAL_SERVICE_DATA carries service id [8], component id [12], user
// application type [16], byte count [18], segment [20], segments [22] and the
// payload from [24]; a service list reply carries its size at [4] and the list
// from [6]; READ_OFFSET makes the following reads start that many bytes into
// the list (the data behind the size field) until the next command.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "dabsim/script.h"
#include "sim/devices.h"

namespace dabsim {

class Receiver : public sim::SpiSlave {
public:
    Receiver();

    // sim::SpiSlave
    void select(bool selected) override;
    void exchange(const uint8_t* tx, uint8_t* rx, size_t length) override;

    // --- Script ---
    void addEnsemble(const Ensemble& ensemble);  // replaces one on the same frequency
    void removeEnsemble(uint32_t frequencyKHz);
    // Queued for the running service; DSRVINT is set while any is queued.
    void queueData(const DataBlock& block);
    size_t queuedData() const;
    void setTime(const BroadcastTime& time);
    void setBer(uint32_t errorBits, uint32_t totalBits);
    // Announces a reconfiguration (or its warning) in the event status.
    void announceReconfiguration(bool warningOnly);
    // A tune completes after this many status reads (0: at once).
    void setTuneDelay(unsigned statusReads);
    // After a tune the ensemble is acquired (ACQ and VALID, ensemble
    // information, service list) only from the n-th DAB_DIGRAD_STATUS on
    // (0: at once, the default); a real chip needs some 100 ms.
    void setAcquisitionDelay(unsigned digradReads);

    // --- Faults ---
    // CTS stays clear for the next count status reads; withholdCtsForever
    // keeps it clear until called with false.
    void withholdCts(unsigned statusReads);
    void withholdCtsForever(bool on);
    // The tuned ensemble fades: ACQ and VALID drop (ACQINT is raised) and the
    // running service stops delivering data until acquired again.
    void loseAcquisition();
    void regainAcquisition();
    // DAB_GET_TIME is refused (ERR_CMD, zero fields) while set.
    void setTimeUnavailable(bool unavailable);

    // --- What the chip saw ---
    // Every command transaction, bytes as written (reply reads excluded).
    std::vector<std::vector<uint8_t>> commands() const;
    void clearCommands();
    // Bytes of the HOST_LOAD commands after each LOAD_INIT, in order.
    std::vector<std::vector<uint8_t>> hostLoads() const;
    std::map<uint16_t, uint16_t> properties() const;
    // SET_PROPERTY writes in order (id, value).
    std::vector<std::pair<uint16_t, uint16_t>> propertyWrites() const;
    std::vector<uint32_t> frequencyList() const;
    uint8_t powerState() const;  // PUP_STATE
    std::optional<std::pair<uint32_t, uint32_t>> runningService() const;  // sid, cid
    int tunedIndex() const;  // -1 when not tuned
    uint64_t statusReads() const;

private:
    static constexpr size_t kMaxPayload = 32772;

    const Ensemble* tunedEnsembleLocked() const;
    bool acquiredNowLocked() const;
    const Service* findServiceLocked(uint32_t sid) const;
    uint8_t status0Locked() const;
    void executeLocked(const std::vector<uint8_t>& cmd);
    void replyLocked(size_t length);  // a cleared reply of that length, status included
    void refuseLocked();

    void cmdPowerUp(const std::vector<uint8_t>& c);
    void cmdHostLoad(const std::vector<uint8_t>& c);
    void cmdBoot();
    void cmdSetProperty(const std::vector<uint8_t>& c);
    void cmdGetProperty(const std::vector<uint8_t>& c);
    void cmdSetFreqList(const std::vector<uint8_t>& c);
    void cmdTune(const std::vector<uint8_t>& c);
    void cmdDigradStatus(const std::vector<uint8_t>& c);
    void cmdEventStatus(const std::vector<uint8_t>& c);
    void cmdEnsembleInfo();
    void cmdServiceList();
    void cmdComponentInfo(const std::vector<uint8_t>& c);
    void cmdStartService(const std::vector<uint8_t>& c, bool start);
    void cmdServiceData(const std::vector<uint8_t>& c);
    void cmdTime();
    void cmdAudioInfo();

    mutable std::mutex m_;
    // Transaction in progress.
    bool selected_ = false;
    bool reading_ = false;
    bool first_ = true;
    size_t readPos_ = 0;
    uint8_t status_[4] = {0, 0, 0, 0};  // of the read in progress
    std::vector<uint8_t> incoming_;

    std::vector<uint8_t> reply_;   // last reply, status bytes included
    std::optional<size_t> readOffset_;  // READ_OFFSET in force
    bool errCmd_ = false;
    uint8_t pupState_ = 0;
    std::vector<uint8_t> powerUp_;
    bool loaded_ = false;
    std::vector<std::vector<uint8_t>> hostLoads_;
    std::map<uint16_t, uint16_t> properties_;
    std::vector<std::pair<uint16_t, uint16_t>> propertyWrites_;
    std::vector<uint32_t> frequencies_;
    std::vector<Ensemble> ensembles_;
    int tuned_ = -1;
    bool stcInt_ = false;
    unsigned tuneDelay_ = 0;
    unsigned tunePending_ = 0;
    unsigned acquisitionDelay_ = 0;
    unsigned acquisitionPending_ = 0;
    bool tuneDone_ = false;
    uint16_t antcap_ = 0;
    bool faded_ = false;
    bool acqInt_ = false;
    bool listEvent_ = false;
    bool reconfigEvent_ = false;
    bool reconfigWarning_ = false;
    std::optional<std::pair<uint32_t, uint32_t>> running_;
    std::vector<DataBlock> data_;
    BroadcastTime time_;
    bool timeUnavailable_ = false;
    uint32_t berErrors_ = 0, berTotal_ = 0;
    unsigned ctsWithheld_ = 0;
    bool ctsWithheldForever_ = false;
    std::vector<std::vector<uint8_t>> commands_;
    uint64_t statusReads_ = 0;
};

} // namespace dabsim
