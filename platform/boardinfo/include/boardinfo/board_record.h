#pragma once
// The board identification record and its byte form.  On the board the
// record lives in EEPROM; here it is a file.  The byte form is fixed
// little-endian and ends in a SHA-1 of everything before it, so a torn or
// damaged record is recognised instead of read as values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace boardinfo {

constexpr int PORT_COUNT = 4;
// Longest text field; longer texts are cut when stored.
constexpr size_t MAX_TEXT = 1024;

// Switches of an older record layout, kept read-only for the one-time
// migration of the feature switches into the configuration file.
enum teDeprecatedSwitch : unsigned {
    DEP_PCDI = 0,
    DEP_SOUND,
    DEP_DAB,
    DEP_ILLUMINATION,
    DEP_MOBILE,
    DEP_WIFI,
    DEP_SHOW_ALL_FILES,
    DEP_ENERGY_SAVING,
    DEP_PARTIAL_UPDATE,
    DEP_VISUALLY_HANDICAPPED,
    DEP_DELTA_WAVEFORMS,
    DEP_COUNT
};

struct tBoardPort {
    uint64_t displayId = 0;
    int16_t vcom = 0;           // mV
    std::string waveform;
    std::string wtwfWaveform;   // wide-temperature waveform
    uint32_t epdcSerial = 0;    // serial of the port's USB bridge
};

struct tBoardRecord {
    tBoardPort port[PORT_COUNT];
    uint8_t hardwareConfigIndex = 0;
    int32_t baseRevision = 0;
    int32_t heatingType = 0;
    std::string mobileConfigFile;
    std::string testIface;
    std::string customer;
    uint16_t deprecatedSwitches = 0;  // bit n = teDeprecatedSwitch n
    uint32_t deviceSerial = 0;        // the sign's own serial number

    // Commissioning data of the sign's boards.
    uint32_t baseSerial = 0;
    uint32_t powerBackupSerial = 0;
    bool lcdActive = false;
    std::string lcdSpiDevice;
    uint32_t lcdSpiSpeedHz = 350000;
    bool lcdRotate = false;
    int8_t lcdTopOffset = 0;
    // Current sensors A and B: offset in mA, factor in thousandths.
    int16_t currentOffset_mA[2] = {-11, -11};
    uint16_t currentFactor_m[2] = {935, 935};
    uint32_t heatingResistance_mOhm = 0;
    uint8_t mobileSignalTimeout_s = 30;

    bool operator==(const tBoardRecord& o) const;
    bool operator!=(const tBoardRecord& o) const { return !(*this == o); }
};

std::vector<uint8_t> encodeBoardRecord(const tBoardRecord& record);
// False, leaving out untouched, for bytes that are not one whole, intact
// record; why in *reason when given.
bool decodeBoardRecord(const uint8_t* data, size_t length, tBoardRecord& out, std::string* reason = nullptr);

} // namespace boardinfo
