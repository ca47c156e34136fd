#pragma once
// One periodic measurement sample (device event 19), filled by the
// controller and written by the log as one JSON line.  Packed: the record
// travels as 32 bytes.
#include <cstdint>

#pragma pack(push, 1)
struct tstOvraLog {
    int8_t caseTemperature;        // °C, auxiliary controller
    int8_t displayTemperature;     // °C, mean panel temperature
    uint8_t humidity : 7;          // % relative humidity
    uint8_t heating : 1;
    uint16_t current1_mA;
    uint16_t current2_mA;
    uint16_t power1_mW;
    uint16_t power2_mW;
    uint8_t batteryCharge;
    uint16_t batteryChargeCurrent;
    uint16_t batteryDischargeCurrent;
    int16_t dabSnr;                // 255 when none
    int16_t dabRssi;               // 127 when none
    int16_t mobileRssi_dBm;
    uint32_t deviceSerial;
    uint32_t appRam;               // resident set size of the program
    uint8_t ramFree_percent;
    uint8_t cpuLoad_percent;
};
#pragma pack(pop)

static_assert(sizeof(tstOvraLog) == 32, "the measurement sample is a 32-byte record");
