#pragma once
// What the commissioning form identifies one sign by: the board record's
// serials, LCD, current sensors, heating and modem values, and the test
// line's echo switch of the configuration.  Copied out of and back into the
// configuration store whole, under the controller's configuration lock.
#include <cstdint>

#include "kt/tString.h"

struct tBoardIdentity {
    uint32_t deviceSerial = 0;
    uint32_t baseSerial = 0;
    uint32_t powerBackupSerial = 0;

    bool lcdActive = false;
    tString lcdSpiDevice;
    uint32_t lcdSpiSpeedHz = 350000;
    bool lcdRotate = false;
    int8_t lcdTopOffset = 0;

    tString mobileConfigFile;
    uint8_t mobileSignalTimeout_s = 30;
    tString testIface;
    bool testEcho = false;

    // Current sensors A and B.
    int16_t currentOffset_mA[2] = {-11, -11};
    uint16_t currentFactor_m[2] = {935, 935};  // thousandths
    uint32_t heatingResistance_mOhm = 0;
};
