// The measurement record of device event 19: one compact JSON line per
// sample in the "log_" files.
#include "core/pk_log.h"

#include "json/tJson.h"
#include "kt/tFile.h"
#include "kt/tTime.h"

// Builds one compact JSON object from the sample and a system state. The state fields are filled
// only when methods_ provides getSystemState.
tString pk_log::measurementJson(const tstOvraLog& sample) {
    tSystemState state;
    if (methods_ && methods_->getSystemState) methods_->getSystemState(&state);

    tJson j;
    j.set("dT", tTime::now().format("%Y-%m-%d %H:%M:%S"));
    j.set("dId", "D" + tString::fromUInt(sample.deviceSerial));
    j.set("tC", int(sample.caseTemperature));
    // Keeps humidity in 0 to 100 by remainder: 105 is written as 4.
    j.set("hC", int(sample.humidity % 101));
    j.set("tD", int(sample.displayTemperature));
    static const char* const panelKeys[4] = {"tD1", "tD2", "tD3", "tD4"};
    // The four panel temperatures come from the state, not the sample.
    for (int i = 0; i < 4; ++i) j.set(panelKeys[i], static_cast<int64_t>(state.panelTemperature[i]));
    j.set("h", sample.heating != 0);
    j.set("image", currentImage_ ? currentImage_() : tString());
    j.set("dC", int(sample.current1_mA));
    j.set("dP", int(sample.power1_mW));
    j.set("dC2", int(sample.current2_mA));
    j.set("dP2", int(sample.power2_mW));
    j.set("bCh", int(sample.batteryCharge));
    j.set("bChCur", int(sample.batteryChargeCurrent));
    j.set("bDcCur", int(sample.batteryDischargeCurrent));
    // Scaled and truncated to whole numbers: 0.5 Wh becomes 500000, and 2.5 kWh becomes 2500.
    j.set("eE", static_cast<int64_t>(state.energyOwn_Wh * 1000000.0));
    j.set("eH", static_cast<int64_t>(state.energyHeat_kWh * 1000.0));
    j.set("sV", static_cast<int64_t>(state.voltage1_mV));
    j.set("dRs", int(sample.dabRssi));
    j.set("dSn", int(sample.dabSnr));
    j.set("mR", int(sample.mobileRssi_dBm));
    j.set("RamA", static_cast<int64_t>(sample.appRam));
    j.set("RamF", int(sample.ramFree_percent));
    j.set("lC", int(sample.cpuLoad_percent));
    j.set("lum", static_cast<int64_t>(state.ambientLight));
    j.set("tiS", state.upTimeSystem_s);
    j.set("tiA", static_cast<int64_t>(state.upTimeKt_s));
    return j.getJson(false);
}

// A null sample writes nothing. Only the configuration is copied under fileLock_; choosing the
// file, which may rotate or delete one, and appending both happen outside it.
void pk_log::logEvent(const tstOvraLog* sample) {
    if (!sample) return;
    // Lines end in CR LF.
    const tString line = measurementJson(*sample) + "\r\n";
    tLogConfig config;
    {
        tLockGuard guard(fileLock_, "logEvent");
        config = config_;
    }
    // currentMeasurementFile_ carries the chosen path to the next call, so rotation continues from
    // it.
    currentMeasurementFile_ =
        files_.getLogFile(tLogFiles::MEASUREMENT, currentMeasurementFile_, config.fileSize, config.fileCount);
    tFile file(tFile::APPEND, currentMeasurementFile_.c_str());
    file.add(line);
}
