#pragma once
// The passengers' keys: twelve keys polled every 20 ms on the "keyControl"
// thread.  Level changes become press and release events; a release acts by
// the key's configured usage (slideshow or image-chain step, demonstration
// procedure), a long hold enters the mode for visually handicapped users,
// and a key stroke may switch the illumination on.  Actions go back to the
// controller through the four callbacks and the callback table.
//
// Each press is acted on once: the handled bit of a key is set by whatever
// uses the press (a hold entering the mode for visually handicapped users,
// a long hold of a demonstration key, the release switching the light on,
// the release action) and cleared by the next press.
#include <array>
#include <atomic>
#include <cstdint>

#include "core/cfg_values.h"
#include "core/controller_types.h"
#include "core/system_state.h"
#include "kt/tThread.h"
#include "kt/tTime.h"

class pk_keyControl : public tThread {
public:
    using KeyPressed = bool (*)(tePkUserInterface key, unsigned samples);
    using ShowByIndex = bool (*)(short& index, int8_t step, uint16_t logicalDisplay, teUpdateSource source);
    using ActivateVhcm = bool (*)(long long heldMs, uint16_t logicalDisplay);
    using NotifyKeyPress = void (*)(uint8_t key);

    // A demonstration key held longer than this starts procedure 2 instead
    // of procedure 1.
    static constexpr int64_t kLongPressMs = 2000;

    // methods is the controller's table; it outlives this object.  The
    // thread is not started here (the controller starts it).
    pk_keyControl(KeyPressed keyPressed, ShowByIndex showByIndex, ActivateVhcm activateVhcm,
                  NotifyKeyPress notifyKeyPress, tstPkGeneralMethods* methods);
    ~pk_keyControl() override;

    // Forgets every key's state and restarts the timers; called before the
    // thread runs.
    void init();
    // The key counts as pressed while its test bit is set (web test page);
    // keys outside 0 to 11 are ignored.
    void setTestState(int key, bool on);
    void resetTestStates();
    // The illumination state the auxiliary controller reports: light on and
    // its illumination-mode flag.
    void setIlluminationState(uint8_t on, uint8_t flag);
    // The controller showed an image from elsewhere: the slideshow starts
    // again from the beginning.
    void resetKeyIndex() { slideshowIndex_.store(0); }

    // One pass without the idle period: the settings and test-reset timers,
    // then reading and handling the keys.  The thread runs it every 20 ms.
    void step();

    // The text of a key usage (0 to 6 in the user's language).
    static tString usageText(int usage);

protected:
    int loop() override;

private:
    enum : uint8_t { BIT_LAST = 1, BIT_NOW = 2, BIT_TEST = 4, BIT_HANDLED = 8 };
    enum : uint8_t { EV_NONE = 0, EV_PRESSED = 1, EV_RELEASED = 2 };

    struct tKey {
        int64_t pressTime_ms = 0;
        // Bits 0 to 3 as above; the test bit is written from other threads.
        std::atomic<uint8_t> state{0};
        uint8_t event = EV_NONE;
    };

    void checkTimers();
    void refreshSettings();
    void retrieveCurrentKeyStates();
    void handleKeyEvents();
    void handleLongPress();
    void handleVhcm();
    bool activateVhcmByKey(unsigned key);
    void handleIllumination();
    void handleReleases();
    void releaseAction(unsigned key);
    void activateIllumination(unsigned key, bool vhcm);
    void notifyKeyEvent(unsigned key);

    bool held(unsigned key) const { return (keys_[key].state.load() & BIT_NOW) != 0; }
    bool handled(unsigned key) const { return (keys_[key].state.load() & BIT_HANDLED) != 0; }
    void setHandled(unsigned key) { keys_[key].state.fetch_or(BIT_HANDLED); }
    bool unhandledRelease(unsigned key) const { return keys_[key].event == EV_RELEASED && !handled(key); }
    int64_t heldFor(unsigned key) const;

    tstPkGeneralMethods* methods_;  // the controller's table, lives longer than this object
    KeyPressed keyPressed_;
    ShowByIndex showByIndex_;
    ActivateVhcm activateVhcm_;
    NotifyKeyPress notifyKeyPress_;

    // Settings, refreshed every 10 s by the key thread.
    int vhcmActivationMode_ = 0;
    tTimeout settingsTimer_{tTimeout::SECONDS};
    tTimeout testResetTimer_{tTimeout::SECONDS};
    uint32_t illuminationMode_ = 2;  // 0 off, 1 on, 2 timed, 3 on key stroke
    uint16_t illuminationTime_s_ = 0;
    uint16_t defaultImageTime_s_ = 0;
    int vhcmTime_s_ = 0;

    std::array<tKey, PK_UI_KEY_COUNT> keys_;
    std::atomic<int16_t> slideshowIndex_{0};
    std::atomic<uint8_t> lightOn_{0};
    std::atomic<uint8_t> illuminationFlag_{1};
};
