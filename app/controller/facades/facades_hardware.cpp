// Facades of the power switches and the memory figures.
#include <sys/sysinfo.h>

#include "controller/system_hooks.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "facade.h"
#include "kt/tProcessState.h"
#include "pk_gpio.h"

// Manual override for the BBB3V switch. Once enableBBB3V has set this flag, get_enableBBB3V
// answers with the stored value instead of the basic configuration.
std::atomic<bool> pk_proxy::s_boManualBBB3VEna{false};
std::atomic<bool> pk_proxy::s_boManualBBB3VEnaValue{false};

namespace {

// sysinfo counts memory in units of mem_unit, so the count is multiplied to get bytes. A failed
// call gives -1, which percentOfRam turns into 0.
int64_t totalRam() {
    struct sysinfo info;
    if (sysinfo(&info) != 0) return -1;
    return int64_t(info.totalram) * info.mem_unit;
}

// Divides by one percent of the total instead of multiplying the bytes by 100, so large byte
// counts cannot overflow. For example, with a total of 1000 MB one percent is 10 MB, and 255 MB
// gives 25. A total under 100 bytes, a -1 total, or negative bytes all give 0. Results above 100
// are clamped to 100.
uint8_t percentOfRam(int64_t bytes, int64_t total) {
    const int64_t onePercent = total / 100;
    if (bytes < 0 || onePercent <= 0) return 0;
    const int64_t percent = bytes / onePercent;
    return uint8_t(percent > 100 ? 100 : percent);
}

} // namespace

// The amplifier lines are judged by what they read back: a line that did
// not follow is a failure, whatever the GPIO object answered.
bool pk_proxy::enableAudioAmplifier(bool on) {
    bool followed = false;
    // The lambda always returns true, so reached is false only when reach answers with its
    // default. In that case followed also stays false, and the failure is logged.
    const bool reached = reach(&pk_proxy::gpio_, false, [&](pk_gpio& g) {
        followed = g.audioAmplifierEna(on) == on;
        return true;
    });
    if (!followed) dfi_ovra_log("prxy: %s audio amp failed", on ? "ena" : "disEna");
    return reached && followed;
}

bool pk_proxy::unmuteAudioAmplifier(bool on) {
    bool followed = false;
    const bool reached = reach(&pk_proxy::gpio_, false, [&](pk_gpio& g) {
        followed = g.audioAmplifierUnmuteEna(on) == on;
        return true;
    });
    if (!followed) dfi_ovra_log("prxy: %s audio amp failed", on ? "unmute" : "mute");
    return reached && followed;
}

bool pk_proxy::enableMobileWake(bool on) {
    bool followed = false;
    const bool reached = reach(&pk_proxy::gpio_, false, [&](pk_gpio& g) {
        followed = g.mobileWakeupEna(on) == on;
        return true;
    });
    if (!followed) dfi_ovra_log("prxy: %s mobile wake failed", on ? "ena" : "disEna");
    return reached && followed;
}

bool pk_proxy::enableBBB3V(bool on) {
    // The value is stored before the flag. A reader that sees the flag set then also sees the new
    // value, because both atomics use the default sequentially consistent order.
    s_boManualBBB3VEnaValue.store(on);
    s_boManualBBB3VEna.store(true);
    return true;
}

bool pk_proxy::get_enableBBB3V() {
    // The override wins. Otherwise the result follows useMobileUart, and it is false when the
    // basic configuration cannot be read.
    if (s_boManualBBB3VEna.load()) return s_boManualBBB3VEnaValue.load();
    tBasicConfig basic;
    return getBasicConfig(&basic) && basic.useMobileUart;
}

void pk_proxy::enaEth0() {
    const bool up = get_globalBool(CFG_BOOL_ETH0_ENA);
    if (up)
        dfi_ovra_log("netW: power up eth0");
    else
        dfi_ovra_log("netW: power down eth0");
    // A failed switch is only logged; callers get no result.
    if (!ovra::systemHooks().setEthernet(up)) dfi_ovra_log("netW: switching eth0 %s failed", up ? "up" : "down");
}

uint8_t pk_proxy::getFreeRam_percent() {
    struct sysinfo info;
    if (sysinfo(&info) != 0) return 0;
    // The free and total counts are both scaled by mem_unit before the percentage is taken. A
    // sysinfo failure answers 0.
    return percentOfRam(int64_t(info.freeram) * info.mem_unit, int64_t(info.totalram) * info.mem_unit);
}

uint8_t pk_proxy::sys_getApplicationRam() {
    // The resident size defaults to -1 when the process state cannot be reached, and percentOfRam
    // maps that to 0.
    const int64_t rss = reach(&pk_proxy::processState_, int64_t(-1), [](tProcessState& s) { return s.rss(); });
    return percentOfRam(rss, totalRam());
}
