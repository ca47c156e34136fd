#pragma once
// What the modem last reported: identity of SIM and device, signal and
// registration.  A value record: the modem control keeps the master copy
// and every reader gets a copy of its own (getMobileState).
#include <cstdint>

#include "kt/tString.h"

// Radio access technology of a +CREG answer (3GPP TS 27.007); -1 invalid.
typedef int tePkMobileRan;

struct tMobileState {
    static constexpr int RSSI_INVALID = 99;

    struct tSim {
        virtual ~tSim() = default;
        tString number;
        tString imsi;
        tString ccid;
    };
    struct tDevice {
        virtual ~tDevice() = default;
        tString manufacturer;
        tString product;
        tString imei;
    };

    tMobileState() = default;
    tMobileState(const tMobileState&) = default;
    tMobileState& operator=(const tMobileState&) = default;
    virtual ~tMobileState() = default;
    void set(const tMobileState& other) { *this = other; }

    // Stores a signal reading; true when it is a usable one.
    bool update(int rssiValue, int berValue, bool enabledNow);
    int rssi_dbm() const;
    const char* condition() const;
    const char* regState_str() const;
    static const char* mode_str(tePkMobileRan ran);
    const char* mode_str() const { return mode_str(ran); }

    bool enabled = false;
    tSim sim;
    tDevice device;
    int rssi = RSSI_INVALID;
    int ber = RSSI_INVALID;
    tePkMobileRan ran = -1;
    int regState = -1;
    uint64_t lac = 0;
    uint64_t cid = 0;
};
