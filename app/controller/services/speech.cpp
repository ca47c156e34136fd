// Speech coordination: whether an update is spoken, the speech texts of the
// images, the speech engine's settings and the sound card speech goes to.
// Each member takes the configuration, file list and sound locks one after
// the other, never nested.
#include "controller/sound_factory.h"
#include "controller/system_root.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "core/pk_fileList.h"
#include "core/tImageInfo.h"
#include "core/tParam.h"
#include "facade.h"
#include "kt/tFile.h"
#include "tAlsaControl.h"

namespace {

// Volume handed out when the audio configuration cannot be read.
constexpr uint8_t kDefaultVolume = 80;

} // namespace

bool pk_proxy::ttsExecutionRequired(const tString& file, teUpdateSource source, tString& text, bool withText) {
    // configured tells an unreachable configuration apart from one whose trigger is
    // TTS_TRIGGER_NONE; both end in false.
    bool configured = false;
    const teTtsTrigger trigger = reach(&pk_proxy::config_, TTS_TRIGGER_NONE, [&](pk_config& c) {
        configured = true;
        return c.tts_getTigger();
    });
    if (!configured) return false;
    // A display update trigger qualifies every source; a key stroke trigger qualifies only updates
    // from the slideshow key.
    const bool qualifies = trigger == TTS_TRIGGER_DISPLAY_UPDATE ||
                           (trigger == TTS_TRIGGER_KEY_STROKE && source == UPD_SRC_SLIDESHOW_KEY);
    if (!qualifies) return false;
    // Callers that need no text get the decision alone, without a file list lookup.
    if (!withText) return true;
    tImageInfo info;
    const tString name = file.fileName();
    // The image is looked up by file name only, and the answer is true only for a non-empty speech
    // text.
    reach(&pk_proxy::fileList_, false, [&](pk_fileList& f) { return f.getFileConfig(name, &info); });
    text = info.ttsText;
    return !text.empty();
}

bool pk_proxy::tts_updateTtsTextForImage(const tString& image, const tString& text, bool prepare, bool quiet) {
    // The sound job is prepared even when the file list did not store the text; the return value
    // reports only the store.
    const bool stored = reach(&pk_proxy::fileList_, false,
                              [&](pk_fileList& f) { return f.updateTtsTextForImage_ts(image, text, quiet); });
    reachVoid(&pk_proxy::sound_, [&](tSoundJobs& s) { s.prepareTtsJob(text, image, prepare); });
    return stored;
}

void pk_proxy::removeTts(const tString& file, bool ofVhcmImage) {
    tString name = file;
    if (ofVhcmImage) {
        // For a VHCM image the cleared entry is that of the image the configuration assigns to
        // file, by its file name.
        name = reach(&pk_proxy::config_, tString(),
                     [&](pk_config& c) { return c.vhcm_getAssignedVhcmImage_(file).fileName(); });
        dfi_ovra_log("prxy: remove tts for vhci img of file (%s)", file.c_str());
    } else {
        dfi_ovra_log("prxy: remove tts for file (%s)", file.c_str());
    }
    // Reading creates the entry of an image that has none, so the cleared
    // text is stored either way.
    reachVoid(&pk_proxy::fileList_, [&](pk_fileList& f) {
        tImageInfo info;
        f.getFileConfig(name, &info);
        info.ttsText.clear();
        f.setFileConfig(&info, true, false, true);
    });
}

void pk_proxy::tts_getParameter(uint16_t* pitch, uint16_t* speed, uint8_t* volume, tString* device) {
    tAudio audio;
    // The audio configuration is read before the configuration lock is taken, so the two are not
    // nested.
    const uint8_t level = audio_getConfig(&audio) ? audio.volume : kDefaultVolume;
    // Null outputs are skipped, and volume is written only together with the configuration values.
    reachVoid(&pk_proxy::config_, [&](pk_config& c) {
        if (pitch) *pitch = c.tts_getPitch();
        if (speed) *speed = c.tts_getSpeed();
        if (volume) *volume = level;
        if (device) *device = c.tts_getDefaultDevice();
    });
}

void pk_proxy::tts_init() {
    // Nuance, German and an empty voice are what the engine is started with if the configuration
    // is not reached.
    tePkTtsEngineType type = PK_TTS_NUANCE;
    tePkTtsLang language = PK_TTS_LANG_GERMAN;
    tString voice;
    reachVoid(&pk_proxy::config_, [&](pk_config& c) {
        type = c.tts_getEngineType();
        language = c.tts_getLang();
        voice = c.tts_nuance_getVoiceName();
    });
    reachVoid(&pk_proxy::sound_, [&](tSoundJobs& s) { s.initEngine(type, language, voice); });
}

void pk_proxy::tts_setLang(tePkTtsLang language) {
    // The sound engine hears of the language only when it differs from the stored one, so setting
    // the current language again does nothing.
    const bool changed = reach(&pk_proxy::config_, false, [&](pk_config& c) {
        if (c.tts_getLang() == language) return false;
        c.tts_setLang(language);
        return true;
    });
    if (!changed) return;
    reachVoid(&pk_proxy::sound_, [&](tSoundJobs& s) { s.pico_setLanguage(language); });
}

tStringList pk_proxy::tts_nuance_getVoiceList() {
    return reach(&pk_proxy::sound_, tStringList(), [](tSoundJobs& s) { return s.nuance_getAvailableVoices(); });
}

bool pk_proxy::tts_setHwByIndex(unsigned index, bool* changed) {
    tSoundDeviceList devices;
    tAlsaControl::listDevices(devices);
    // An index past the device list selects no device; then index 0, an empty name and card 0 are
    // stored and written.
    const tSoundDevice* device = devices.getSoundDeviceByIndex(index);
    tString name;
    int card = 0;
    unsigned storedIndex = 0;
    if (device) {
        name = device->name;
        card = device->cardIndex;
        storedIndex = index;
        dfi_ovra_log("prxy: found matching sound card (lstIdx: %d, name: '%s', iface: '%s', crdIdx: %d)",
                     static_cast<int>(index), device->name.c_str(), device->iface.c_str(), card);
    } else {
        dfi_ovra_log("prxy: did not find matching sound card, cfg first card as default");
    }
    reachVoid(&pk_proxy::config_, [&](pk_config& c) {
        // Both settings are stored, whichever of them changed.
        const bool indexChanged = c.tts_setSelectedSndHwIdx(static_cast<uint16_t>(storedIndex));
        const bool nameChanged = c.tts_setDefaultDevice(name);
        if (changed) *changed = indexChanged || nameChanged;
    });

    dfi_ovra_log("prxy: configure asound.conf to hw idx %d", card);
    tEnvironment environment;
    getSysEnv(&environment);
    tString text;
    // The control card line is added only when the kernel release contains "5.2"; for card 1 the
    // file otherwise holds defaults.pcm.card 1 followed by the dmix rate line.
    if (environment.kernelRelease.contains("5.2")) text += "defaults.ctl.card " + tString::fromInt(card) + "\n";
    text += "defaults.pcm.card " + tString::fromInt(card) + "\n";
    text += "defaults.pcm.dmix.rate 44100\n";
    // Written whole beside the old file and moved over it: a sign that
    // loses power meanwhile keeps a complete file, old or new.
    const tString path = ovra::systemPath("/etc/asound.conf");
    if (!tFile::writeFileAtomic(path.c_str(), text.data(), text.size()))
        dfi_ovra_log("prxy: failed to write %s", path.c_str());
    // The answer reports only whether the index matched a device; a failed write of asound.conf is
    // logged but does not change it.
    return device != nullptr;
}

void pk_proxy::createSound() {
    const ovra::tSoundFactory factory = ovra::soundFactory();
    // Without an installed factory no sound object exists and tts_init is not run.
    if (!factory) {
        dfi_ovra_log("prxy: no sound thread (no sound factory installed)");
        return;
    }
    {
        tLockGuard guard(sound_.lock, "");
        sound_.object = factory(&methods_, s_sWorkDirectory, &pk_proxy::tts_getParameter);
    }
    // Called after the sound lock is released, since tts_init reaches the configuration and then
    // the sound object itself.
    tts_init();
}
