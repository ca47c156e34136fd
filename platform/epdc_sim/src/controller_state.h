#pragma once
// Inner state of the simulated controller, shared by its source files.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "epdc_sim.h"

namespace epdcsim {

// CRC-32/MPEG-2 (polynomial 0x04C11DB7, unreflected): what the controller
// computes over the bytes of an image transfer.
struct Crc32Table {
    uint32_t v[256];
    Crc32Table() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 24;
            for (int b = 0; b < 8; ++b) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
            v[i] = c;
        }
    }
};
inline const uint32_t* crc32Table() {
    static const Crc32Table table;
    return table.v;
}
inline uint32_t crc32Step(uint32_t crc, uint8_t byte) { return (crc << 8) ^ crc32Table()[(crc >> 24) ^ byte]; }

struct Controller::State {
    Faults faults;
    bool powered = true;
    bool resetAsserted = false;
    bool selected = false;
    bool hdc = true;

    // Word assembly and read-back.
    bool haveHigh = false;
    uint8_t high = 0;
    bool outActive = false;
    uint16_t outWord = 0;
    std::deque<uint16_t> readQueue;

    // Command parsing.
    int cmd = -1;
    std::vector<uint16_t> params;
    bool streaming = false;
    bool codeLoading = false;
    uint16_t clearInitValue = 0;
    bool clearInitParamDue = false;

    std::map<uint16_t, uint16_t> regs;
    unsigned busyPolls = 0;
    unsigned updatePolls = 0;
    bool waitFrameEnd = false;
    bool clocks = false;
    int powerState = 0;
    std::vector<uint8_t> code;
    bool codeAccepted = false;

    enum Pwr { PwrOff, PwrTurningOn, PwrOn, PwrTurningOff, PwrFailed } pwr = PwrOff;
    unsigned pwrPolls = 0;
    uint16_t bypass = 0;
    uint16_t hostMemConf = 0;
    uint32_t crc = 0xFFFFFFFFu;

    bool burst = false;
    uint32_t burstAddress = 0;
    uint32_t burstWords = 0;
    std::vector<uint8_t> burstData;
    std::map<uint32_t, std::vector<uint8_t>> memory;
    bool wfValid = false;
    uint16_t wfErrors = 0;

    bool loading = false;
    unsigned loadBpp = 4;
    unsigned ax = 0, ay = 0, aw = 0, ah = 0;
    unsigned loadCol = 0, loadRow = 0;  // next pixel of the load area
    std::vector<uint8_t> image;
    std::vector<uint8_t> panel;
    std::vector<UpdateRecord> updates;
    unsigned rejected = 0;

    uint16_t tempConf = 0;
    uint16_t manualTemp = 0;
    unsigned resets = 0;
    std::vector<std::string> violations;
    unsigned violationsDropped = 0;  // beyond the kept texts
    bool strayReported = false;
    unsigned selectionWords = 0;     // words received since the last select      // once per command: a stream of stray words is one fault
    bool tracing = false;
    std::vector<WireEvent> trace;

    std::map<uint8_t, std::shared_ptr<I2cDevice>> i2c;
    std::shared_ptr<I2cDevice> i2cCurrent;
    uint16_t i2cWrite = 0, i2cRead = 0, i2cStatus = 0;
    unsigned i2cBusy = 0;

    std::vector<uint8_t> flash;
    bool flashCs = false;
    int flashPhase = 0;
    uint32_t flashAddress = 0;
    uint8_t spiRx = 0;
    unsigned spiBusy = 0;
    uint16_t spiCtrl = 0;
};

} // namespace epdcsim
