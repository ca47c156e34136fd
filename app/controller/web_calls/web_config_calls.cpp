// The configuration page's calls on the store (lock "_c" per call).
#include <algorithm>

#include "controller/pk_proxy.h"
#include "core/board_identity.h"
#include "core/pk_config.h"
#include "facade.h"
#include "mobile/apn_presets.h"
#include "webconfig/config_page_calls.h"

// Builds the configuration page's call table. Most entries call reach or reachVoid on config_,
// each once per call. The last argument does the work on pk_config, and reach's second argument
// sets the result type and default. A few entries go straight to pk_proxy members or to other
// sources, such as the APN presets and the board identity.
webconfig::tConfigPageCalls pk_proxy::configPageCalls() {
    webconfig::tConfigPageCalls calls;
    calls.userIsReseller = [](int user) {
        return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.users_userIsReseller_ts(user); });
    };
    calls.userAt = [](unsigned index, pk_user* copy, int* handle) {
        return reach(&pk_proxy::config_, false,
                     [&](pk_config& c) { return c.users_get_ts(index, copy, handle); });
    };
    calls.timeZone = []() {
        return reach(&pk_proxy::config_, tString(), [](pk_config& c) { return c.device_getTimezone(); });
    };
    // All three out-parameters are filled in one reachVoid, so role, source and port are read
    // together.
    calls.syncSettings = [](tePkSyncRole* role, tString* sourceIp, uint16_t* port) {
        reachVoid(&pk_proxy::config_, [&](pk_config& c) {
            *role = c.sync_getRole();
            *sourceIp = c.sync_getSourceIp();
            *port = c.sync_getPort();
        });
    };
    calls.setOperatingMode = [](tePkDeviceOperationMode mode) {
        // Any mode other than DPI, slideshow or dynamic falls back to normal operation.
        switch (mode) {
        case PK_OPMODE_DPI: setOperatingModeDpi(); break;
        case PK_OPMODE_SLIDESHOW: setOperatingModeSlideshow(); break;
        case PK_OPMODE_DYNAMIC: setOperatingModeDynamic(); break;
        default: setOperatingModeNormal(); break;
        }
        // The customer device interface follows the new mode.
        pcdi_reinit();
    };
    // Plain member addresses like this one are stored directly in the table, with no lock added
    // here.
    calls.slideshowInterval = &pk_proxy::slideshowInterval;
    calls.setSlideshowInterval = [](uint16_t seconds) {
        reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.setSlideShowInterval_s(seconds); });
    };
    calls.updateValues = [](int8_t minTemp, uint32_t updateTime_s, uint8_t balanceTime_s, int8_t updateTemp) {
        reachVoid(&pk_proxy::config_,
                  [&](pk_config& c) { c.updateValues(minTemp, updateTime_s, balanceTime_s, updateTemp); });
    };
    calls.timeSlotGet = [](unsigned index, tTimeSlot* out) {
        return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.timeSlot_get_ts(index, out); });
    };
    calls.timeSlotAdd = [](const tTimeSlot& s) {
        return reach(&pk_proxy::config_, false, [&](pk_config& c) {
            // The slot's activity bits are split into two flags: with ACT_DAB set and ACT_MOBILE
            // clear, the store gets true and false.
            return c.timeSlot_add_ts(s.name(), s.start(), s.stop(), s.activity() & tTimeSlot::ACT_DAB,
                                     s.activity() & tTimeSlot::ACT_MOBILE);
        });
    };
    calls.timeSlotSet = [](unsigned index, const tTimeSlot& slot) {
        return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.timeSlot_set_ts(index, slot); });
    };
    calls.timeSlotRemove = [](unsigned index) {
        return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.timeSlot_remove_ts(index); });
    };
    // mobile communication
    calls.mobilePukRequired = [] { return pk_proxy::mobile_pukRequired(); };
    calls.mobileSetPuk = [](const tString& puk) { return pk_proxy::mobile_setPuk(puk); };
    calls.apnPreset = [](unsigned index, tStringList* row) {
        // When no preset exists for the index, this returns false and leaves row untouched.
        const tApnPreset* p = mobile_apn_getApn(index);
        if (!p) return false;
        *row = {p->label, p->apn, p->dialString, p->userName, p->password, p->creditQuery};
        return true;
    };
    // OpenVPN tunnels
    calls.openVpnGet = [](unsigned index, tOpenVpn* copy) {
        return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.openVpn_get_ts(index, copy); });
    };
    calls.openVpnAdd = [] { reachVoid(&pk_proxy::config_, [](pk_config& c) { c.openVpn_add_ts(); }); };
    calls.openVpnRemove = [](unsigned index) {
        reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.openVpn_remove_ts(index); });
    };
    calls.openVpnChange = [](unsigned index, const tOpenVpn& v) {
        return reach(&pk_proxy::config_, false, [&](pk_config& c) {
            // Every stored field of the tunnel is passed to the store. The id, error count and run
            // state are not passed, and the index picks the entry.
            return c.openVpn_changeEntry_ts(index, v.name, v.enabled, v.server, v.port, v.tcp, v.compression, v.tun,
                                            v.caFile, v.certFile, v.keyFile, v.ovpnFile, v.keepAliveEna,
                                            v.keepAliveInterval, v.keepAliveTimeout, v.singleFile);
        });
    };
    // keys and gestures
    calls.gestureSensor = [] { return pk_proxy::gesture_enabled(); };
    calls.proximityThreshold = [] {
        // Gives 800 as the default threshold.
        return reach(&pk_proxy::config_, uint16_t(800), [](pk_config& c) { return c.gesture_getProxyApproachTriggerValue(); });
    };
    calls.setProximityThreshold = [](uint16_t value) {
        reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.gesture_setProxyApproachTriggerValue(value); });
    };
    calls.setKey = [](int key, const tstKeyInfo& info) {
        // All three key settings are written under one reachVoid.
        reachVoid(&pk_proxy::config_, [&](pk_config& c) {
            c.key_setUsage(key, info.usage);
            c.key_setEvent(key, info.event);
            c.key_setLogicalDisplay(key, info.logicalDisplay);
        });
    };
    calls.globalIntBounds = [](teCfgVlaueInt index, int* min, int* max) {
        return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.get_globalIntBoundaries(index, min, max); });
    };
    // speech
    calls.ttsGet = [](webconfig::tTtsSettings* out) {
        // Copies eight settings in one reach and always returns true from inside it.
        return reach(&pk_proxy::config_, false, [&](pk_config& c) {
            out->pitch = c.tts_getPitch();
            out->speed = c.tts_getSpeed();
            out->testText = c.tts_getTestText();
            out->voiceName = c.tts_nuance_getVoiceName();
            out->engine = c.tts_getEngineType();
            out->trigger = c.tts_getTigger();
            out->lang = c.tts_getLang();
            out->soundHw = c.tts_getSelectedSndHwIdx();
            return true;
        });
    };
    calls.ttsApply = [](const webconfig::tTtsSettings& in) {
        // Six settings are stored under the lock. Sound hardware and language then go through
        // proxy calls outside it, and tts_init runs last, after both are set.
        reachVoid(&pk_proxy::config_, [&](pk_config& c) {
            c.tts_setPitch(in.pitch);
            c.tts_setSpeed(in.speed);
            c.tts_setTestText(in.testText);
            c.tts_nuance_setGermanVoiceName(in.voiceName);
            c.tts_setEngineType(tePkTtsEngineType(in.engine));
            c.tts_setTigger(teTtsTrigger(in.trigger));
        });
        pk_proxy::tts_setHwByIndex(in.soundHw, nullptr);
        pk_proxy::tts_setLang(tePkTtsLang(in.lang));
        pk_proxy::tts_init();
    };
    calls.ttsVoices = [] { return pk_proxy::tts_nuance_getVoiceList(); };
    // device sections
    calls.getImageSettings = &pk_proxy::getImageOperationSettings;
    calls.setImageSettings = &pk_proxy::setImageOperationSettings;
    calls.maxSpiFreq_MHz = []() {
        return reach(&pk_proxy::config_, 0, [](pk_config& c) { return int(c.dispCfg_getMaxSpiFreq_MHz_ts()); });
    };
    calls.optionIntBounds = [](teCfgVlaueInt index, int* min, int* max) {
        return reach(&pk_proxy::config_, false,
                     [&](pk_config& c) { return c.get_globalIntBoundaries(index, min, max); });
    };
    calls.pcdiInit = &pk_proxy::pcdi_reinit;
    calls.kelosAddress = []() { return int(pk_proxy::kelos_getAddr()); };
    calls.setKelosAddress = &pk_proxy::kelos_setAddress;
    calls.deviceRotation = []() {
        return reach(&pk_proxy::config_, 0, [](pk_config& c) { return int(c.deviceRotation()); });
    };
    calls.frames = []() {
        // Copies the frames in index order, from 0 up to frm_count.
        return reach(&pk_proxy::config_, std::vector<tFrame>(), [](pk_config& c) {
            std::vector<tFrame> frames;
            for (unsigned i = 0; i < c.frm_count(); ++i) frames.push_back(c.frm_get(i));
            return frames;
        });
    };
    // Replaces the whole frame list. It starts from every stored id, changes or stores each frame
    // sent, and drops that frame's id from the list. Any id left over is removed. For example, if
    // the store holds 1, 2 and 3 and the page sends 1 and 3, frame 2 is removed.
    calls.replaceFrames = [](const std::vector<tFrame>& frames) {
        return reach(&pk_proxy::config_, false, [&](pk_config& c) {
            std::vector<uint32_t> gone = c.frm_getListOfFrameIds();
            bool stored = true;
            for (const tFrame& f : frames) {
                // The change call comes before && stored, so every frame is still written after an
                // earlier failure, and the result is false if any write failed.
                stored = c.frm_change_ts(f.name, f.left, f.top, f.width, f.height, f.id, f.logicalDisplay,
                                         f.realtimeTimeout_s) && stored;
                gone.erase(std::remove(gone.begin(), gone.end(), uint32_t(f.id)), gone.end());
            }
            // Removal runs even when a change failed, and it narrows each id to uint16_t.
            for (uint32_t id : gone) c.frm_remove(uint16_t(id));
            return stored;
        });
    };
    calls.imgConfigChanged = &pk_proxy::img_configChanged;
    calls.lcdActive = []() {
        tBoardIdentity identity;
        // Reports false when the board identity cannot be read.
        return pk_proxy::bid_getIdentity(&identity) && identity.lcdActive;
    };
    calls.lcdGet = [](webconfig::tLcdSettings* out) {
        return reach(&pk_proxy::config_, false, [&](pk_config& c) {
            out->kelosAddress = c.lcd_getKelosAddress();
            out->defaultText = c.lcd_getDefaultDisplayText();
            out->scrollSpeed_ms = c.lcd_getScrollSpeed_ms();
            out->source = c.lcd_getSource();
            return true;
        });
    };
    calls.lcdSetKelosAddress = &pk_proxy::lcd_setKelosAddress;
    calls.lcdSetDefaultText = &pk_proxy::lcd_setDefaultDisplayText;
    calls.lcdSetScrollSpeed = &pk_proxy::lcd_setScrollSpeed_ms;
    calls.lcdSetSource = [](int source) {
        // The page's integer is cast straight to teLcdSource.
        reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.lcd_setSource(pk_config::teLcdSource(source)); });
    };
    return calls;
}
