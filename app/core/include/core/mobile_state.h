#pragma once
// What the mobile modem last reported: signal, registration, cell and the
// identities of modem and SIM.  A plain value record; readers get copies.
#include <cstdint>

#include "kt/tString.h"

// Radio access technology of the registration answer (3GPP TS 27.007).
enum tePkMobileRan : int {
    MOBILE_RAN_INVALID = -1,
    MOBILE_RAN_GSM = 0,
    MOBILE_RAN_GSM_COMPACT = 1,
    MOBILE_RAN_UTRAN = 2,
    MOBILE_RAN_GSM_EGPRS = 3,
    MOBILE_RAN_UTRAN_HSDPA = 4,
    MOBILE_RAN_UTRAN_HSUPA = 5,
    MOBILE_RAN_UTRAN_HSDPA_HSUPA = 6,
    MOBILE_RAN_E_UTRAN = 7,
};

struct tMobileState {
    static constexpr int RSSI_INVALID = 99;

    tMobileState() = default;
    tMobileState(const tMobileState&) = default;
    tMobileState& operator=(const tMobileState&) = default;
    virtual ~tMobileState() = default;

    void set(const tMobileState& other) { *this = other; }
    // Stores the signal reading; true when it is a real value and mobile
    // communication is on.
    bool update(int rssiValue, int berValue, bool isEnabled);
    // -115 for 0, 2 x value - 113 below 32, else 99 (no reading).
    int rssi_dbm() const;
    // "marginal", "ok", "good", "excellent" or "unknown".
    const char* condition() const;
    const char* regState_str() const;
    static const char* mode_str(tePkMobileRan ran);
    const char* mode_str() const { return mode_str(ranType); }

    bool enabled = false;
    struct {
        tString number;
        tString imsi;
        tString ccid;
    } sim;
    struct {
        tString manufacturer;
        tString product;
        tString imei;
    } device;
    int rssi = RSSI_INVALID;
    int ber = RSSI_INVALID;
    tePkMobileRan ranType = MOBILE_RAN_INVALID;
    int regState = -1;
    uint64_t lac = 0;
    uint64_t cid = 0;
};
