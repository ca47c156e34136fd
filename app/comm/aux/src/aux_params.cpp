/*
 * Holds the tables behind the lookups declared in aux_params.h. The write and read tables give
 * each id its log name and payload size, and the feature table gives the first application version
 * (major.minor) that brings each feature. Every lookup scans its table linearly and answers null
 * or false for anything not listed, so a new parameter or feature needs a row here. parseVersion
 * turns file names and module version texts into the Version that hasFeature compares.
 */
#include "aux/aux_params.h"

#include <cstdlib>

namespace auxctl {

namespace {

// These sizes are what setParam(id, payload) requires; a payload of any other length is refused
// without being sent.
const ParamInfo kWrites[] = {
    {SET_RADIO_ROLE, "radio role", 1},
    {SET_RADIO_CHANNEL_MASK, "radio channel mask", 2},
    {SET_RADIO_PAN_ID, "radio pan id", 2},
    {SET_RADIO_DATA_RATE, "radio data rate", 1},
    {SET_RADIO_SCAN_TIME, "radio scan time", 2},
    {SET_RADIO_SLEEP_TIME, "radio sleep time", 2},
    {SET_RADIO_AUTH_SEQ, "radio auth seq", 4},
    {SET_RADIO_VALID_MASTERS, "radio valid master mac", 32},
    {SET_WAKEUP_TIME, "wakeup time", 4},
    {SET_ILLUMINATION_ON_TIME, "illumination on time", 1},
    {SET_PROXIMITY_RANGE_OFFSET, "proximity range offset", 2},
    {SET_DATE_TIME, "date time", 7},
    {SET_ILLUMINATION_VOLTAGE_RANGE, "illumination voltage range", 4},
    {SET_PROXIMITY_CONFIG, "proximity config", 2},
    {SET_DUSK_TILL_DAWN, "from dusk till dawn", 10},
    {SET_MODE, "mode", 1},  // logged with the name of the mode switched
    {SET_WAKEUP_POWER, "wakeup power", 4},
    {SET_PROXIMITY_RATE, "proximity rate", 3},
    {SET_HEATING, "heating", 1},
    {SET_PROXIMITY_MIN_RANGE, "proximity min range", 2},
    {SET_CONFIG, "config", 12},
    {SET_ILLUMINATION_CONFIG, "illumination config", 8},
    {SET_POWER_CALIBRATION, "power calibration", 8},
    {SET_ILLUMINATION_TIMEOUT, "illumination timeout", 2},
    {SET_CONFIG_TEST, "config_test", 4},
};

// The fast-state row carries the v2 size. task_getFastState picks 12 or 16 bytes from the version
// on its own.
const ParamInfo kReads[] = {
    {GET_INTERFACES, "interfaces", kInterfaceListBytes},
    {GET_CASE_TEMPERATURE, "case temperature", 4},
    {GET_HUMIDITY, "humidity", 1},
    {GET_POWER_1, "batt power level", 8},
    {GET_DATE_TIME, "date time", 7},
    {GET_HOST_RESTARTS, "host restart count", 2},
    {GET_POWER_STATE, "power state", 1},
    {GET_FUSES, "fuses", 4},
    {GET_FAST_STATE, "state v2", kFastStateV2Bytes},  // "state v1", 12 bytes, before 1.19
    {GET_EXT_STATE, "ext state", 17},
    {GET_POWER_2, "batt power level 2", 8},
    {GET_ENERGY, "energy", 8},
    {GET_GYRO, "gyro data", 24},
    {GET_COMPILE_INFO, "compile info", 32},
};

struct FeatureVersion {
    Feature feature;
    uint16_t major;
    uint16_t minor;
};

// Each row is found by its feature, so order does not matter. A feature missing from the table is
// never available.
const FeatureVersion kFeatures[] = {
    {Feature::VoltageHysteresis, 1, 2},
    {Feature::ProximityBaseline, 1, 3},
    {Feature::ProximityRate, 1, 12},
    {Feature::ProximityMinRange, 1, 13},
    {Feature::SecondPowerState, 1, 14},
    {Feature::FastStateV2, 1, 19},
    {Feature::IlluminationConfig, 1, 20},
    {Feature::PowerCalibrationAndEnergy, 1, 22},
    {Feature::TimedIlluminationAndPowerBits, 1, 23},
    {Feature::CompileInfoAndGyro, 1, 26},
};

// Linear scan that returns the first row with the id, or null.
template <size_t N>
const ParamInfo* find(const ParamInfo (&table)[N], uint8_t id) {
    for (const ParamInfo& p : table)
        if (p.id == id) return &p;
    return nullptr;
}

// One dot-separated part: digits up to the next dot or the end, 0 unless
// the whole part is a number that fits.
uint16_t part(const char*& p) {
    const char* start = p;
    while (*p && *p != '.') ++p;
    unsigned long value = 0;
    // A part must have one to five digits and only digits. "70000" has the right length but
    // exceeds 0xFFFF and gives 0; "123456" is too long; "26rc" is not all digits; each of these
    // gives 0.
    bool ok = p > start && p - start <= 5;
    for (const char* c = start; ok && c < p; ++c) {
        if (*c < '0' || *c > '9') ok = false;
        else value = value * 10 + unsigned(*c - '0');
    }
    // Skipping the dot makes the next call start at the next part. At the end of the text p stays
    // on the terminator, so every later part gives 0.
    if (*p == '.') ++p;
    return ok && value <= 0xFFFF ? uint16_t(value) : 0;
}

} // namespace

const ParamInfo* writeParam(uint8_t id) { return find(kWrites, id); }
const ParamInfo* readParam(uint8_t id) { return find(kReads, id); }

// Trace for "luRadio_v1.26.3.hex": the scan stops at the 'v' of "v1", major reads "1", minor reads
// "26", and the patch digits "3" stop at ".hex". The result is 1.26.3.
Version parseVersion(const char* text) {
    Version v;
    if (!text) return v;
    const char* p = text;
    while (*p && *p != 'v') ++p;
    if (!*p) return v;
    ++p;
    v.major = part(p);
    v.minor = part(p);
    // The patch ends where the version does ("1.26.3_beta" is 1.26.3).
    const char* end = p;
    while (*end >= '0' && *end <= '9') ++end;
    unsigned long patch = 0;
    // The loop stops after five digits; a longer run is turned into 0 by the next line.
    for (const char* c = p; c < end && c - p < 5; ++c) patch = patch * 10 + unsigned(*c - '0');
    v.patch = end > p && end - p <= 5 && patch <= 0xFFFF ? uint16_t(patch) : 0;
    return v;
}

// atLeast ignores the patch. For example, 1.19.0 has FastStateV2 (1.19) but not IlluminationConfig
// (1.20).
bool hasFeature(const Version& v, Feature f) {
    for (const FeatureVersion& fv : kFeatures)
        if (fv.feature == f) return v.atLeast(fv.major, fv.minor);
    return false;
}

} // namespace auxctl
