// The sign's state as the customer system reads it.

#include "core/dew_point.h"
#include "core/mobile_state.h"
#include "core/system_state.h"
#include "pcdi/pcdi_requests.h"

namespace {

// Each state value is wrapped as {"value": v, "unit": u}; a null unit leaves out "unit".
tJson item(int64_t value, const char* unit) {
    tJson out;
    out.set("value", value);
    if (unit) out.set("unit", unit);
    return out;
}

// Booleans carry no unit.
tJson item(bool value) {
    tJson out;
    out.set("value", value);
    return out;
}

} // namespace

// Every getter is optional. A missing one leaves the default-constructed system state, mobile
// state or hardware config, or 0 for free RAM, in the answer.
void tPcdiRequests::addState(tJson& out, const tPcdiParam& settings) {
    const tstPkGeneralMethods* m = table_;
    tSystemState st;
    tMobileState mobile;
    tHwConfig hw;
    if (m && m->getSystemState) m->getSystemState(&st);
    if (m && m->getMobileState) m->getMobileState(&mobile);
    const bool hwKnown = m && m->getHwCfg && m->getHwCfg(&hw);

    tJson mob;
    mob.set("rssi", item(mobile.rssi_dbm(), "dbm"));
    out.set("mobile", mob);

    tJson s;
    s.set("temp1", item(static_cast<int64_t>(st.panelTemperature[0]), "degree"));
    s.set("temp2", item(static_cast<int64_t>(st.panelTemperature[1]), "degree"));
    s.set("tempCase", item(st.caseTemperature, "degree"));
    s.set("humidity", item(st.humidity_percent, "percent"));
    s.set("dewPoint", item(static_cast<int64_t>(ovra::dewPoint(st.caseTemperature, st.humidity_percent)), "degree"));
    s.set("heating", item(st.heatingStage12On || st.heatingStage34On));
    s.set("energy", item(static_cast<int64_t>(st.energyHeat_kWh / 1000.0 + st.energyOwn_Wh), "kWh"));
    s.set("operatingTime", item(st.operatingMinutes, "minutes"));
    // Keystroke counters are reported by index for keys 0, 7, 9 and 10, for example
    // "key7KeystrokeCount"; index 8 goes out as vhcmActivationCount instead.
    static const unsigned kKeys[] = {0, 7, 9, 10};
    for (unsigned key : kKeys)
        s.set(tString::sprintfmt("key%uKeystrokeCount", key).c_str(), item(st.keystrokes[key], nullptr));
    s.set("vhcmActivationCount", item(st.keystrokes[8], nullptr));
    s.set("sysVoltage", item(st.voltage1_mV, "mV"));
    s.set("freeRam", item(m && m->getFreeRam_percent ? m->getFreeRam_percent() : 0, "%"));
    s.set("cpuLoad", item(st.cpuLoad, "%"));
    s.set("epdcState", calls_.epdcState ? calls_.epdcState() : false);
    s.set("powerFailModeActive", st.emergencyDisplayMode);
    s.set("illuminationActive", st.illuminationActive);
    out.set("state", s);

    // Gyro data needs the setting and a known base revision above 4.
    if (settings.stateContainsGyroData && hwKnown && hw.baseRevision > 4) {
        tJson gyro;
        static const char* const kAxes[] = {"ax", "ay", "az", "gx", "gy", "gz"};
        for (unsigned i = 0; i < tSystemState::kAxes; ++i)
            gyro.set(kAxes[i], static_cast<double>(st.motionPeak[i]));
        out.set("gyro", gyro);
        // m is non-null here because hwKnown needs it. Peaks are reset after each report, so each
        // state answer holds the peaks since the previous one.
        if (m->sysState_resetGyroData) m->sysState_resetGyroData();
    }
}
