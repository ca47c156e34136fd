// When the customer system stops delivering: the countdown that brings the
// default image back after a passenger's image, the no-connection
// fall-back and its delayed part.
#include <algorithm>

#include "core/system_state.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"
#include "pcdi/pcdi_names.h"
#include "pcdi/pk_customerDeviceInterface.h"

// The countdown runs for the larger of the caller's seconds and the configured default image time,
// so a minimumSeconds of 5 with defaultImageFallbackTime 15 arms 15 s. Clearing leaves it
// uninitialized, which countdownRunning and serveFallbacks read as no countdown.
void pk_customerDeviceInterface::setFallbackCountDown(bool on, int seconds, const tPcdiParam& settings) {
    if (on)
        countdown_.setTimeout(std::max<int64_t>(seconds, settings.defaultImageFallbackTime));
    else
        countdown_.clear();
}

// True only while armed and not yet expired. An expired countdown counts as not running even
// before serveFallbacks clears it.
bool pk_customerDeviceInterface::countdownRunning() const {
    std::lock_guard<std::mutex> l(countdownLock_);
    return countdown_.initialized() && !countdown_.timeoutOccured();
}

// Runs on the controller's thread. The settings are copied under settingsLock_ before
// countdownLock_ is taken, so the two locks are never held together here. Only file names are
// compared, so any directory part of the path is ignored.
void pk_customerDeviceInterface::showImageStarted(const tString& file, int minimumSeconds) {
    const tPcdiParam settings = settingsCopy();
    const tString name = file.fileName();
    log("show image started (%s)", name.c_str());
    const bool ours = name == settings.defaultImage.fileName() || name == settings.realtimeImage.fileName();
    std::lock_guard<std::mutex> l(countdownLock_);
    // Set by fallback(): the next display start, whatever image it shows, neither arms nor clears
    // the countdown, and then the flag is spent.
    if (noCountdownOnce_) {
        log("do not fallback to other image this time");
        noCountdownOnce_ = false;
    } else if (!ours) {
        // A zero default image time keeps a passenger's image up with no countdown until another
        // image starts.
        if (settings.defaultImageFallbackTime) {
            log("cur img is not def/rt, set countdown");
            setFallbackCountDown(true, minimumSeconds, settings);
        } else {
            setFallbackCountDown(false, 0, settings);
        }
    } else {
        if (countdown_.initialized()) log("cur img is def/rt, deactivate countdown");
        setFallbackCountDown(false, 0, settings);
    }
}

// A zero ncFbTime changes nothing, fallbackActive_ included. Otherwise the no-connection timer
// restarts and a later expiry may run the fall-back again.
void pk_customerDeviceInterface::resetNoConnectionFallbackTimeout() {
    if (settings_.ncFbTime == 0) return;
    noConnectionFallback_.setTimeout(settings_.ncFbTime);
    fallbackActive_ = false;
}

void pk_customerDeviceInterface::serveFallbacks() {
    // fallbackActive_ stays set until the timer is reset, so an expired timer runs fallback() once
    // rather than on every pass.
    if (settings_.ncFbTime && !fallbackActive_ && noConnectionFallback_.timeoutOccured()) {
        fallbackActive_ = true;
        log("connection timeout ouccred (did not receive image for %d seconds), close socket, delete realtime image",
            static_cast<int>(settings_.ncFbTime));
        fallback();
    }
    // The timer is cleared before the actions run, so they fire once per arming.
    if (delayedFallback_.initialized() && delayedFallback_.timeoutOccured()) {
        delayedFallback_.clear();
        log("delayed fallback triggered");
        delayedFallback();
    }
    bool expired = false;
    {
        // The countdown is shared with the controller's thread: it is checked and cleared under
        // the lock, and the image event is posted after the lock is released.
        std::lock_guard<std::mutex> l(countdownLock_);
        if (countdown_.initialized() && countdown_.timeoutOccured()) {
            countdown_.clear();
            expired = true;
        }
    }
    const tString& image = settings_.defaultImage;
    // A default image name that is not a safe base name, or whose file is missing from workDir_,
    // still uses up the expiry: the countdown stays cleared and nothing is shown.
    if (!expired || !kt::isSafeBaseName(image)) return;
    const tString path = workDir_ + image;
    if (!tFileInfo::exists(path.c_str())) return;
    log("fallback countdown expired, show default image: %s", image.c_str());
    if (table_ && table_->addDeviceEvent) table_->addDeviceEvent(PK_EVENT_SHOW_CUSTOMER_IMAGE, tStringList{image});
}

// Steps in order: stop the mobile device if configured, the delayed part (timed or immediate),
// removal of the realtime image, suppression of the countdown for the next shown image, and, only
// when keep-alive is off, a close to reconnect.
void pk_customerDeviceInterface::fallback() {
    log("fallback activated");
    if (settings_.restartMobileOnFallback && table_ && table_->addDeviceEvent)
        table_->addDeviceEvent(PK_EVENT_STOP_MOBILE, tStringList{"pcdi fallback"});
    // With a zero delay, a pending delayed timer is cleared before the actions run, so they cannot
    // run a second time.
    if (settings_.fallbackDelay) {
        log("activate delayed fallback in %u seconds", static_cast<unsigned>(settings_.fallbackDelay));
        delayedFallback_.setTimeout(settings_.fallbackDelay);
    } else {
        log("run delayed fallback actions immediately");
        delayedFallback_.clear();
        delayedFallback();
    }
    const tString& realtime = settings_.realtimeImage;
    if (table_ && table_->get_globalBool && table_->get_globalBool(CFG_BOOL_REMOVE_RT_IMAGE_ON_FALLBACK) &&
        calls_.fileRemove) {
        // The name came from the customer system: only an image of its own
        // may go, never a file the program keeps.
        const tStringList vpn = calls_.vpnFiles ? calls_.vpnFiles() : tStringList();
        // Allowed only for a safe base name that is neither kept by the system nor one of the VPN
        // files.
        if (pcdi::judgeFileName(realtime, false, vpn) == pcdi::NameVerdict::Allowed)
            calls_.fileRemove(realtime, false, "remove realtime on fallback");
        else
            log("realtime image not removed, no image name (%u bytes)", static_cast<unsigned>(realtime.size()));
    }
    {
        // Showing the fall-back content must not start a countdown.
        std::lock_guard<std::mutex> l(countdownLock_);
        noCountdownOnce_ = true;
    }
    if (!keepAlive_) changeState(ST_CLOSE, "try reconnect");
}

// TTS removal needs the removeTts call and each option on its own. Without addDeviceEvent nothing
// more happens; otherwise three events follow in this order: fall-back, cache clear, and the
// no-connection image.
void pk_customerDeviceInterface::delayedFallback() {
    const tString& realtime = settings_.realtimeImage;
    if (calls_.removeTts && table_ && table_->get_globalBool) {
        if (table_->get_globalBool(CFG_BOOL_REMOVE_RT_VHCI_TTS_ON_FALLBACK)) calls_.removeTts(realtime, true);
        if (table_->get_globalBool(CFG_BOOL_REMOVE_RT_TTS_ON_FALLBACK)) calls_.removeTts(realtime, false);
    }
    if (!table_ || !table_->addDeviceEvent) return;
    table_->addDeviceEvent(PK_EVENT_CUSTOMER_FALLBACK, tStringList());
    table_->addDeviceEvent(PK_EVENT_CLEAR_FRAMEBUFFER_CACHE, tStringList());
    table_->addDeviceEvent(PK_EVENT_SHOW_CUSTOMER_IMAGE, tStringList{settings_.ncFbImg});
}
