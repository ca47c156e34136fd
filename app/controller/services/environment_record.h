#pragma once
// The periodic environment record (device event 19): the measurements of
// the moment packed into the 32-byte sample the log keeps.
#include <cstdint>

#include "core/log_sample.h"

namespace ovra {

struct tEnvironmentInputs {
    int caseTemperature = 120;  // °C; 120 = none
    int displayTemperature = 0;  // °C, mean of the panels; 0 without refresh engine
    bool heating = false;
    unsigned humidity = 200;  // %; 200 = none
    uint32_t voltage1_mV = 0;
    uint32_t current1_mA = 0;
    uint32_t voltage2_mV = 0;
    uint32_t current2_mA = 0;
    int16_t dabSnr = 255;  // invalid marker without receiver
    int16_t dabRssi = 127;
    int16_t mobileRssi_dBm = -1;
    uint32_t deviceSerial = 0;
    uint32_t appRam = 0;
    uint8_t ramFree_percent = 0;
    uint8_t cpuLoad_percent = 0;
};

// Every field cut to its width as the record holds it; reserved bytes 0.
tstOvraLog environmentRecord(const tEnvironmentInputs& in);

} // namespace ovra
