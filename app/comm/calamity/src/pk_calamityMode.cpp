/*
 * Runs calamity mode as a three-state machine with one pass every 100 ms. Each pass, step() reads
 * the settings through the controller's method table, parseIo() takes and empties the pending
 * notification, and stm() moves between off, normal and calamity. Entering shows a warning picture
 * written from the SVG template, pauses the modem and the customer interface and schedules speech;
 * leaving undoes these. A call into the table is skipped when its entry is empty. Only title_ and
 * body_ are shared with other threads, under lock_.
 */
#include "calamity/pk_calamityMode.h"

#include "calamity/calamity_keywords.h"
#include "core/dfi_ovra_log.h"
#include "kt/safe_name.h"
#include "kt/tXML.h"

namespace {

constexpr int kPass_ms = 100;
constexpr int kStopWait_ms = 1000;
constexpr int64_t kFirstSpeech_s = 5;
constexpr int64_t kSpeechPeriod_s = 60;
constexpr uint16_t kJournalGeneral = 1;
constexpr const char* kSpeechImage = "ttsCalMode";
constexpr const char* kPictureName = "ewf.svg";
constexpr const char* kSvgNamespace = "http://www.w3.org/2000/svg";

} // namespace

pk_calamityMode::pk_calamityMode(tstPkGeneralMethods* methods) : tThread(false, "calamityMode"), methods_(methods) {}

// Waits up to 1 s for the thread to end before the members it uses are destroyed.
pk_calamityMode::~pk_calamityMode() { stopAndWaitForExit(kStopWait_ms); }

void pk_calamityMode::addNotification(const tString& title, const tString& body) {
    tLockGuard guard(lock_, "");
    title_ = title;
    body_ = body;
}

int pk_calamityMode::loop() {
    step();
    stayIdle(kPass_ms);
    return 1;
}

void pk_calamityMode::step() {
    tCalamityModeConfig settings;
    // A missing or failing config read counts as disabled, so an active calamity is left on this
    // pass.
    const bool read = methods_->getCalamityModeConfig && methods_->getCalamityModeConfig(&settings);
    // The notification is taken on every pass, enabled or not, so one that arrives while the mode
    // is disabled is dropped.
    const int request = parseIo(settings);
    stm(read && settings.userEna, request, settings);
}

int pk_calamityMode::parseIo(const tCalamityModeConfig& settings) {
    tString title, body;
    {
        tLockGuard guard(lock_, "");
        // Swapping empties the pending slot under the same lock, so each notification is acted on
        // once, and the parsing below runs without the lock.
        title.swap(title_);
        body.swap(body_);
    }
    // An empty title means no notification arrived this pass, and nothing is logged.
    if (title.empty()) return CAL_REQ_NONE;
    const teCalamityRequest request = calamityRequestOf(title, settings.ewfStartTag, settings.ewfEndTag);
    switch (request) {
    case CAL_REQ_END:
        dfi_ovra_log("cal : received ewf alarm end notification: '%s'", title.toLower().c_str());
        warning_.clear();
        break;
    case CAL_REQ_START:
        dfi_ovra_log("cal : received ewf alarm start notification: '%s'", calamityAlarmText(title).c_str());
        // warning_ is replaced on every start, even during calamity, where only later speech uses
        // it; the picture is not rewritten.
        warning_ = body;
        break;
    default:
        dfi_ovra_log("cal : received notification: '%s'", title.c_str());
        break;
    }
    return request;
}

void pk_calamityMode::stm(bool enabled, int request, const tCalamityModeConfig& settings) {
    switch (state_.load()) {
    // From off, enabling only reaches normal, and a start in the same pass is ignored, so the mode
    // needs one enabled pass before it can react.
    case CAL_OFF:
        if (enabled) state_.store(CAL_NORMAL);
        break;
    case CAL_NORMAL:
        if (!enabled) {
            state_.store(CAL_OFF);
        } else if (request == CAL_REQ_START) {
            state_.store(CAL_CALAMITY);
            enter(settings);
        }
        break;
    case CAL_CALAMITY:
        // Disabling also goes through normal, so getting from calamity to off takes two passes,
        // with leave() running on the first.
        if (!enabled || request == CAL_REQ_END) {
            state_.store(CAL_NORMAL);
            leave();
        } else if (speech_.timeoutOccured()) {
            speech_.setTimeout(kSpeechPeriod_s);
            if (methods_->addDeviceEvent)
                methods_->addDeviceEvent(PK_EVENT_SPEAK_TEXT, tStringList{warning_, tString(kSpeechImage)});
        }
        break;
    default:
        // An unknown state value resets to off.
        state_.store(CAL_OFF);
        break;
    }
}

// The order of steps here is what the controller sees, and the tests check it call by call.
void pk_calamityMode::enter(const tCalamityModeConfig& settings) {
    dfi_ovra_log("cal : enter calamity mode");
    if (methods_->enterEmergencyMode) methods_->enterEmergencyMode();
    const tString picture = writeWarningPicture(settings);
    // Without a picture the mode is still entered, only with no image added.
    if (!picture.empty() && methods_->addToEmergencyMode) methods_->addToEmergencyMode(picture, 0);
    raise(PK_EVENT_PAUSE_MOBILE, "1");
    raise(PK_EVENT_PAUSE_CUSTOMER_INTERFACE, "1");
    if (methods_->clearFramebuffer) methods_->clearFramebuffer();
    raise(PK_EVENT_LIGHT_FLASHING, "1");
    if (methods_->tts_updateTtsTextForImage) methods_->tts_updateTtsTextForImage(kSpeechImage, warning_, true, false);
    speech_.setTimeout(kFirstSpeech_s);
    journal("enter calamity mode");
}

// The three events are switched off before the framebuffer is cleared and emergency mode ends.
void pk_calamityMode::leave() {
    dfi_ovra_log("cal : leave calamity mode");
    raise(PK_EVENT_PAUSE_MOBILE, "0");
    raise(PK_EVENT_PAUSE_CUSTOMER_INTERFACE, "0");
    raise(PK_EVENT_LIGHT_FLASHING, "0");
    if (methods_->clearFramebuffer) methods_->clearFramebuffer();
    if (methods_->leaveEmergencyMode) methods_->leaveEmergencyMode();
    journal("leave calamity mode");
}

tString pk_calamityMode::writeWarningPicture(const tCalamityModeConfig& settings) {
    // Paths are joined by plain concatenation, so both directories must end with a separator.
    if (!methods_->sysImgDir || !methods_->workDir) return tString();
    // The template is a file of the system image directory, named by the settings.
    const tString name = settings.refSvgFile.fileName();
    // Only the base name of the configured file is used; a name that fails the check leaves the
    // mode without a picture.
    if (!kt::isSafeBaseName(name)) {
        dfi_ovra_log("cal : no usable warning template configured ('%s')", settings.refSvgFile.c_str());
        return tString();
    }
    tXML svg;
    if (!svg.openFile((methods_->sysImgDir() + name).c_str())) {
        dfi_ovra_log("cal : warning template %s unreadable", name.c_str());
        return tString();
    }
    svg.registerNamespace("ns", kSvgNamespace);
    // A template without the text element is still saved, with its text unchanged.
    if (!svg.first("//ns:text[@id='idWarnMessage']").setTextUTF8(warning_))
        dfi_ovra_log("cal : warning template %s has no warning text element", name.c_str());
    const tString picture = methods_->workDir() + kPictureName;
    // On a failed save an empty path is returned, so enter() adds no picture.
    if (!svg.SaveFile(picture.c_str())) {
        dfi_ovra_log("cal : writing %s failed", picture.c_str());
        return tString();
    }
    return picture;
}

void pk_calamityMode::raise(tePkEvent event, const char* argument) {
    // Each event raised here carries its argument as a one-element list.
    if (methods_->addDeviceEvent) methods_->addDeviceEvent(event, tStringList{tString(argument)});
}

void pk_calamityMode::journal(const char* text) {
    // Entries go to category kJournalGeneral at level 2, with no extra list.
    if (methods_->events_addEvent_) methods_->events_addEvent_(text, kJournalGeneral, 2, nullptr, tString());
}
