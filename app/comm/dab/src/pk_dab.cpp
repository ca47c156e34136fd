/*
 * Drives the DAB+ receiver through a state machine run on the wrapper's thread. Each pass empties
 * the transport-id list on a new day, applies a scan or restart request from another thread, and
 * advances the current state one step. Most states arm a timeout on entry; when it runs out, the
 * state retries, rescans or falls back to UNINITALIZED, which reopens the port on the next pass.
 * The receiver's callbacks are static functions that reach the wrapper through pThis, and MOT
 * files pass a per-day duplicate filter under idsLock_.
 */
#include "dab/pk_dab.h"

#include <algorithm>

#include "core/tParam.h"
#include "dab/tDAB.h"
#include "kt/tCriticalSection.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"
#include "kt/tTime.h"

namespace {

constexpr int kEnabledPass_ms = 100;
constexpr int kDisabledPass_ms = 2000;
constexpr int kStopWait_ms = 6000;
constexpr unsigned kOpenPortTimeout_s = 3;
constexpr unsigned kFirmwareTimeout_s = 10;
constexpr unsigned kScanTimeout_s = 300;
constexpr unsigned kStartServiceTimeout_s = 60;
constexpr unsigned kFirstIdle_s = 60;
constexpr unsigned kIdle_s = 300;
// Failed service starts since the last scan before the band is scanned again.
constexpr unsigned kMaxServiceAttempts = 10;
constexpr uint16_t kJournalDab = 3;

tString idText(unsigned sid, unsigned cid) { return tString::fromUInt(sid) + ", " + tString::fromUInt(cid); }

int today() { return tTime::now().day(); }

} // namespace

std::atomic<pk_dab*> pk_dab::pThis{nullptr};
std::atomic<bool> pk_dab::firstIdle{true};

pk_dab::pk_dab(const tString& workDir, const tCallbacks& callbacks, tstPkGeneralMethods* methods,
               const tDataFeed& feed)
    : tThread(false, "dab"), callbacks_(callbacks), dabDir_(tString(workDir.completePath() + "dab").completePath()),
      day_(today()), methods_(methods) {
    // The receiver logs from its first moment on.
    pThis.store(this);
    // Broken MOT data is only noted by the receiver's log.
    receiver_ = std::make_unique<tDAB>(serviceListFile(), &pk_dab::logLibDab, &pk_dab::motDataNotification, nullptr,
                                       &pk_dab::journalineNotification);
    receiver_->logMax();
    receiver_->setDataFeed("127.0.0.1", feed.port, feed.directory);
}

pk_dab::~pk_dab() {
    // The thread is stopped first so that no pass calls into the receiver while it is closed and
    // deleted. pThis is cleared last, so later callbacks find no wrapper and do nothing.
    stopAndWaitForExit(kStopWait_ms);
    receiver_->closePort();
    receiver_.reset();
    pThis.store(nullptr);
}

tString pk_dab::stateName(int state) {
    static const char* const names[] = {"UNINITALIZED", "OPEN_PORT", "LOAD_FIRMWARE", "SCAN",
                                        "START_SERVICE", "SET_TIME", "IDLE", "LOAD_SERVICELIST"};
    if (state < 0 || state > LOAD_SERVICELIST) return "invalid";
    return names[state];
}

void pk_dab::scan() {
    // A request made outside IDLE is dropped, not kept for later.
    if (state_.load() == IDLE) request_.store(SCAN);
}

bool pk_dab::selectStoredService() {
    // Unlike scan, this request is taken in any state; the next enabled pass enters START_SERVICE.
    request_.store(START_SERVICE);
    return true;
}

bool pk_dab::serviceList(tDabServiceList* list) { return receiver_->getServiceList(list); }

bool pk_dab::dab_getMetrics(dab_metrics_digital* out) {
    if (!out) return false;
    const dab_metrics_digital m = receiver_->metrics();
    out->flags = m.flags;
    out->valid = m.valid;
    out->rssi = m.rssi;
    out->snr = m.snr;
    out->ficQuality = m.ficQuality;
    out->cnr = m.cnr;
    out->fibErrorCount = m.fibErrorCount;
    out->frequency = m.frequency;
    out->frequencyIndex = m.frequencyIndex;
    out->fftOffset = m.fftOffset;
    out->antcap = m.antcap;
    out->cuLevel = m.cuLevel;
    return true;
}

void pk_dab::onSystemTimeChanged() {
    std::lock_guard<std::mutex> guard(idsLock_);
    // Only the remembered day moves to the new date and the list is kept, so a clock change alone
    // does not let the same ids through again.
    day_ = today();
}

void pk_dab::setLogLevel(int level) { receiver_->setLogLevel(level); }

int pk_dab::loop() {
    stayIdle(stepEnabled() ? kEnabledPass_ms : kDisabledPass_ms);
    return 1;
}

void pk_dab::step() { stepEnabled(); }

bool pk_dab::stepEnabled() {
    {
        // clearIdsOnNewDay needs idsLock_ held, because onMotFile on the receiver's thread uses
        // the same list.
        std::lock_guard<std::mutex> guard(idsLock_);
        clearIdsOnNewDay();
    }
    if (callbacks_.enabled && callbacks_.enabled()) {
        // exchange takes the request and clears it in one step, so a request stored by another
        // thread is run once; a request stored after this point waits for the next pass.
        const int request = request_.exchange(UNINITALIZED);
        if (request != UNINITALIZED) changeState(request);
        stm();
        return true;
    }
    // Off (or outside the DAB time slot): the port stays open, reception stops.
    if (state_.load() != UNINITALIZED) receiver_->pause(true);
    // The receiver is paused only when leaving a started state. Resetting to UNINITALIZED makes
    // the next enabled pass start again from OPEN_PORT.
    state_.store(UNINITALIZED);
    serviceRunning_ = false;
    return false;
}

void pk_dab::clearIdsOnNewDay() {
    const int now = today();
    // When today() differs from day_, for example 4 after 3, the list is emptied once; later
    // passes that day return here.
    if (now == day_) return;
    day_ = now;
    notify("DAB+: day changed, clear transport id list");
    transportIds_.clear();
}

// Later names overwrite earlier ones, so in the sorted listing the last match wins: of
// "rom_patch_1" and "rom_patch_2", the second is used. A name holding all four words counts for
// both.
bool pk_dab::findFirmware(const tStringList& sortedNames, tString* romPatch, tString* radio) {
    tString patch, firmware;
    for (const tString& name : sortedNames) {
        if (name.contains("rom") && name.contains("patch")) patch = name;
        if (name.contains("dab") && name.contains("radio")) firmware = name;
    }
    if (patch.empty() || firmware.empty()) return false;
    *romPatch = patch;
    *radio = firmware;
    return true;
}

void pk_dab::changeState(int state) {
    tDabConfig settings;
    // The configuration is read on every state change, but only LOAD_FIRMWARE uses it, passing its
    // recvMot, recvJournaline and recvDLS flags.
    if (methods_ && methods_->getDabConfig) methods_->getDabConfig(&settings);
    switch (state) {
    case OPEN_PORT:
        state_.store(OPEN_PORT);
        notify("DAB+: open port to dab+ device");
        receiver_->openPort();
        timeout(kOpenPortTimeout_s);
        break;
    case LOAD_FIRMWARE: {
        state_.store(LOAD_FIRMWARE);
        notify("DAB+: port is open, load firmware");
        const tString directory = dabDir_ + "firmware/";
        tString patch, radio;
        if (findFirmware(tFileInfo::getFileList(directory.c_str(), false), &patch, &radio)) {
            receiver_->setRomPatchFile(directory + patch);
            receiver_->setSiFirmwareFile(directory + radio);
            receiver_->loadFirmware(settings.recvMot, settings.recvJournaline, settings.recvDLS);
        } else {
            // Without both files no firmware is loaded, but the timeout still runs: after 10 s the
            // state falls back to UNINITALIZED and the port is reopened.
            notify("DAB+: warning: can't init dab+, no firmware and patch files for dab+ device found (looking in: " +
                   dabDir_ + ")");
        }
        timeout(kFirmwareTimeout_s);
        break;
    }
    case SCAN:
        state_.store(SCAN);
        // The count of failed service starts begins afresh with each scan.
        serviceAttempts_ = 0;
        serviceRunning_ = false;
        notify("DAB+: advice dab+ device to scan");
        receiver_->scan(callbacks_.frequency_kHz ? callbacks_.frequency_kHz() : 0);
        timeout(kScanTimeout_s);
        break;
    case START_SERVICE:
        state_.store(START_SERVICE);
        serviceRunning_ = false;
        sid_ = callbacks_.serviceId ? callbacks_.serviceId() : 0;
        cid_ = callbacks_.componentId ? callbacks_.componentId() : 0;
        // A missing service or component id leads to IDLE and returns before the pause at the end,
        // as IDLE itself does.
        if (sid_ == 0 || cid_ == 0) {
            notify("DAB+: no service specified, goto idle");
            changeState(IDLE);
            return;
        }
        receiver_->startService(sid_, cid_);
        timeout(kStartServiceTimeout_s);
        break;
    case SET_TIME:
        state_.store(SET_TIME);
        break;
    case IDLE:
        state_.store(IDLE);
        // exchange gives only the first IDLE of the process 60 s; every later one gets 300 s. IDLE
        // returns without pausing, so reception of a running service goes on.
        timeout(firstIdle.exchange(false) ? kFirstIdle_s : kIdle_s);
        return;
    default:
        notify("DAB+: set dab+ device to uninitialized");
        receiver_->closePort();
        state_.store(UNINITALIZED);
        serviceRunning_ = false;
        break;
    }
    // Every other state change pauses reception; stmStartService, stmSetTime and stmIdle call
    // recvMotData to resume it.
    receiver_->pause(true);
}

void pk_dab::stm() {
    switch (state_.load()) {
    case UNINITALIZED:
        changeState(OPEN_PORT);
        break;
    case OPEN_PORT:
        if (timeout()) {
            notify("DAB+: opening port timed out");
            changeState(UNINITALIZED);
        } else if (receiver_->portIsOpen()) {
            changeState(LOAD_FIRMWARE);
        }
        break;
    case LOAD_FIRMWARE:
        if (timeout()) {
            notify("DAB+: load firmware timed out");
            changeState(UNINITALIZED);
        } else if (receiver_->firmwareLoaded.load()) {
            changeState(SCAN);
        }
        break;
    case SCAN:
        if (timeout()) {
            notify("DAB+: scan timed out");
            changeState(UNINITALIZED);
        } else if (receiver_->ready.load()) {
            // The receiver writes the XML beside the path it is given.
            receiver_->saveServiceList(serviceListFile());
            notify("DAB+: scanning complete");
            changeState(START_SERVICE);
        }
        break;
    case START_SERVICE:
        stmStartService();
        break;
    case SET_TIME:
        stmSetTime();
        break;
    case IDLE:
        stmIdle();
        break;
    default:
        changeState(UNINITALIZED);
        break;
    }
}

void pk_dab::stmStartService() {
    if (receiver_->serviceStarted.load()) {
        notify("DAB+: seleceted desired service, start receiving MOT data (" + idText(sid_, cid_) + ")");
        journal(("seleceted service: " + idText(sid_, cid_)).c_str(), 2);
        serviceRunning_ = true;
        receiver_->recvMotData();
        changeState(IDLE);
        return;
    }
    if (!timeout()) return;
    // serviceAttempts_ counts timeouts since the last scan: the first 10 retry the start, and the
    // 11th rescans.
    if (++serviceAttempts_ > kMaxServiceAttempts) {
        journal("seleceting service failed multiple times, advise rescan", 0);
        notify("DAB+: seleceting saved service failed multiple times, rescan (" + idText(sid_, cid_) + ")");
        changeState(SCAN);
    } else {
        notify("DAB+: seleceting saved service failed, try again (" + idText(sid_, cid_) + ")");
        changeState(START_SERVICE);
    }
}

void pk_dab::stmSetTime() {
    const unsigned seconds = receiver_->currentDABTime();
    // A result of 0 counts as no DAB time, and the wrapper rescans.
    if (seconds == 0) {
        notify("DAB+: get dab time failed");
        changeState(SCAN);
        return;
    }
    notify("DAB+: get dab time o.k.");
    const tTime t(static_cast<int64_t>(seconds));
    if (callbacks_.setTime)
        callbacks_.setTime(static_cast<uint16_t>(t.year()), static_cast<uint8_t>(t.month()),
                           static_cast<uint8_t>(t.day()), static_cast<uint8_t>(t.hour()),
                           static_cast<uint8_t>(t.minute()), static_cast<uint8_t>(t.second()), "dab+");
    changeState(IDLE);
    // Entering SET_TIME paused reception; the running service goes on.
    receiver_->recvMotData();
}

void pk_dab::stmIdle() {
    // The port is checked first, so a closed port sends the wrapper back to UNINITALIZED even
    // while a service is marked running.
    if (!receiver_->portIsOpen()) {
        notify("DAB+: port of dab device is not open any longer, reinit");
        changeState(UNINITALIZED);
        return;
    }
    // serviceRunning_ is set only after a start was seen, so neither the wait in START_SERVICE nor
    // a failed start triggers this restart.
    if (serviceRunning_ && !receiver_->serviceStarted.load()) {
        // The receiver stopped the service when the ensemble faded.
        notify("DAB+: service stopped (acquisition lost), start it again (" + idText(sid_, cid_) + ")");
        changeState(START_SERVICE);
        return;
    }
    // At each timeout (60 s for the first entry, 300 s later), reception resumes and the service
    // count is checked. Time is taken from DAB only while a service runs and timeSync asks for it.
    if (!timeout()) return;
    receiver_->recvMotData();
    if (receiver_->serviceCount() == 0) {
        journal("no services, advise rescan", 0);
        notify("DAB+: no services, scan again");
        changeState(SCAN);
    } else if (receiver_->serviceStarted.load() && callbacks_.timeSync && callbacks_.timeSync()) {
        changeState(SET_TIME);
    } else {
        changeState(IDLE);
    }
}

void pk_dab::notify(const tString& text) const {
    if (callbacks_.notify) callbacks_.notify(text.c_str());
}

void pk_dab::journal(const char* text, uint8_t level) const {
    if (methods_ && methods_->events_addEvent_)
        methods_->events_addEvent_(text, kJournalDab, level, nullptr, tString());
}

void pk_dab::logLibDab(tString text) {
    pk_dab* self = pThis.load();
    if (self) self->notify("DAB+_lib: " + text);
}

void pk_dab::motDataNotification(tBlob* blob, unsigned short transportId, tString name) {
    pk_dab* self = pThis.load();
    if (self) self->onMotFile(blob, transportId, name);
}

void pk_dab::onMotFile(tBlob* blob, unsigned short transportId, const tString& name) {
    // A header alone announces a file; only the complete file is handed on.
    if (!blob) return;
    // The broadcaster names the file; it becomes part of a path later.
    if (!kt::isSafeBaseName(name)) {
        notify("DAB+: file name refused");
        return;
    }
    const tString id = tString::fromUInt(transportId);
    {
        std::lock_guard<std::mutex> guard(idsLock_);
        clearIdsOnNewDay();
        // The check and the insert share one lock, so two deliveries of the same id cannot both
        // pass. A second file with id 12 on the same day is refused, but accepted again the next
        // day.
        if (std::find(transportIds_.begin(), transportIds_.end(), transportId) != transportIds_.end()) {
            notify("DAB+: transport id for file is " + id + "; allready handled this id");
            return;
        }
        transportIds_.push_back(transportId);
    }
    notify("DAB+: transport id for file is " + id + "; not handled on this day");
    // Runs outside idsLock_, on the receiver's thread.
    if (callbacks_.newFile) callbacks_.newFile(blob, tString(name));
}

void pk_dab::journalineNotification(unsigned short id, const tString& title, const tString& body) {
    pk_dab* self = pThis.load();
    // Journaline texts are not filtered; each goes to the owner while a wrapper and the callback
    // exist.
    if (self && self->callbacks_.journaline) self->callbacks_.journaline(id, title, body);
}
