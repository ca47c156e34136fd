/*
 * Holds the modem's signal readings and turns them into dBm, a condition word, and readable
 * registration and radio access names.
 */
#include "core/mobile_state.h"

// Stores all three values and reports whether the signal is usable: a valid rssi on an enabled
// modem.
bool tMobileState::update(int rssiValue, int berValue, bool enabledNow) {
    rssi = rssiValue;
    ber = berValue;
    enabled = enabledNow;
    return rssi != RSSI_INVALID && enabled;
}

int tMobileState::rssi_dbm() const {
    if (rssi == 0) return -115;
    // Raw values 1 to 31 map linearly: 10 gives -93 dBm and 31 gives -51. Values not handled above
    // give RSSI_INVALID.
    if (rssi >= 0 && rssi < 32) return 2 * rssi - 113;
    return RSSI_INVALID;
}

// Thresholds fall at 10, 15, 20 and 32: 12 is "ok", and 32 and above is "unknown".
const char* tMobileState::condition() const {
    if (rssi < 10) return "marginal";
    if (rssi < 15) return "ok";
    if (rssi < 20) return "good";
    if (rssi < 32) return "excellent";
    return "unknown";
}

const char* tMobileState::regState_str() const {
    switch (regState) {
    case -1: return "invalid";
    case 0: return "not registered";
    case 1: return "registered (home)";
    case 2: return "not registered (searching)";
    case 3: return "registration denied";
    case 5: return "registered (roaming)";
    default: return "unknown";
    }
}

const char* tMobileState::mode_str(tePkMobileRan mode) {
    switch (mode) {
    case -1: return "invalid";
    case 0: return "GSM";
    case 1: return "GSM Compact";
    case 2: return "UTRAN";
    case 3: return "GSM w/EGPRS";
    case 4: return "UTRAN w/HSDPA";
    case 5: return "UTRAN w/HSUPA";
    case 6: return "UTRAN w/HSDPA and HSUPA";
    case 7: return "E-UTRAN";
    default: return "unknown";
    }
}
