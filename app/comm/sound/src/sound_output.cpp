// Volume, the amplifier of PWM audio and the power the sound thread asks for.
#include "core/system_state.h"
#include "kt/clock.h"
#include "sound/pk_sound.h"
#include "tAlsaControl.h"

namespace {

// The amplifier needs this long after switching on before the first sample.
constexpr int64_t kAmplifierStartMs = 1000;

} // namespace

// Sets the master volume on every card that listHardware reports for the device. If asked, it then
// opens and releases the named PCM output once and repeats with openDevice false, so the volume is
// set again after the device has been opened. That second call cannot open the device or recurse.
void pk_sound::setVolume(uint8_t volume, const tString& device, bool openDevice) {
    std::vector<int> cards;
    alsa_->listHardware(cards, device);
    for (int card : cards) {
        const tString name = "hw:" + tString::fromInt(card);
        if (alsa_->setMasterVolumeOfDevice(name, volume)) log("snd : set volume for hardware %s o.k.", name.c_str());
        else log("snd : set volume for hardware %s failed", name.c_str());
    }
    if (device.empty() || !openDevice) return;
    alsa_->initPcmOutputWithName(device, nullptr);
    alsa_->releaseResource();
    setVolume(volume, device, false);
}

void pk_sound::prepareAudioOutput() { enableAmplifier(); }

// True when the device name from the parameters callback contains "pwmsp". Without a callback the
// name stays empty and the answer is false. The amplifier methods below do nothing in that case.
bool pk_sound::pwmAudio() {
    tString device;
    if (parameters_) parameters_(nullptr, nullptr, nullptr, &device);
    return device.contains("pwmsp");
}

// An initialised amplifierTimer_ marks the amplifier as switched on. A second call while the timer
// runs only logs, so the 1000 ms start delay counts from the first call; for example,
// prepareAudioOutput followed by a job's own enable still gives one switch-on.
void pk_sound::enableAmplifier() {
    if (!pwmAudio()) return;
    std::lock_guard<std::mutex> l(amplifierLock_);
    if (amplifierTimer_.initialized()) {
        log("snd : audio amplifier allready enabled");
        return;
    }
    log("snd : enable audio amplifier (prepare)");
    if (methods_->enableAudioAmplifier) methods_->enableAudioAmplifier(true);
    amplifierTimer_.setTimeout(kAmplifierStartMs);
}

// Calls enableAmplifier first, so a caller that skipped prepareAudioOutput still waits the full
// delay. The loop then polls every 10 ms, dropping the lock between polls so other amplifier calls
// can get in. Once the timer elapses it is cleared, and only then is the amplifier unmuted.
void pk_sound::waitAmplifierReady() {
    if (!pwmAudio()) return;
    enableAmplifier();
    for (;;) {
        {
            std::lock_guard<std::mutex> l(amplifierLock_);
            if (!amplifierTimer_.initialized()) break;
            if (amplifierTimer_.timeoutOccured()) {
                amplifierTimer_.clear();
                log("snd : audio amplifier delay elapsed");
                break;
            }
        }
        kt::clock().sleepMs(10);
    }
    if (methods_->unmuteAudioAmplifier) methods_->unmuteAudioAmplifier(true);
}

// Mutes before switching off, the reverse of the switch-on order. Clearing the timer lets the next
// enableAmplifier start a fresh delay.
void pk_sound::disableAmplifier() {
    if (!pwmAudio()) return;
    log("snd : disable audio amplifier");
    if (methods_->unmuteAudioAmplifier) methods_->unmuteAudioAmplifier(false);
    if (methods_->enableAudioAmplifier) methods_->enableAudioAmplifier(false);
    std::lock_guard<std::mutex> l(amplifierLock_);
    amplifierTimer_.clear();
}

// Sound has its own requester bit, so ending a speech job never withdraws
// another component's request.
void pk_sound::enterHighPower() {
    if (methods_->enterHighPowerMode) methods_->enterHighPowerMode(HIGH_POWER_SOUND);
}

void pk_sound::leaveHighPower() {
    if (methods_->leaveHighPowerMode) methods_->leaveHighPowerMode(HIGH_POWER_SOUND);
}

// False when the callback is absent.
bool pk_sound::nuanceLive() const {
    return methods_->get_globalBool && methods_->get_globalBool(CFG_BOOL_NUAN_LIVE);
}
