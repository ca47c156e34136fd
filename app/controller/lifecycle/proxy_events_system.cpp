// The device events that end the program or the system: shutdown, soft
// exit, reboot and restart, and the journal entries around firmware.
#include "controller/pk_proxy.h"
#include "controller/system_hooks.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "exit_postponement.h"
#include "facade.h"
#include "refresh/pk_platform.h"

void pk_proxy::onEv_shutdown() {
    dfi_ovra_log("prxy: shutdown system now");
    // Without a refresh engine there is no controller to switch off.
    const bool deactivated = reach(&pk_proxy::platform_, true, [](pk_platform& p) { return p.deactivateEpdc(); });
    dfi_ovra_log(deactivated ? "prxy: deactivated epdc" : "prxy: deactivating epdc failed");
    switchHeatingOff();
    switchModemSupply(false);
    switchHeatingOff();
    saveFilesBevoreAppExit();
    // The board identification is written by this very thread between
    // events, so waiting here for that would wait for ever: a pending save
    // is done now, before the power goes.
    if (bidSaveRequests_.load() != 0) {
        dfi_ovra_log("prxy: shutdown system now, wait for bid saving finished");
        doBidSave();
        dfi_ovra_log("prxy: shutdown system now, bid saving finished");
    }
    shutdownRequested_.store(true);
    softOff_.store(true);
}

void pk_proxy::onEv_softExit(const tStringList& args) {
    dfi_ovra_log("prxy: test if shutdown application soft is possible");
    if (!updatesFinished()) {
        if (ovra::postponeExit(exitPostponements_)) {
            dfi_ovra_log("prxy: shutdown requested, update in progress, exit later");
            addDeviceEventDelayed(PK_EVENT_SOFT_EXIT, args, 5);
            return;
        }
        dfi_ovra_log("prxy: shutdown requested, update in progress (too long), exit anyway");
    } else {
        dfi_ovra_log("prxy: shutdown application soft");
    }
    saveFilesBevoreAppExit();
    switchHeatingOff();
    dfi_ovra_log("prxy: begin soft off");
    softOff_.store(true);
}

void pk_proxy::onEv_reboot(const tStringList& subEvents) {
    dfi_ovra_log("prxy: beginn reboot");
    tStringList sub = subEvents;
    events_addEvent_("system reboot", 1, 1, &sub, tString());
    saveFilesBevoreAppExit();
    tTime::sleep(500);
    syncFileSystem();
    tTime::sleep(5000);
    dfi_ovra_log("prxy: finally reboot");
    tTime::sleep(750);
    ovra::systemHooks().reboot();
}

void pk_proxy::onEv_restartProgram() {
    dfi_ovra_log("prxy: restart application (hard)");
    events_addEvent_("application restart (hard)", 1, 2, nullptr, tString());
    saveFilesBevoreAppExit();
    ovra::systemHooks().restartOwnProcess();
}

void pk_proxy::onEv_radioFirmware(bool succeeded) {
    if (succeeded) {
        addDeviceEvent(PK_EVENT_WEB_FOOTER_MESSAGE, tStringList{"luRadio firmware update successful"});
        events_addEvent_("luRadio firmware update successful", 1, 2, nullptr, tString());
        events_addEvent_("reboot after avr update", 1, 2, nullptr, tString());
        addDeviceEventDelayed(PK_EVENT_REBOOT, tStringList{"avr update o.k."}, 10);
    } else {
        addDeviceEvent(PK_EVENT_WEB_FOOTER_MESSAGE, tStringList{"luRadio firmware update failed"});
        events_addEvent_("luRadio firmware update failed", 1, 0, nullptr, tString());
    }
}

void pk_proxy::onEv_firstStartAfterUpdate() {
    dfi_ovra_log("prxy: first start after firmware update");
    tStringList sub{"2.39.0.1933 - REL 94 (Mar 20 2024 - 08:50:29)"};
    events_addEvent_("new firmware installed", 1, 2, &sub, tString());
    // A new system image brings its own /etc/asound.conf.
    const unsigned index = reach(&pk_proxy::config_, 0u, [](pk_config& c) { return unsigned(c.tts_getSelectedSndHwIdx()); });
    tts_setHwByIndex(index, nullptr);
}
