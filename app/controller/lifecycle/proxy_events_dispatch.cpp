// What the controller thread does for each device event code.  An event
// whose component does not exist (not configured, or not found) is
// consumed without its step.
#include "controller/pk_proxy.h"
#include "server/pk_protocolSlave.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "core/pk_events.h"
#include "core/pk_fileList.h"
#include "core/pk_lang.h"
#include "core/pk_statistics.h"
#include "core/sound_jobs.h"
#include "event_args.h"
#include "aux/pk_auxCntrl.h"
#include "facade.h"
#include "scheduler/pk_scheduler.h"
#include "kt/tProcess.h"
#include "pcdi/pk_customerDeviceInterface.h"
#include "power/pk_powerControl.h"

using ovra::eventArg;
using ovra::eventNumber;

namespace {

// Gives "true" when the first argument's number is non-zero, and "false" when it is zero or falls
// back to the default of 0.
const char* onOff(const tStringList& args) { return eventNumber(args, 0, 0) != 0 ? "true" : "false"; }

} // namespace

// Called by handleDeviceEvents without the queue lock. Events that a handler queues here run on
// later passes, never within this call. Codes that are not listed are logged and dropped.
void pk_proxy::dispatch(tePkEvent code, const tStringList& args) {
    switch (code) {
    case PK_EVENT_RELOAD_WORK_DIRECTORY: onEv_reloadWorkDirectory(); break;
    // Argument 0 is the text to speak and argument 1 is its id.
    case PK_EVENT_SPEAK_TEXT: onEv_speakText(eventArg(args, 0), eventArg(args, 1)); break;
    case PK_EVENT_AUX_FIRMWARE_UPDATE: onEv_auxFirmwareUpdate(eventArg(args, 0)); break;
    case PK_EVENT_SHUTDOWN_SYSTEM: onEv_shutdown(); break;
    case PK_EVENT_FORCE_POWER_NAP: onEv_forcePowerNap(args); break;
    case PK_EVENT_SOFT_EXIT: onEv_softExit(args); break;
    case PK_EVENT_REBOOT: onEv_reboot(args); break;
    case PK_EVENT_RESTART_PROGRAM: onEv_restartProgram(); break;
    case PK_EVENT_DISPLAY_UPDATE_FINISHED: onEv_imgUpdateFinished(args); break;
    case PK_EVENT_WEB_FOOTER_MESSAGE: onEv_addWebFooterMsg(eventArg(args, 0)); break;
    case PK_EVENT_DISPLAY_UPDATE_STARTED: onEv_displayUpdateStarted(eventArg(args, 0)); break;
    case PK_EVENT_RESET_STATISTICS: onEv_resetStatistics(); break;
    case PK_EVENT_ANNOUNCE_SLEEP: onEv_announceSleep(args, false); break;
    case PK_EVENT_GO_TO_SLEEP: onEv_goToSleep(args); break;
    case PK_EVENT_ANNOUNCE_LOW_POWER_SLEEP: onEv_announceSleep(args, true); break;
    case PK_EVENT_REALTIME_TIMEOUT: onEv_realtimeTimeout(args); break;
    case PK_EVENT_SCHEDULES_CHANGED:
        reachVoid(&pk_proxy::scheduler_, [](pk_scheduler& s) { s.scheduleChanged(); });
        break;
    case PK_EVENT_FILE_RECEIVED: onEv_fileReceived(eventArg(args, 0)); break;
    // An empty argument list passes an empty tString to mobile_stop.
    case PK_EVENT_STOP_MOBILE: mobile_stop(args.empty() ? tString() : args[0]); break;
    case PK_EVENT_ENVIRONMENT_LOG_RECORD: onEv_environmentRecord(); break;
    case PK_EVENT_CLEAR_FRAMEBUFFER_CACHE:
        dfi_ovra_log("prxy: clr fbc");
        clearFramebuffer();
        break;
    case PK_EVENT_SHOW_CUSTOMER_IMAGE:
        // The second argument counts as true only when it is exactly 1. For example, 2 or 0 both
        // give false.
        onEv_showImagePcdi(eventArg(args, 0), eventNumber(args, 1, 0) == 1, eventArg(args, 2));
        break;
    case PK_EVENT_SHOW_IMAGE:
        // The size argument is truncated to uint8_t, so 300 becomes 44.
        onEv_showImage(eventArg(args, 0), static_cast<uint8_t>(eventNumber(args, 1, 0)),
                       static_cast<teUpdateSource>(eventNumber(args, 2, UPD_SRC_NONE)));
        break;
    case PK_EVENT_LOG_COLLECTION_STARTED: onEv_logCollectionStarted(eventArg(args, 0)); break;
    case PK_EVENT_LOG_TEXT: dfi_ovra_log("%s", eventArg(args, 0).c_str()); break;
    case PK_EVENT_STAY_ONLINE: {
        // The argument is the reason code the state line shows.
        const int64_t reason = eventNumber(args, 0, 0);
        // The reason is truncated to uint8_t and passed together with the fixed value 120.
        reachVoid(&pk_proxy::powerControl_,
                  [&](pk_powerControl& p) { p.stayOnline(static_cast<uint8_t>(reason), 120); });
        break;
    }
    case PK_EVENT_RESET_PROTOCOL_HANDLER:
        reachVoid(&pk_proxy::protocolSlave_, [](pk_protocolSlave& s) { s.reset(); });
        break;
    case PK_EVENT_CUSTOMER_FALLBACK:
        dfi_ovra_log("delete temp images");
        reachVoid(&pk_proxy::fileList_, [](pk_fileList& f) { f.onPcdiFallback(); });
        break;
    case PK_EVENT_AUX_DEBUG_MODE: auxCntrl_debugMode(eventNumber(args, 0, 0) != 0); break;
    case PK_EVENT_REFRESH_FONT_CACHE: onEv_refreshFontCache(); break;
    case PK_EVENT_CHECK_IMAGE_CHAINS: checkImageChainIntegrity(); break;
    case PK_EVENT_PAUSE_MOBILE:
        dfi_ovra_log("prxy: event: set mobile pause: %s", onOff(args));
        mobile_pause(eventNumber(args, 0, 0) != 0);
        break;
    case PK_EVENT_PAUSE_CUSTOMER_INTERFACE:
        dfi_ovra_log("prxy: event: set pcdi pause: %s", onOff(args));
        pcdi_pause(eventNumber(args, 0, 0) != 0);
        break;
    case PK_EVENT_LIGHT_FLASHING:
        dfi_ovra_log("prxy: event: set light flashing: %s", onOff(args));
        reachVoid(&pk_proxy::auxCntrl_, [&](pk_auxCntrl& a) { a.activateLightFlashing(eventNumber(args, 0, 0) != 0); });
        break;
    case PK_EVENT_RADIO_FIRMWARE_UPDATED: onEv_radioFirmware(true); break;
    case PK_EVENT_RADIO_FIRMWARE_FAILED: onEv_radioFirmware(false); break;
    case PK_EVENT_COLLECT_LOG_FILES: createLogCollection(); break;
    case PK_EVENT_CONSOLE_MESSAGE:
        dfi_ovra_log("prxy: add console msg");
        addConsoleMessageToDisplay(eventArg(args, 0));
        break;
    case PK_EVENT_TIME_VALID:
        dfi_ovra_log("prxy: set time valid");
        reachVoid(&pk_proxy::powerControl_, [](pk_powerControl& p) { p.setTimeValid(); });
        break;
    case PK_EVENT_FIRST_START_AFTER_UPDATE: onEv_firstStartAfterUpdate(); break;
    // This event and the release event below it form a pair: save and prohibit further writes,
    // then allow writing again.
    case PK_EVENT_SAVE_AND_PROHIBIT_SAVING: saveFilesBevoreAppExit(); break;
    case PK_EVENT_RELEASE_SAVING_PROHIBITION: releaseSavingProhibition(); break;
    default: dfi_ovra_log("prxy: invalid event (%u)", static_cast<unsigned>(code)); break;
    }
}

// Example: if vhcmCountdown() returns 25, the image must stay at least 35 seconds.
void pk_proxy::onEv_displayUpdateStarted(const tString& file) {
    // A passenger's image stays at least as long as the mode for visually
    // handicapped users still runs.
    const int minimumSeconds = vhcmCountdown() + 10;
    reachVoid(&pk_proxy::customerInterface_,
              [&](pk_customerDeviceInterface& p) { p.showImageStarted(file, minimumSeconds); });
}

// A missing argument gives 180, as does zero or a negative value. Values above 0xFFFF are clamped,
// so 70000 becomes 65535 and the uint16_t cast never wraps.
void pk_proxy::onEv_forcePowerNap(const tStringList& args) {
    dfi_ovra_log("prxy: force power nap");
    int64_t seconds = eventNumber(args, 0, 180);
    if (seconds <= 0) seconds = 180;
    if (seconds > 0xFFFF) seconds = 0xFFFF;
    reachVoid(&pk_proxy::powerControl_, [&](pk_powerControl& p) { p.setForcedNap(static_cast<uint16_t>(seconds)); });
}

void pk_proxy::onEv_speakText(const tString& text, const tString& id) {
    // reach returns its default of false when sound_ does not exist, so the lambda's true means
    // the job was queued. The log line appears only when there is no sound component.
    const bool queued = reach(&pk_proxy::sound_, false, [&](tSoundJobs& s) {
        s.addTtsJob(text, id);
        return true;
    });
    if (!queued) dfi_ovra_log("prxy: no sound (speak text, id %s)", id.c_str());
}

void pk_proxy::onEv_resetStatistics() {
    // The whole reset is skipped while saving is prohibited, so the counters are never reset in
    // memory without also being saved.
    if (savingProhibited_.load()) return;
    reachVoid(&pk_proxy::statistics_, [](pk_statistics& s) {
        s.resetStatistics();
        s.save();
    });
}

void pk_proxy::onEv_logCollectionStarted(const tString& pid) {
    // A pid that is not numeric is stored as -1.
    const int id = static_cast<int>(pid.toInt64Def(-1));
    logCollectionPid_.store(id);
    dfi_ovra_log("prxy: log collection will be created (pid: %d)", id);
    onEv_addWebFooterMsg(pk_lang::get(450));
}

void pk_proxy::onEv_refreshFontCache() {
    tString release;
    {
        // The release text is copied under environmentLock_, and the lock is released before the
        // external command starts.
        tLockGuard guard(environmentLock_, "");
        release = environment_.kernelRelease;
    }
    // Only kernels whose release text contains "5.2" get the cache refresh. On any other kernel
    // this handler does nothing.
    if (!release.contains("5.2")) return;
    dfi_ovra_log("prxy: refresh font cache");
    kt::commandRunner().start({"fc-cache", "-f", "-v"});
}

void pk_proxy::saveJournal() {
    reachVoid(&pk_proxy::journal_, [](pk_events& e) { e.save(); });
}
