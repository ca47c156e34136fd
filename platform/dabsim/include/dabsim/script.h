#pragma once
// What the simulated DAB receiver is told to receive: ensembles on
// frequencies, their services and components, data blocks for the started
// service, the broadcast time.  Texts are the chip's 16-character labels
// (shorter ones are padded with blanks, longer ones cut).
#include <cstdint>
#include <string>
#include <vector>

namespace dabsim {

struct UserApplication {
    uint16_t type = 0;           // e.g. 0x44A Journaline, 0x002 MOT slideshow
    std::vector<uint8_t> data;   // at most 31 bytes go over the wire
};

struct Component {
    uint16_t cid = 0;
    uint8_t flags = 0;           // third byte of the entry in the service list
    uint8_t globalId = 0;
    uint8_t language = 0;
    uint8_t charset = 0;
    std::string label;           // all-zero label when empty
    uint16_t abbreviationMask = 0;
    std::vector<UserApplication> userApplications;
    // Overrides the entry count the component information announces (-1:
    // the real number), for replies that promise more than they carry.
    int announcedUserApplications = -1;
};

struct Service {
    uint32_t sid = 0;
    uint8_t pty = 0;             // programme type, 5 bits
    std::string label;
    std::vector<Component> components;  // at most 15 are listed
    uint16_t audioBitRate = 0;   // kbit/s, answered while the service runs
    uint16_t audioSampleRate = 0;
    uint8_t audioMode = 0;
};

struct Ensemble {
    uint32_t frequencyKHz = 0;
    uint16_t eid = 0;
    std::string label;
    std::vector<Service> services;
    uint16_t listVersion = 1;
    // False: acquired, but the service list is never announced.
    bool announcesList = true;
    int8_t rssi = 40;            // dBuV
    uint8_t snr = 20;
    uint8_t ficQuality = 100;
    uint8_t cnr = 25;
    uint16_t fibErrors = 0;
    int8_t fftOffset = 0;
    uint16_t cuLevel = 300;
    int16_t highResolutionRssi = 4000;
    // TEST_GET_RSSI against the antenna capacitance of the tune, as a board
    // antenna behaves: highResolutionRssi at antcapPeak, falling by
    // rssiPerAntcapStep for every step of capacitance away from it.  0: the
    // same value at every capacitance.
    uint16_t antcapPeak = 0;
    int16_t rssiPerAntcapStep = 10;
    // Service list bytes as sent (from the version field on); when empty they
    // are built from services.  Lets a test send lists of any size.
    std::vector<uint8_t> rawServiceList;
};

// One block of digital service data, as GET_DIGITAL_SERVICE_DATA delivers it.
struct DataBlock {
    uint8_t dataSource = 1;      // 0 non-audio channel, 1 data service, 2 PAD, 3 audio
    uint8_t dscty = 60;          // data service component type (60 MOT)
    uint8_t serviceState = 0;
    bool overflow = false;
    bool packet = false;
    uint32_t sid = 0;            // 0: the running service's
    uint32_t cid = 0;            // 0: the running component's
    uint16_t uaType = 0;
    uint16_t segment = 0;
    uint16_t segments = 0;
    std::vector<uint8_t> payload;  // at most 32772 bytes
};

struct BroadcastTime {
    uint16_t year = 2026;
    uint8_t month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// The service list bytes (version, count, entries) the chip sends for the
// ensemble when no raw list is given.
std::vector<uint8_t> serviceListBytes(const Ensemble& ensemble);

} // namespace dabsim
