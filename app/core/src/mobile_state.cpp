/*
 * Keeps the modem's signal readings and maps them to dBm, a condition word, and readable
 * registration and radio access names.
 */
#include "core/mobile_state.h"

// Stores all three values and returns true only for a valid rssi on an enabled modem.
bool tMobileState::update(int rssiValue, int berValue, bool isEnabled) {
    rssi = rssiValue;
    ber = berValue;
    enabled = isEnabled;
    return rssi != RSSI_INVALID && enabled;
}

int tMobileState::rssi_dbm() const {
    if (rssi == 0) return -115;
    // 1 to 31 map to 2 x rssi - 113 dBm, so 16 gives -81; 0 is -115, and anything else is
    // RSSI_INVALID.
    if (rssi > 0 && rssi < 32) return 2 * rssi - 113;
    return RSSI_INVALID;
}

const char* tMobileState::condition() const {
    // Values outside 0 to 31 are "unknown"; the rest split at 10, 15 and 20, so 17 is "good".
    if (rssi < 0 || rssi >= 32) return "unknown";
    if (rssi < 10) return "marginal";
    if (rssi < 15) return "ok";
    if (rssi < 20) return "good";
    return "excellent";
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

const char* tMobileState::mode_str(tePkMobileRan ran) {
    switch (ran) {
    case MOBILE_RAN_INVALID: return "invalid";
    case MOBILE_RAN_GSM: return "GSM";
    case MOBILE_RAN_GSM_COMPACT: return "GSM Compact";
    case MOBILE_RAN_UTRAN: return "UTRAN";
    case MOBILE_RAN_GSM_EGPRS: return "GSM w/EGPRS";
    case MOBILE_RAN_UTRAN_HSDPA: return "UTRAN w/HSDPA";
    case MOBILE_RAN_UTRAN_HSUPA: return "UTRAN w/HSUPA";
    case MOBILE_RAN_UTRAN_HSDPA_HSUPA: return "UTRAN w/HSDPA and HSUPA";
    case MOBILE_RAN_E_UTRAN: return "E-UTRAN";
    }
    // Values not named in the switch end here.
    return "unknown";
}
