/*
 * Handles the restart form and the power fail form. The restart form is turned into one device
 * event, and an unknown choice does nothing. The power fail form reads the stored fallback config
 * and the frame list, applies the images, enable flags and activation voltage, and stores and
 * saves the result even when part of it was refused.
 */
#include "webconfig/pk_wa_configRestart.h"

#include "core/cfg_structs.h"
#include "core/cfg_values.h"
#include "core/device_events.h"
#include "core/dfi_ovra_log.h"
#include "core/tFrameList.h"

namespace {

constexpr int kMaxPowerNap_s = 999;  // what the three-digit field can hold

} // namespace

void pk_wa_configReboot::handleAction(const char* query) {
    if (!query || !methods_->addDeviceEvent) return;
    const tWebQuery q(query);
    const tString how = q.value("reboot");
    if (how == "app") {
        methods_->addDeviceEvent(PK_EVENT_RESTART_PROGRAM, {});
    } else if (how == "sys") {
        // Only the system reboot carries a reason text.
        methods_->addDeviceEvent(PK_EVENT_REBOOT, {"reboot by web control advised"});
    } else if (how == "soft") {
        methods_->addDeviceEvent(PK_EVENT_SOFT_EXIT, {});
    } else if (how == "powerDown") {
        // A missing field uses 180 s. Values outside 1 ... 999 are refused and no event is sent.
        const int seconds = q.valueIntDef("powerNapTime", 180);
        if (seconds < 1 || seconds > kMaxPowerNap_s) {
            dfi_ovra_log("wCnf: power down time %d s refused", seconds);
            footer("power down time out of range (1 .. 999 s)");
            return;
        }
        // The duration travels as decimal text, for example "180".
        methods_->addDeviceEvent(PK_EVENT_FORCE_POWER_NAP, {tString::fromUInt(static_cast<unsigned>(seconds))});
    }
}

void pk_wa_configPowerFail::handleAction(const char* query) {
    if (!query || !methods_->getFallbackConfig || !methods_->setFallbackConfig || !methods_->getFrameList) return;
    const tWebQuery q(query);
    tFallbackConfig fallback;
    methods_->getFallbackConfig(&fallback);
    tFrameList frames;
    methods_->getFrameList(&frames, true);
    // The frame count from the list read just above bounds the image entries. An unknown image is
    // reported, but processing continues.
    if (!webconfig::takeImages(q, "dua", frames.count(), methods_->listAvailableImages, &fallback.powerFailImages))
        footer("power fail: unknown image ignored");
    if (methods_->set_globalBool)
        methods_->set_globalBool(CFG_BOOL_PWR_SLEEP_ON_LOW_VOLTAGE, q.checkboxChecked("pwrFailSleepLowVoltEna"));
    fallback.powerFailEna = q.checkboxChecked("pwrFailEna");
    // The stored voltage is the default, so a missing field keeps it. An out-of-range value keeps
    // it too and is reported, while the rest is still stored.
    const int voltage = q.valueIntDef("pfAv", static_cast<int>(fallback.activationVoltage));
    if (voltage >= kMinVoltage_mV && voltage <= kMaxVoltage_mV)
        fallback.activationVoltage = static_cast<uint32_t>(voltage);
    else
        footer("power fail: activation voltage out of range");
    methods_->setFallbackConfig(&fallback);
    save("pwr fail cfg");
}
