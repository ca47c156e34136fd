// The endpoint's actions that change settings of the configuration store.
// Each reads the record whole, changes only the fields the page sends and
// stores it back; the save reasons name the action.
#include <algorithm>

#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "core/pk_lang.h"
#include "core/tImageInfo.h"
#include "facade.h"
#include "json_checks.h"
#include "kt/html_escape.h"
#include "json_endpoint.h"
#include "kt/safe_name.h"
#include "tAlsaControl.h"
#include "web/tWebQuery.h"
#include "webcore/pk_web_dropDownLists.h"

namespace {

// Indices into the phrase table, shown through footerPhrase.
enum : unsigned {
    PHRASE_IMAGE_CONFIG_CHANGED = 518,
    PHRASE_CONFIG_SAVED = 549,
};

// The longest customer code: the section's field takes 16 characters.
constexpr size_t kMaxCustomerCode = 16;

// Reads the whole number key into *field when it is sent and lies within
// min ... max; otherwise *field stays and the answer names the field.
template <typename T>
tString boundedInt(const tAjaxRequest& r, const char* key, int64_t min, int64_t max, T* field) {
    // An absent key leaves the field and adds no refusal, so a page may send only some of the
    // fields.
    if (!r.json.has(key)) return tString();
    // The default min - 1 lies outside the range, so a key that is sent but is no whole number is
    // refused: "cfgLogFileCnt": "abc" reads as 0, below 1.
    const int64_t value = r.integer(key, min - 1);
    // Callers concatenate these texts; cfgLogFileCnt 0 yields " cfgLogFileCnt must lie from 1 to
    // 99;".
    if (value < min || value > max)
        return tString::sprintfmt(" %s must lie from %lld to %lld;", key, static_cast<long long>(min),
                                  static_cast<long long>(max));
    *field = static_cast<T>(value);
    return tString();
}

// A refused change: logged and told in the footer; nothing is stored.
void refuse(const char* what, const tString& why) {
    // The leading space of boundedInt's text is trimmed: "log config not stored: cfgLogIntSlow
    // must lie from 1 to 999;".
    const tString text = tString(what) + " not stored: " + why.trim();
    dfi_ovra_log("ajax: %s", text.c_str());
    tJsonEndpoint::footerText(text);
}

uint16_t clamp16(int64_t value, uint16_t low, uint16_t high) {
    // The value is cut to 16 bits before it is clamped, so an input outside 0 to 65535 wraps
    // first: 70000 becomes 4464, which a 1 to 9000 range keeps, and -1 becomes 65535, which clamps
    // to high.
    const uint16_t v = static_cast<uint16_t>(value);
    return v < low ? low : (v > high ? high : v);
}

} // namespace

void tJsonEndpoint::imageConfig(const tAjaxRequest& r, tJson&) {
    const tString img = r.img.fileName();
    tImageInfo info;
    // The whole image record is read first so that the fields this action does not set survive the
    // store.
    if (!pk_proxy::getFileConfig(img, &info)) {
        dfi_ovra_log("ajax: failed to get image config (img: %s)", img.c_str());
        return;
    }
    // Flags the request lacks are written as false, except removeTtsOnPcdiFallback, which defaults
    // to true.
    info.slideshow = r.flag("slideshow");
    info.removeOnPcdiFallback = r.flag("removeOnPcdiFallback");
    info.removeTtsOnPcdiFallback = r.flag("removeTtsOnPcdiFallback", true);
    // The speech text is replaced even when the page sends none.
    info.ttsText = r.tts;
    if (!pk_proxy::setFileConfig(&info, false, true, true)) {
        dfi_ovra_log("ajax: failed to set image config (img: %s)", img.c_str());
        return;
    }
    dfi_ovra_log("ajax: updated image config (img: %s, text: %s, slide/key: %u)", img.c_str(), r.tts.c_str(),
                 info.slideshow ? 1u : 0u);
    footerPhrase(PHRASE_IMAGE_CONFIG_CHANGED);
}

void tJsonEndpoint::submitAndPlayTts(const tAjaxRequest& r, tJson&) {
    dfi_ovra_log("ajax: should set new tts text and play it (img: %s)", r.img.c_str());
    // The text is stored for the image first; it is spoken through the device event only when not
    // empty, with the image's file name as second argument.
    pk_proxy::tts_updateTtsTextForImage(r.img.fileName(), r.tts, true, false);
    if (!r.tts.empty()) pk_proxy::addDeviceEvent(PK_EVENT_SPEAK_TEXT, tStringList{r.tts, r.img.fileName()});
}

void tJsonEndpoint::playTts(const tAjaxRequest& r, tJson&) {
    dfi_ovra_log("ajax: should play tts text");
    tAudio audio;
    // Without an audio record the volume is compared against 80, so a page sending 80 changes
    // nothing.
    if (!pk_proxy::audio_getConfig(&audio)) audio.volume = 80;
    bool changed = false;
    pk_proxy::reachVoid(&pk_proxy::config_, [&](pk_config& c) {
        changed = c.tts_setPitch(static_cast<uint16_t>(r.integer("pitch", 80)));
        // The setter stands left of ||, so the speed is always set even when the pitch already
        // reported a change; pitch and speed default to 80 when missing.
        changed = c.tts_setSpeed(static_cast<uint16_t>(r.integer("speed", 80))) || changed;
    });
    // vol is cut to 8 bits before the comparison, so 300 becomes 44; 101 to 255 pass the test and
    // are capped at 100.
    const uint8_t volume = static_cast<uint8_t>(r.integer("vol", 80));
    if (volume != audio.volume) {
        audio.volume = volume > 100 ? 100 : volume;
        changed = pk_proxy::audio_setConfig(&audio) || changed;
    }
    // The page's sound output list is the sound card list and, last, ALSA's
    // default device: the entry is chosen by its name as the list shows it
    // (the default device stores no card, so the first card plays), and a
    // name that is not in the list changes nothing.
    const tString hw = r.text("hw");
    if (!hw.empty()) {
        tSoundDeviceList devices;
        tAlsaControl::listDevices(devices);
        // The default device gets the index equal to the card count, one past the last card,
        // matching its place at the end of the list; otherwise -1 until a shown name matches.
        int index = hw == pk_web_htmlDropDown_soundOutputDevice::kDefaultDevice ? static_cast<int>(devices.count()) : -1;
        // Stops at the first card whose shown name equals the request.
        for (size_t i = 0; i < devices.count() && index < 0; ++i)
            if (soundOutputShownName(devices.getSoundDeviceByIndex(i)->name) == hw) index = static_cast<int>(i);
        if (index >= 0) {
            bool hwChanged = false;
            pk_proxy::tts_setHwByIndex(static_cast<unsigned>(index), &hwChanged);
            changed = hwChanged || changed;
        } else {
            dfi_ovra_log("ajax: sound output '%s' unknown, kept", kt::htmlEscape(hw).c_str());
        }
    }
    // Speech not tied to an image is stored and spoken under the name "direct".
    pk_proxy::tts_updateTtsTextForImage("direct", r.tts, true, false);
    if (!r.tts.empty()) pk_proxy::addDeviceEvent(PK_EVENT_SPEAK_TEXT, tStringList{r.tts, "direct"});
    // One save covers pitch, speed, volume and device; nothing is saved when no setter reported a
    // change.
    if (changed) pk_proxy::saveConfig("ajx.ctx: basic config");
}

void tJsonEndpoint::generalConfig(const tAjaxRequest& r, tJson&) {
    const tString name = r.text("devName");
    // devLang defaults to 1 when missing or unreadable; it must be a valid language from 0 to
    // PK_LANG_NONE, or nothing at all changes.
    const int64_t language = r.text("devLang").toInt64Def(1);
    if (!pk_lang::valid(static_cast<tePkLang>(language)) || language < 0 || language > PK_LANG_NONE) {
        dfi_ovra_log("ajax: general config: language %lld unknown, nothing changed", static_cast<long long>(language));
        return;
    }
    const tString zone = r.text("sysTimezone");
    // The zone is checked before any state is touched, so a bad zone also leaves name, language
    // and clock as they were.
    if (!ovra::isTimezoneName(zone)) {
        dfi_ovra_log("ajax: general config: time zone '%s' unknown, nothing changed", zone.c_str());
        return;
    }
    // Missing or unreadable coordinates fall back to the proxy's defaults, not to the stored
    // values.
    const float latitude = static_cast<float>(r.text("posLat").toDoubleDef(pk_proxy::DEFAULT_LATITUDE));
    const float longitude = static_cast<float>(r.text("posLon").toDoubleDef(pk_proxy::DEFAULT_LONGITUDE));
    // Called before the time zone and the clock are changed below.
    pk_proxy::pwrCntrl_waitForNewTime();
    bool zoneChanged = false;
    pk_proxy::reachVoid(&pk_proxy::config_, [&](pk_config& c) {
        // Compared before the assignment, so sending the stored zone again yields no restart note.
        zoneChanged = cfgValues(c).timezone != zone;
        cfgValues(c).timezone = zone;
    });
    // A page that sends no date leaves the clock alone instead of setting
    // it to the defaults' day in 2017.
    if (r.json.has("sysDtYear")) {
        // Only the year's presence is tested; a missing month, day or time of day falls back to
        // 12, 24 and zero.
        pk_proxy::time_setFromExternalSource(
            static_cast<uint16_t>(r.integer("sysDtYear", 2017)), static_cast<uint8_t>(r.integer("sysDtMonth", 12)),
            static_cast<uint8_t>(r.integer("sysDtDay", 24)), static_cast<uint8_t>(r.integer("sysDtHour", 0)),
            static_cast<uint8_t>(r.integer("sysDtMinute", 0)), static_cast<uint8_t>(r.integer("sysDtSecond", 0)),
            "webIface");
    }
    pk_proxy::setGeneralDeviceConfig(name, static_cast<tePkLang>(language), latitude, longitude);
    footerPhrase(PHRASE_CONFIG_SAVED);
    // The program takes its time zone at its start.
    if (zoneChanged) footerText("the new time zone " + zone + " takes effect after a restart");
}

void tJsonEndpoint::illumination(const tAjaxRequest& r, tJson&) {
    tAuxControl aux;
    pk_proxy::auxCntrl_getCfg(&aux);
    const tString mode = r.text("cfgIlumOpMode");
    // A mode text that matches none of the four leaves opMode as loaded.
    if (mode == "cfgIlumOpModePermOn") aux.opMode = 1;
    else if (mode == "cfgIlumOpModePermOff") aux.opMode = 0;
    else if (mode == "cfgIlumOpModeTimed") aux.opMode = 2;
    else if (mode == "cfgIlumOpModeKeyStroke") aux.opMode = 3;
    // Cut to 8 bits before clamping: 300 becomes 44, and 0 becomes 1.
    aux.onTime_s = static_cast<uint8_t>(clamp16(static_cast<uint8_t>(r.integer("cfgIlumTime", 20)), 1, 254));
    // The ratio is likewise cut to 8 bits, so 200 stays 200 and clamps to 100, while 300 becomes
    // 44.
    aux.pwmRatio = static_cast<uint8_t>(clamp16(static_cast<uint8_t>(r.integer("cfgIlumPwmRatio", 100)), 0, 100));
    // Ranges and voltages are clamped, never refused, so a value inside 0 to 65535 but outside its
    // bounds is stored at the nearer bound.
    aux.rangeOffset = clamp16(r.integer("cfgIlumRange", 1500), 1, 9000);
    aux.minRange = clamp16(r.integer("cfgIlumMinRange", 255), 1, 9000);
    aux.proxyRate = clamp16(r.integer("cfgIlumRangeRate", 10), 1, 100);
    aux.considerProxyRate = r.flag("cfgIllConsProxRate");
    // The voltages default to 11000 and 12500 when missing and are each clamped into their own
    // range.
    aux.offVoltage = clamp16(r.integer("UsysLow", 11000), 10500, 12500);
    aux.onVoltage = clamp16(r.integer("UsysHigh", 12500), 11000, 13000);
    aux.fromDuskTillDawn = r.flag("cfgIllFDTD");
    // The record goes to the illumination control first, proximity sensing is set up from it, and
    // only then is the configuration saved.
    pk_proxy::auxCntrl_setCfg(&aux);
    pk_proxy::auxCntrl_configureProximity(false);
    footerPhrase(PHRASE_CONFIG_SAVED);
    pk_proxy::saveConfig("ajx.ctx: illumination config");
}

void tJsonEndpoint::logConfig(const tAjaxRequest& r, tJson&) {
    tLogConfig log;
    // The loaded record keeps every field the page does not send.
    pk_proxy::getLogConfig(&log);
    // The bounds of the section's fields: a file of a few lines, no log
    // file or a record written without pause would lose the log.
    const tString refusal = boundedInt(r, "cfgLogIntSlow", 1, 999, &log.slowInterval) +
                            boundedInt(r, "cfgLogIntFast", 1, 999, &log.fastInterval) +
                            boundedInt(r, "cfgLogFileSize", 10000, 99999999, &log.fileSize) +
                            boundedInt(r, "cfgLogFileCnt", 1, 99, &log.fileCount);
    // One bad field refuses them all: none of the four numbers and neither flag is stored.
    if (!refusal.empty()) {
        refuse("log config", refusal);
        return;
    }
    // Missing flags keep their loaded value, unlike the image settings, where a missing flag reads
    // false.
    log.sysLog = r.flag("cfgLogSysEna", log.sysLog);
    log.envLog = r.flag("cfgLogEnvEna", log.envLog);
    footerPhrase(PHRASE_CONFIG_SAVED);
    pk_proxy::reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.setLogConfig(&log); });
    pk_proxy::saveConfig("ajx.ctx: log config");
}

void tJsonEndpoint::calamityModeConfig(const tAjaxRequest& r, tJson&) {
    tCalamityModeConfig calamity;
    pk_proxy::getCalamityModeConfig(&calamity);
    const tString reference = r.text("cfgCalModeRefImage");
    // The section offers the system images that are SVG files, or none.
    const tStringList images = pk_proxy::listSystemImages();
    const bool offered =
        reference.toLower().endsWith(".svg") && std::find(images.begin(), images.end(), reference) != images.end();
    // An empty reference is accepted and clears the setting; otherwise the name must end in ".svg"
    // in any case and be listed exactly among the system images.
    if (!reference.empty() && !offered) {
        refuse("calamity mode", "the reference file is no SVG system image");
        return;
    }
    // A missing enable flag reads as false, and missing tags are stored as empty text.
    calamity.userEna = r.flag("cfgCalModeUserEna");
    calamity.refSvgFile = reference;
    calamity.ewfStartTag = r.text("cfgCalModeStartStr");
    calamity.ewfEndTag = r.text("cfgCalModeEndStr");
    pk_proxy::reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.setCalamityModeConfig(&calamity); });
    pk_proxy::saveConfig("ajx.ctx: calamity mode");
}

void tJsonEndpoint::basicConfig(const tAjaxRequest& r, tJson& reply) {
    // The section is shown only to the reseller and the maker service.
    const bool reseller =
        pk_proxy::reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.users_userIsReseller_ts(r.user); });
    if (!reseller) {
        dfi_ovra_log("ajax: change basic configuration not allowed (user %d)", r.user);
        reply.set("refused", true);
        return;
    }
    tFallbackConfig fallback;
    tFrameList frames;
    tBasicConfig basic;
    // Every record is read before any check, so a refusal stores none of them.
    pk_proxy::getFallbackConfig(&fallback);
    pk_proxy::getFrameList(&frames, true);
    pk_proxy::getBasicConfig(&basic);
    tServerConn connection;
    uint16_t syncPort = 0;
    pk_proxy::reachVoid(&pk_proxy::config_, [&](pk_config& c) {
        c.srvConn_get(&connection);
        syncPort = c.sync_getPort();
    });

    // Every field keeps its value unless the request sends it.
    tString refusal = boundedInt(r, "cfgCusSrvPort", 0, 65535, &connection.port) +
                      boundedInt(r, "cfgSyncPort", 0, 65535, &syncPort) +
                      boundedInt(r, "cfgCusSrvRtFrame", 0, 65535, &connection.rtFrame);
    if (r.json.has("cfgCustomer")) {
        basic.cus = r.text("cfgCustomer");
        // The code is set in the local copy before the check; the refusal below keeps it from
        // being stored.
        if (basic.cus.size() > kMaxCustomerCode) refusal += " customer code longer than 16 characters;";
    }
    // The check also covers the stored server when the request omits it; an empty server is
    // accepted.
    const tString server = r.json.has("cfgCusSrvAddr") ? r.text("cfgCusSrvAddr") : connection.server;
    if (!server.empty() && !ovra::isIpOrHostName(server)) refusal += " server is no address or host name;";
    if (!refusal.empty()) {
        refuse("basic config", refusal);
        return;
    }
    connection.server = server;
    connection.ena = r.flag("cfgCusSrvConnEna", connection.ena);

    // Image names become paths later: only the file name is kept.
    if (r.json.has("cusSrvRtFbImg")) {
        // The list is rebuilt with one entry per frame, each taken by index from the array and cut
        // to its file name.
        fallback.srvConnRtImages.clear();
        for (unsigned j = 0; j < frames.count(); ++j)
            fallback.srvConnRtImages.push_back(r.json.arrayString("cusSrvRtFbImg", static_cast<int>(j)).fileName());
    }
    fallback.srvConnFbEna = r.flag("cfgCusSrvRtFbEna", fallback.srvConnFbEna);
    // The fallback record is stored ahead of the connection, sync and basic settings, which go in
    // together below.
    pk_proxy::setFallbackConfig(&fallback);

    const tString syncSource = r.text("cfgSyncSourceIp");
    pk_proxy::reachVoid(&pk_proxy::config_, [&](pk_config& c) {
        c.srvConn_set(&connection);
        c.sync_setPort(syncPort);
        // The role defaults to the stored one; a value outside NONE to DRAIN is ignored, not
        // refused.
        const int64_t syncRole = r.integer("cfgSyncRole", c.sync_getRole());
        if (syncRole >= PK_SYNC_ROLE_NONE && syncRole <= PK_SYNC_ROLE_DRAIN)
            c.sync_setRole(static_cast<tePkSyncRole>(syncRole));
        // A sync source that is neither empty nor an address is skipped silently, while a bad
        // server address above refuses the whole change.
        if (r.json.has("cfgSyncSourceIp") && (syncSource.empty() || ovra::isIpOrHostName(syncSource)))
            c.sync_setSourceIp(syncSource);
        // Pairs of request keys and members; a key the request lacks keeps the member's current
        // value.
        const struct {
            const char* key;
            bool tBasicConfig::*field;
        } flags[] = {
            {"cfgStartupPcdiActive", &tBasicConfig::pcdiEna},
            {"cfgStartupSoundActive", &tBasicConfig::audioEna},
            {"dabRecvEna", &tBasicConfig::dabEna},
            {"illuminationEna", &tBasicConfig::illuminationEna},
            {"mobileUmtsEna", &tBasicConfig::mobileEna},
            {"cfgStartupWifiSysEna", &tBasicConfig::wifiEna},
            {"suShowAllFiles", &tBasicConfig::showAllFilesEna},
            {"sleep", &tBasicConfig::saveEnergyEna},
            {"cfgStartupUseDeltaWaveforms", &tBasicConfig::deltaWfrmsEna},
            {"CfgBcCalamityModeActive", &tBasicConfig::calamityModeEna},
            {"cfgUsePartUpdateOfEpdc", &tBasicConfig::partUpdateOfEpdc},
            {"cfgStartupVisualHandicappedMode", &tBasicConfig::vhcmEna},
            {"cfgStartupEpdcPartialUpdate", &tBasicConfig::partialUpdateEna},
            {"CfgBcPowerDownCpu", &tBasicConfig::powerDownCpu},
            {"CfgBcUseWtwf", &tBasicConfig::useWtwf},
            {"CfgBcUseMobUart", &tBasicConfig::useMobileUart},
        };
        for (const auto& f : flags) basic.*f.field = r.flag(f.key, basic.*f.field);
        const bool slideshowKey = c.get_globalBool(CFG_BOOL_WEB_NEW_IMAGE_SLIDESHOW_KEY);
        // The new-image slideshow key is a global flag, kept as stored when the request omits it.
        c.set_globalBool(CFG_BOOL_WEB_NEW_IMAGE_SLIDESHOW_KEY, r.flag("cfgAutoSlideshowKeyNewFilesWeb", slideshowKey));
        c.setBasicConfig(&basic);
    });
    footerPhrase(PHRASE_CONFIG_SAVED);
    pk_proxy::saveConfig("ajx.ctx: basic config");
}

void tJsonEndpoint::customerInterfaceImages(const tAjaxRequest& r, tJson& reply) {
    // These image names come from the URL's query string, not from the posted object.
    const tWebQuery query(r.query);
    tPcdiParam pcdi;
    pk_proxy::pcdi_getCfg(&pcdi);
    struct Kind {
        const char* key;
        tString tPcdiParam::*field;
        const char* reason;
    };
    static const Kind kinds[] = {
        {"pcdiRtImg", &tPcdiParam::realtimeImage, "ajx.ctx: set pcdi rt image"},
        {"pcdiDefImg", &tPcdiParam::defaultImage, "ajx.ctx: set pcdi default image"},
        {"pcdiFbImg", &tPcdiParam::ncFbImg, "ajx.ctx: set pcdi nc fb image"},
    };
    bool changed = false;
    // Only the first kind with a non-empty query value is handled, since every path past the empty
    // test ends in break; a query naming two kinds changes at most the first.
    for (const Kind& kind : kinds) {
        const tString value = query.value(kind.key);
        if (value.empty()) continue;
        const tString name = value.fileName();
        // An unsafe name ends the action with changed false and nothing stored.
        if (!kt::isSafeBaseName(name)) {
            dfi_ovra_log("ajax: customer interface image '%s' is no file name, nothing changed",
                         kt::htmlEscape(value).c_str());
            break;
        }
        // A name equal to the stored one is neither stored nor saved, and changed stays false.
        if (name != pcdi.*kind.field) {
            pcdi.*kind.field = name;
            pk_proxy::pcdi_setCfg(&pcdi);
            pk_proxy::saveConfig(kind.reason);
            changed = true;
        }
        break;
    }
    // The page learns from changed whether anything was stored.
    reply.set("changed", changed);
}
