#pragma once
// The radio module's parameters: the ids the program writes and reads,
// their names in the log and their payload sizes, and the application
// versions that bring each feature.
#include <cstddef>
#include <cstdint>

namespace auxctl {

enum SetId_e : uint8_t {
    SET_RADIO_ROLE = 0,
    SET_RADIO_CHANNEL_MASK = 1,
    SET_RADIO_PAN_ID = 2,
    SET_RADIO_DATA_RATE = 3,
    SET_RADIO_SCAN_TIME = 4,
    SET_RADIO_SLEEP_TIME = 5,
    SET_RADIO_AUTH_SEQ = 6,
    SET_RADIO_VALID_MASTERS = 7,
    SET_WAKEUP_TIME = 9,
    SET_ILLUMINATION_ON_TIME = 10,
    SET_PROXIMITY_RANGE_OFFSET = 11,
    SET_DATE_TIME = 12,
    SET_ILLUMINATION_VOLTAGE_RANGE = 13,
    SET_PROXIMITY_CONFIG = 14,
    SET_DUSK_TILL_DAWN = 15,
    SET_MODE = 16,
    SET_WAKEUP_POWER = 17,
    SET_PROXIMITY_RATE = 18,
    SET_HEATING = 19,
    SET_PROXIMITY_MIN_RANGE = 20,
    SET_CONFIG = 21,
    SET_ILLUMINATION_CONFIG = 23,
    SET_POWER_CALIBRATION = 24,
    SET_ILLUMINATION_TIMEOUT = 25,
    SET_CONFIG_TEST = 26,
};

enum GetId_e : uint8_t {
    GET_INTERFACES = 9,
    GET_CASE_TEMPERATURE = 12,
    GET_HUMIDITY = 13,
    GET_POWER_1 = 15,
    GET_DATE_TIME = 16,
    GET_HOST_RESTARTS = 17,
    GET_POWER_STATE = 18,
    GET_FUSES = 19,
    GET_FAST_STATE = 20,
    GET_EXT_STATE = 21,
    GET_POWER_2 = 22,
    GET_ENERGY = 23,
    GET_GYRO = 24,
    GET_COMPILE_INFO = 25,
};

struct ParamInfo {
    uint8_t id;
    const char* name;
    uint16_t size;
};

// The table entry of an id; null for an id the module does not have.
const ParamInfo* writeParam(uint8_t id);
const ParamInfo* readParam(uint8_t id);

// Write 16's values and names.
enum ModeValue : uint8_t { MODE_OFF = 0, MODE_SWELLING = 1, MODE_DEBUG = 2 };

constexpr size_t kInterfaceListBytes = 256;
constexpr size_t kFastStateV1Bytes = 12;
constexpr size_t kFastStateV2Bytes = 16;

struct Version {
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t patch = 0;
    bool atLeast(uint16_t ma, uint16_t mi) const { return major > ma || (major == ma && minor >= mi); }
    bool isZero() const { return major == 0 && minor == 0 && patch == 0; }
    bool operator==(const Version& o) const { return major == o.major && minor == o.minor && patch == o.patch; }
};

// From the first 'v' of the text: numbers separated by dots; a part that
// does not convert gives 0 (0.0.0 without a 'v').
Version parseVersion(const char* text);

// What each application version brings.
enum class Feature {
    VoltageHysteresis,
    ProximityBaseline,
    ProximityRate,
    ProximityMinRange,
    SecondPowerState,
    FastStateV2,
    IlluminationConfig,
    PowerCalibrationAndEnergy,
    TimedIlluminationAndPowerBits,
    CompileInfoAndGyro,
};
bool hasFeature(const Version& v, Feature f);

} // namespace auxctl
