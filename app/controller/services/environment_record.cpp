/*
 * Packs a tEnvironmentInputs into a zeroed tstOvraLog: each value is masked or cast to its field's
 * width, and the two powers come from voltage times current.
 */
#include "environment_record.h"

#include <cstring>

namespace ovra {

tstOvraLog environmentRecord(const tEnvironmentInputs& in) {
    tstOvraLog r;
    std::memset(&r, 0, sizeof r);
    r.caseTemperature = static_cast<int8_t>(in.caseTemperature & 0xff);
    r.displayTemperature = static_cast<int8_t>(in.displayTemperature & 0xff);
    r.humidity = static_cast<uint8_t>(in.humidity & 0x7f);
    r.heating = in.heating ? 1 : 0;
    r.current1_mA = static_cast<uint16_t>(in.current1_mA);
    r.current2_mA = static_cast<uint16_t>(in.current2_mA);
    // The 64-bit product is divided by 1000 and then cut to 16 bits, e.g. 12 000 mV × 500 mA gives
    // 6000 mW.
    r.power1_mW = static_cast<uint16_t>(uint64_t(in.voltage1_mV) * in.current1_mA / 1000u);
    r.power2_mW = static_cast<uint16_t>(uint64_t(in.voltage2_mV) * in.current2_mA / 1000u);
    r.dabSnr = in.dabSnr;
    r.dabRssi = in.dabRssi;
    r.mobileRssi_dBm = in.mobileRssi_dBm;
    r.deviceSerial = in.deviceSerial;
    r.appRam = in.appRam;
    r.ramFree_percent = in.ramFree_percent;
    r.cpuLoad_percent = in.cpuLoad_percent;
    return r;
}

} // namespace ovra
