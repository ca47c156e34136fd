// Facades of the controller's own records, the hardware description and
// the process figures.
#include "core/dfi_ovra_log.h"
#include "core/tDeviceHardwareConfig.h"
#include "dab/pk_dab.h"
#include "facade.h"
#include "kt/tProcessState.h"
#include "tImagePng.h"
#include "tSimpleSvg.h"
#include "pk_gpio.h"
#include "pk_networkState.h"

// True only when a controller exists and its test type is anything but PK_TEST_NONE.
bool pk_proxy::test_deviceIsInTestMode() {
    pk_proxy* proxy = pProxy_save.load();
    return proxy && proxy->testType_ != PK_TEST_NONE;
}

// A null out gives false before the table is reached. index is passed through unchecked, and the
// table's get decides the answer.
bool pk_proxy::usb_getDevice(uint32_t index, tUsbDevice* out) {
    if (!out) return false;
    return reach(&pk_proxy::hardware_, false, [&](tDeviceHardwareConfig& h) { return h.get(index, *out); });
}

bool pk_proxy::usb_getKnownDevice(uint32_t index, tUsbDevice* out) {
    if (!out) return false;
    return reach(&pk_proxy::hardware_, false, [&](tDeviceHardwareConfig& h) { return h.getKnownDevice(index, *out); });
}

void pk_proxy::proc_refreshProcessState() {
    reachVoid(&pk_proxy::processState_, [](tProcessState& s) { s.refresh(); });
}

bool pk_proxy::proc_getThreadState(uint32_t index, tThreadStat* out) {
    if (!out) return false;
    return reach(&pk_proxy::processState_, false, [&](tProcessState& s) { return s.getThreadState(index, *out); });
}

// The resident set size as reported. Zero or a negative value answers 0, and a larger one is
// truncated to 32 bits.
uint32_t pk_proxy::getApplicationRam() {
    return reach(&pk_proxy::processState_, uint32_t(0), [](tProcessState& s) {
        const int64_t rss = s.rss();
        return rss > 0 ? static_cast<uint32_t>(rss) : uint32_t(0);
    });
}

// Copies the whole environment under environmentLock_, the lock setSysEnv writes under, so a
// reader never sees a half-written record. False without a controller or with a null out.
bool pk_proxy::getSysEnv(tEnvironment* out) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy || !out) return false;
    tLockGuard guard(proxy->environmentLock_, "");
    *out = proxy->environment_;
    return true;
}

// system_getDeviceName reads kernelRelease from here when asked to.
bool pk_proxy::setSysEnv(tEnvironment* in) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy || !in) return false;
    tLockGuard guard(proxy->environmentLock_, "");
    proxy->environment_ = *in;
    return true;
}

// Only journals the event; the flag picks the word.
void pk_proxy::audio_play(bool started) { dfi_ovra_log("prxy: play audio %s", started ? "start" : "finished"); }

// The board keeps its lines through a restart without being told.
void pk_proxy::gpioHold(bool) {}

// An empty name is refused before the network state is reached. getInterface's answer is taken as
// a bool.
bool pk_proxy::networkInterfacePresent(const tString& name) {
    if (name.empty()) return false;
    return reach(&pk_proxy::networkState_, false, [&](pk_networkState& n) { return n.getInterface(name); });
}

// out is not checked here; it goes straight to getInterfaceByIndex.
bool pk_proxy::getNetworkInterface(uint32_t index, tNetworkInterface* out) {
    return reach(&pk_proxy::networkState_, false,
                 [&](pk_networkState& n) { return n.getInterfaceByIndex(index, out); });
}

// Answers true once the lambda runs. Whether the line followed shows only in the journal, where
// the returned level is compared with on.
bool pk_proxy::enableUsbHub(bool on) {
    return reach(&pk_proxy::gpio_, false, [&](pk_gpio& g) {
        const bool level = g.usbHubEna(on);
        dfi_ovra_log("prxy: %s usb hub %s", on ? "ena" : "disEna", level == on ? "successful" : "failed");
        return true;
    });
}

bool pk_proxy::get_enableUsbHub() {
    return reach(&pk_proxy::gpio_, false, [](pk_gpio& g) { return g.get_usbHubEna(); });
}

bool pk_proxy::get_enableAudioAmplifier() {
    return reach(&pk_proxy::gpio_, false, [](pk_gpio& g) { return g.get_audioAmplifierEna(); });
}

bool pk_proxy::get_unmuteAudioAmplifier() {
    return reach(&pk_proxy::gpio_, false, [](pk_gpio& g) { return g.get_audioAmplifierUnmuteEna(); });
}

bool pk_proxy::get_mobileWake() {
    return reach(&pk_proxy::gpio_, false, [](pk_gpio& g) { return g.get_mobileWakeupEna(); });
}

bool pk_proxy::get_enableMobileDevice() {
    return reach(&pk_proxy::gpio_, false, [](pk_gpio& g) { return g.get_miniPciExpressEnable(); });
}

void pk_proxy::refreshTracing() {
    // Both image libraries send their trace text to trace_svg, each at its own level from the
    // global settings.
    svg_registerLogCallback(get_globalInt(CFG_INT_SVG_TRACE_LEVEL), &pk_proxy::trace_svg);
    png_registerLogCallback(get_globalInt(CFG_INT_PNG_TRACE_LEVEL), &pk_proxy::trace_svg);
    // The DAB level is read before the DAB object is reached.
    const int dabLevel = get_globalInt(CFG_INT_DAB_TRACE_LEVEL);
    reachVoid(&pk_proxy::dab_, [&](pk_dab& d) { d.setLogLevel(dabLevel); });
}

void pk_proxy::trace_svg(const char* text) {
    if (text) dfi_ovra_log("%s", text);
}

// Only TX and RX index trafficTimeout_; any other direction, like 2 in the test, is ignored. Each
// call rearms that direction's 90 s timeout.
void pk_proxy::notifyTraffic(teTrafficDirection direction) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy || (direction != TRAFFIC_TX && direction != TRAFFIC_RX)) return;
    tLockGuard guard(proxy->trafficLock_, "");
    proxy->trafficTimeout_[direction].setTimeout(90);
}

// True if any direction was never notified or has run out, so traffic counts as quiet until both
// have been seen. In the test, TX and RX are seen at 0 s and RX again at 89 s; at 90 s TX has run
// out, so the answer is true. False without a controller.
bool pk_proxy::trafficTimeoutOccured() {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return false;
    tLockGuard guard(proxy->trafficLock_, "");
    for (const tTimeout& timeout : proxy->trafficTimeout_)
        if (!timeout.initialized() || timeout.timeoutOccured()) return true;
    return false;
}
