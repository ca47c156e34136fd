/*
 * Polls the passengers' keys and turns them into actions. Each pass first runs the timers
 * (settings every 10 s, clearing test presses every 300 s) and then handles the keys. Handling
 * reads the level of each key, records press and release events, and works through long presses,
 * activation of the mode for visually handicapped users, illumination and release actions in that
 * order. The handled bit shared by these steps makes a single press act once. The test bits and
 * the illumination state are written from other threads through atomics; everything else belongs
 * to the key thread.
 */
#include "keys/pk_keyControl.h"

#include <algorithm>

#include "core/cfg_structs.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_lang.h"
#include "core/tParam.h"

namespace {

// kPollMs is the idle time between passes; the settings are read every 10 s, and test presses are
// cleared after 300 s.
constexpr int kPollMs = 20;
constexpr int64_t kSettingsInterval_s = 10;
constexpr int64_t kTestReset_s = 300;
// Readings in a row that must all find a key pressed.
constexpr unsigned kKeySamples = 10;
// The keys used to enter the mode for visually handicapped users, alone or together depending on
// its activation mode.
constexpr unsigned kKeyVhcm0 = 0;
constexpr unsigned kKeyVhcm7 = 7;

enum : int {
    USAGE_NONE = 0,
    USAGE_SLIDESHOW_NEXT = 1,
    USAGE_SLIDESHOW_PREV = 2,
    USAGE_CHAIN_NEXT = 3,
    USAGE_CHAIN_PREV = 4,
    USAGE_CHAIN_UP = 5,
    USAGE_CHAIN_DOWN = 6,
    USAGE_DEMO_1 = 7,
    USAGE_DEMO_2 = 8,
    USAGE_DEMO_3 = 9,
};

enum : uint32_t { ILLUMINATION_TIMED = 2, ILLUMINATION_KEY_STROKE = 3 };

// Without a getKeyInfo callback a key has default info.
tstKeyInfo keyInfo(tstPkGeneralMethods* m, unsigned key) {
    return m->getKeyInfo ? m->getKeyInfo(static_cast<tePkUserInterface>(key)) : tstKeyInfo();
}

} // namespace

pk_keyControl::pk_keyControl(KeyPressed keyPressed, ShowByIndex showByIndex, ActivateVhcm activateVhcm,
                             NotifyKeyPress notifyKeyPress, tstPkGeneralMethods* methods)
    : tThread(false, "keyControl"),
      methods_(methods),
      keyPressed_(keyPressed),
      showByIndex_(showByIndex),
      activateVhcm_(activateVhcm),
      notifyKeyPress_(notifyKeyPress) {
    // Called here and also available to the controller; it clears the keys and arranges for the
    // settings to be read on the first pass.
    init();
}

pk_keyControl::~pk_keyControl() { stopAndWaitForExit(500); }

void pk_keyControl::init() {
    for (tKey& k : keys_) {
        // Only the four state bits are cleared.
        k.state.fetch_and(static_cast<uint8_t>(~(BIT_LAST | BIT_NOW | BIT_TEST | BIT_HANDLED)));
        k.pressTime_ms = 0;
        k.event = EV_NONE;
    }
    // Keys pressed right after the start already act on the configuration,
    // not on the defaults: the first pass reads it.
    settingsTimer_.clear();
    // Test presses are dropped 300 s after start unless set again in between.
    testResetTimer_.setTimeout(kTestReset_s);
}

void pk_keyControl::setTestState(int key, bool on) {
    // Keys outside the configured range are ignored, so the index into keys_ stays valid.
    if (key < PK_UI_KEY_FIRST || key > PK_UI_KEY_LAST) return;
    std::atomic<uint8_t>& state = keys_[static_cast<size_t>(key)].state;
    if (on)
        state.fetch_or(BIT_TEST);
    else
        state.fetch_and(static_cast<uint8_t>(~BIT_TEST));
}

void pk_keyControl::resetTestStates() {
    for (tKey& k : keys_) k.state.fetch_and(static_cast<uint8_t>(~BIT_TEST));
}

void pk_keyControl::setIlluminationState(uint8_t on, uint8_t flag) {
    lightOn_.store(on);
    illuminationFlag_.store(flag);
    dfi_ovra_log("keyC: %s", on ? "light on" : "light off");
}

tString pk_keyControl::usageText(int usage) {
    // Usages 0 to 6 pick the phrase at the same position; the demonstration usages have fixed
    // texts.
    static const tePkLangPhrase kPhrases[] = {543, 544, 545, 582, 583, 587, 588};
    if (usage >= USAGE_NONE && usage <= USAGE_CHAIN_DOWN) return pk_lang::get(kPhrases[usage]);
    switch (usage) {
    case USAGE_DEMO_1: return "kq_demo procedure 1";
    case USAGE_DEMO_2: return "kq_demo procedure 2";
    case USAGE_DEMO_3: return "kq_demo procedure 3";
    default: return "invalid";
    }
}

int pk_keyControl::loop() {
    checkTimers();
    // When stayIdle reports false, the pass ends before handling the keys and returns 0.
    if (!stayIdle(kPollMs)) return 0;
    handleKeyEvents();
    return 1;
}

void pk_keyControl::step() {
    checkTimers();
    handleKeyEvents();
}

void pk_keyControl::checkTimers() {
    // A timer that has never been set counts as expired, so the first pass reads the settings.
    if (!settingsTimer_.initialized() || settingsTimer_.timeoutOccured()) {
        settingsTimer_.setTimeout(kSettingsInterval_s);
        refreshSettings();
    }
    if (testResetTimer_.timeoutOccured()) {
        testResetTimer_.setTimeout(kTestReset_s);
        resetTestStates();
    }
}

void pk_keyControl::refreshSettings() {
    tVhcm vhcm;
    // When getVhcm is missing or fails, the previous activation mode stays.
    if (methods_->getVhcm && methods_->getVhcm(&vhcm)) vhcmActivationMode_ = vhcm.activationMode;
    tAuxControl aux;
    if (methods_->auxCntrl_getCfg) methods_->auxCntrl_getCfg(&aux);
    // Without a callback the defaults of tAuxControl are taken, and the same holds for the image
    // time below.
    illuminationMode_ = aux.opMode;
    illuminationTime_s_ = aux.onTime_s;
    tPcdiParam pcdi;
    if (methods_->pcdi_getCfg) methods_->pcdi_getCfg(&pcdi);
    defaultImageTime_s_ = pcdi.defaultImageFallbackTime;
    if (methods_->get_globalInt) vhcmTime_s_ = methods_->get_globalInt(CFG_INT_VHCM_ACTIVE_TIME);
}

int64_t pk_keyControl::heldFor(unsigned key) const { return tTime::sysTime_ms() - keys_[key].pressTime_ms; }

void pk_keyControl::retrieveCurrentKeyStates() {
    for (unsigned key = 0; key < keys_.size(); ++key) {
        tKey& k = keys_[key];
        const uint8_t before = k.state.load();
        // A key is down when it reads as pressed over ten samples or when its test bit is set.
        const bool level =
            keyPressed_(static_cast<tePkUserInterface>(key), kKeySamples) || (before & BIT_TEST) != 0;
        if (level)
            k.state.fetch_or(BIT_NOW);
        else
            k.state.fetch_and(static_cast<uint8_t>(~BIT_NOW));
        // An unchanged level clears the event, so a press or release event lasts only one pass.
        if (level == ((before & BIT_LAST) != 0)) {
            k.event = EV_NONE;
            continue;
        }
        if (level) {
            k.state.fetch_or(BIT_LAST);
            dfi_ovra_log("keyC: key[%u] pressed", key);
            k.event = EV_PRESSED;
            // A new press records its time and clears the handled bit, so the coming hold and
            // release can act again.
            k.pressTime_ms = tTime::sysTime_ms();
            k.state.fetch_and(static_cast<uint8_t>(~BIT_HANDLED));
        } else {
            k.state.fetch_and(static_cast<uint8_t>(~BIT_LAST));
            dfi_ovra_log("keyC: key[%u] released", key);
            k.event = EV_RELEASED;
        }
    }
}

// The order matters: long press, this mode and illumination may set the handled bit before
// handleReleases, and a release with the bit set does nothing.
void pk_keyControl::handleKeyEvents() {
    if (!keyPressed_) return;
    retrieveCurrentKeyStates();
    handleLongPress();
    if (activateVhcm_) handleVhcm();
    handleIllumination();
    handleReleases();
}

void pk_keyControl::handleLongPress() {
    // Procedure 2 starts once per press: the handled bit also keeps the
    // release from starting procedure 1 afterwards.
    for (unsigned key = 0; key < keys_.size(); ++key) {
        // A demonstration key starts procedure 2 once it has been held more than 2000 ms, for
        // example at 2001 ms; at exactly 2000 ms nothing happens yet.
        if (!held(key) || handled(key) || heldFor(key) <= kLongPressMs) continue;
        if (static_cast<int>(keyInfo(methods_, key).usage) != USAGE_DEMO_1) continue;
        setHandled(key);
        if (methods_->kq_demo) methods_->kq_demo(2);
    }
}

bool pk_keyControl::activateVhcmByKey(unsigned key) {
    if (!held(key) || handled(key)) return false;
    const tstKeyInfo info = keyInfo(methods_, key);
    // The controller decides from the hold time whether the mode starts; until it does, the key
    // stays unhandled and is asked again on the next pass.
    if (!activateVhcm_(heldFor(key), info.logicalDisplay)) return false;
    activateIllumination(key, true);
    setHandled(key);
    dfi_ovra_log("keyC: key[%u] vhcm activated: handled", key);
    notifyKeyEvent(key);
    return true;
}

void pk_keyControl::handleVhcm() {
    // Mode 0 uses key 0, mode 3 key 7, mode 2 either with key 0 tried first, and mode 1 needs both
    // keys held together.
    switch (vhcmActivationMode_) {
    case 0: activateVhcmByKey(kKeyVhcm0); break;
    case 2:
        if (!activateVhcmByKey(kKeyVhcm0)) activateVhcmByKey(kKeyVhcm7);
        break;
    case 3: activateVhcmByKey(kKeyVhcm7); break;
    case 1: {
        if (!held(kKeyVhcm0) || !held(kKeyVhcm7) || handled(kKeyVhcm0) || handled(kKeyVhcm7)) break;
        // The hold is counted from the later press: with key 0 down at 1000 ms and key 7 at 1500
        // ms, at 4000 ms it is 2500 ms.
        const int64_t since = std::max(keys_[kKeyVhcm0].pressTime_ms, keys_[kKeyVhcm7].pressTime_ms);
        const tstKeyInfo info = keyInfo(methods_, kKeyVhcm0);
        if (!activateVhcm_(tTime::sysTime_ms() - since, info.logicalDisplay)) break;
        activateIllumination(kKeyVhcm0, true);
        setHandled(kKeyVhcm0);
        setHandled(kKeyVhcm7);
        dfi_ovra_log("keyC: key[0,7] vhcm activated: handled");
        notifyKeyEvent(kKeyVhcm0);
        break;
    }
    default: break;
    }
}

void pk_keyControl::handleIllumination() {
    for (unsigned key = 0; key < keys_.size(); ++key)
        if (unhandledRelease(key)) activateIllumination(key, false);
}

void pk_keyControl::handleReleases() {
    if (!showByIndex_) return;
    for (unsigned key = 0; key < keys_.size(); ++key)
        if (unhandledRelease(key)) releaseAction(key);
}

void pk_keyControl::releaseAction(unsigned key) {
    const tstKeyInfo info = keyInfo(methods_, key);
    // The handled bit is set before acting, so this release acts only once.
    setHandled(key);
    const int usage = static_cast<int>(info.usage);
    switch (usage) {
    case USAGE_NONE: break;
    case USAGE_SLIDESHOW_NEXT:
    case USAGE_SLIDESHOW_PREV: {
        const bool next = usage == USAGE_SLIDESHOW_NEXT;
        short index = slideshowIndex_.load();
        dfi_ovra_log(next ? "keyC: key[%u] trigger slideshow next (current idx: %d)"
                          : "keyC: key[%u] trigger slideshow previous (current idx: %d)",
                     key, static_cast<int>(index));
        // showByIndex moves the index by reference, and the new value is stored back for the next
        // key.
        showByIndex_(index, next ? 1 : -1, info.logicalDisplay, UPD_SRC_SLIDESHOW_KEY);
        slideshowIndex_.store(index);
        notifyKeyEvent(key);
        break;
    }
    case USAGE_CHAIN_NEXT:
    case USAGE_CHAIN_PREV:
    case USAGE_CHAIN_UP:
    case USAGE_CHAIN_DOWN: {
        struct tChainStep {
            int8_t entry;
            int8_t chain;
            const char* line;
        };
        static const tChainStep kSteps[] = {
            {1, 0, "keyC: key[%u] trigger image chain next (ic: %d, ice: %d, img: %s)"},
            {-1, 0, "keyC: key[%u] trigger image chain prev (ic: %d, ice: %d, img: %s)"},
            {0, 1, "keyC: key[%u] trigger image chain up (ic: %d, ice: %d, img: %s)"},
            {0, -1, "keyC: key[%u] trigger image chain down (ic: %d, ice: %d, img: %s)"},
        };
        // Chain usages 3 to 6 map to rows 0 to 3: CHAIN_UP (5) takes row 2, entry 0 and chain +1.
        const tChainStep& s = kSteps[usage - USAGE_CHAIN_NEXT];
        int chain = 0;
        int entry = 0;
        const tString image =
            methods_->getImageInImageChain ? methods_->getImageInImageChain(s.entry, s.chain, &chain, &entry) : tString();
        dfi_ovra_log(s.line, key, chain, entry, image.c_str());
        // Nothing is shown when the chain gives no image, but the key event is still notified.
        if (!image.empty() && methods_->showImageToDisplay)
            methods_->showImageToDisplay(image, info.logicalDisplay, true, false, false, false, UPD_SRC_CHAIN_KEY,
                                         tString());
        notifyKeyEvent(key);
        break;
    }
    case USAGE_DEMO_1:
    case USAGE_DEMO_2:
    case USAGE_DEMO_3:
        // Usages 7 to 9 give procedures 1 to 3; a release of DEMO_2 (8) calls kq_demo(2).
        if (methods_->kq_demo) methods_->kq_demo(usage - USAGE_DEMO_1 + 1);
        break;
    default: dfi_ovra_log("keyC: key[%u] invalid trigger (%u)", key, static_cast<unsigned>(usage)); break;
    }
}

void pk_keyControl::activateIllumination(unsigned key, bool vhcm) {
    uint16_t time_s = 0;
    const bool lightOn = lightOn_.load() != 0;
    // In timed mode a key only extends an illumination that is already on, using the default image
    // time.
    if (illuminationMode_ == ILLUMINATION_TIMED) {
        if (!lightOn) return;
        time_s = defaultImageTime_s_;
    } else if (illuminationMode_ == ILLUMINATION_KEY_STROKE) {
        // In key-stroke mode, a light already on is extended; a light off is switched on only when
        // the flag is clear, and then for the configured illumination time.
        if (lightOn) {
            time_s = defaultImageTime_s_;
        } else if (illuminationFlag_.load() != 0) {
            return;
        } else {
            // This release only switches the light on.
            setHandled(key);
            time_s = illuminationTime_s_;
        }
    } else {
        return;
    }
    // A time of zero switches nothing on.
    if (time_s == 0) return;
    // Without a configured time for the mode (-1) the key's time stays.
    if (vhcm && vhcmTime_s_ > 0) time_s = static_cast<uint16_t>(std::min(vhcmTime_s_, 0xFFFF));
    if (methods_->illumination_activate) methods_->illumination_activate(time_s);
}

void pk_keyControl::notifyKeyEvent(unsigned key) {
    if (notifyKeyPress_) notifyKeyPress_(static_cast<uint8_t>(key));
}
