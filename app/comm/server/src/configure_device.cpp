// "configureDevice": groups of settings in one telegram, each merged into
// the current record, clamped to what its field holds, written back, and
// saved once with the reason of the last group applied.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/cfg_structs.h"
#include "core/dfi_ovra_log.h"
#include "core/tParam.h"
#include "json/tJson.h"
#include "masked_secret.h"
#include "protocol/pk_messageConfig.h"
#include "server/pk_protocolSlave.h"

namespace {

// Needs lo <= hi; for example 5 in [10, 3600] gives 10, and 5000 gives 3600.
int64_t clampInt(int64_t v, int64_t lo, int64_t hi) { return std::min(std::max(v, lo), hi); }

// An integer member clamped into [lo, hi]; absent gives fallback.
int64_t intIn(const tJson& group, const char* key, int64_t fallback, int64_t lo, int64_t hi) {
    // getInt leaves v alone when the key is absent, so for intIn(part, "interval", 15, 10, 3600) a
    // missing interval gives 15 and a sent 4 gives 10.
    int64_t v = fallback;
    group.getInt(key, v);
    return clampInt(v, lo, hi);
}

tString textOr(const tJson& group, const char* key) { return group.getString(key); }

bool boolOr(const tJson& group, const char* key, bool fallback) {
    // The fallback survives when getBool finds no such key, so callers that pass the current value
    // keep it.
    bool v = fallback;
    group.getBool(key, v);
    return v;
}

// Collects the array's strings in their order.
tStringList textList(const tJson& group, const char* key) {
    tStringList out;
    for (int i = 0; i < group.arraySize(key); ++i) out.push_back(group.arrayString(key, i));
    return out;
}

} // namespace

// Walks the groups in a fixed order: mobile, audio, illumination, heating, powerSupply, powerFail,
// sleepmode, display, pcdi, general. Each group reads its current record from the controller,
// changes only what the telegram names, and writes it back. Refused groups do not stop the others,
// and the method answers true in every case.
bool pk_protocolSlave::jsonConfigureDevice(tJson& request, tJson& response) {
    // Copied once so the allowed() lambda and the refusal text below see the same source for the
    // whole telegram.
    const teTlgSource_ source = source_;
    // Only the groups a customer system may change; the rest stays with
    // the central server.
    static const char* const kCustomerGroups[] = {"pcdi", "display", "audio", "illumination", "sleepmode"};
    tStringList refused;
    // Called only after getObject and isObject succeed, thanks to short-circuiting, so a group
    // that is absent is never listed as refused. The central server passes every group, and any
    // other source passes only the five above.
    auto allowed = [&](const char* group) {
        if (source == TLG_SRC_CENTRAL_SERVER) return true;
        for (const char* g : kCustomerGroups)
            if (tString(g) == group) return true;
        dfi_ovra_log("prtS: handleConfigureDevice: group '%s' refused for the %s", group, sourceName(source));
        refused.push_back(group);
        return false;
    };
    // Each applied group overwrites this, so the single save at the end carries the last group's
    // reason; it stays null when no group was applied, and then nothing is saved.
    const char* reason = nullptr;
    tJson group;

    // Read before the check, so it is read even when the telegram holds no mobile group.
    tMobileConfig mobile;
    methods_->getMobileConfig(&mobile);
    if (request.getObject("mobile", group) && group.isObject() && allowed("mobile")) {
        // setMobileConfig runs only when at least one of pingCheck, sim or apn was present.
        bool changed = false;
        tJson part;
        if (group.getObject("pingCheck", part)) {
            mobile.umtsControl.pingServer = textOr(part, "server");
            mobile.umtsControl.pingInterval = static_cast<uint16_t>(intIn(part, "interval", 15, 10, 3600));
            mobile.umtsControl.trialCount = static_cast<uint8_t>(intIn(part, "errTrials", 4, 1, 10));
            mobile.umtsControl.pauseIfTraffic = boolOr(part, "pauseIfTraffic", mobile.umtsControl.pauseIfTraffic);
            dfi_ovra_log("prtS: handleConfigureDevice: configure ping (%s|%d|%d|%d)",
                         mobile.umtsControl.pingServer.c_str(), mobile.umtsControl.pingInterval,
                         mobile.umtsControl.trialCount, mobile.umtsControl.pauseIfTraffic ? 1 : 0);
            reason = "protocol.mobile.ping";
            changed = true;
        }
        if (group.getObject("sim", part)) {
            mobile.pin = ovra::receivedSecret(textOr(part, "PIN"), mobile.pin);
            // The PIN itself stays out of the log.
            dfi_ovra_log("prtS: handleConfigureDevice: set new PIN");
            reason = "protocol.mobile.sim";
            changed = true;
        }
        if (group.getObject("apn", part)) {
            mobile.umtsControl.providerDomain = textOr(part, "domain");
            mobile.umtsControl.username = textOr(part, "username");
            mobile.umtsControl.password = ovra::receivedSecret(textOr(part, "password"), mobile.umtsControl.password);
            tString dial;
            if (part.getString("dialString", dial)) {
                mobile.umtsControl.atdDialString = dial;
                dfi_ovra_log("prtS: handleConfigureDevice: set new apn ('%s','%s','%s')",
                             mobile.umtsControl.providerDomain.c_str(), mobile.umtsControl.username.c_str(),
                             dial.c_str());
            } else {
                dfi_ovra_log("prtS: handleConfigureDevice: set new apn ('%s','%s')",
                             mobile.umtsControl.providerDomain.c_str(), mobile.umtsControl.username.c_str());
            }
            reason = "protocol.mobile.apn";
            changed = true;
        }
        if (changed) methods_->setMobileConfig(&mobile);
    }

    // Without a volume member the whole group is skipped and no reason is set.
    if (request.getObject("audio", group) && group.isObject() && allowed("audio") && group.has("volume")) {
        int64_t volume = intIn(group, "volume", 0, 0, 100);
        tHwConfig hw;
        // Early boards' amplifiers clip above six tenths.
        if (methods_->getHwCfg(&hw) && hw.baseRevision <= 2) volume = volume * 60 / 100;
        tAudio audio;
        methods_->audio_getConfig(&audio);
        audio.volume = static_cast<uint8_t>(volume);
        methods_->audio_setConfig(&audio);
        reason = "protocol.audio";
    }

    if (request.getObject("illumination", group) && group.isObject() && allowed("illumination")) {
        tAuxControl aux;
        methods_->auxCntrl_getCfg(&aux);
        // The record is written back even when pwmRatio is absent, unchanged in that case.
        if (group.has("pwmRatio")) aux.pwmRatio = static_cast<uint8_t>(intIn(group, "pwmRatio", 0, 0, 100));
        methods_->auxCntrl_setCfg(&aux);
        bool swelling = false;
        // The flashing event is raised only when "swelling" is present, with "1" or "0".
        if (group.getBool("swelling", swelling))
            methods_->addDeviceEvent(PK_EVENT_LIGHT_FLASHING, tStringList{swelling ? "1" : "0"});
        reason = "protocol.illumination";
    }

    if (request.getObject("heating", group) && group.isObject() && allowed("heating")) {
        tUpdateParameter update;
        methods_->getUpdateParameter(&update);
        if (group.has("updateTime"))
            update.updateTime = static_cast<uint32_t>(intIn(group, "updateTime", 0, 0, UINT32_MAX));
        // Temperatures below -25 are raised to -25, while updateTemp takes the full int8 range.
        if (group.has("minUpdateTemp")) update.minTemp = static_cast<int8_t>(intIn(group, "minUpdateTemp", 0, -25, 127));
        if (group.has("balanceTime")) update.balanceTime = static_cast<uint8_t>(intIn(group, "balanceTime", 0, 0, 255));
        if (group.has("updateTemp")) update.updateTemp = static_cast<int8_t>(intIn(group, "updateTemp", 0, -128, 127));
        // Unlike the members above, an absent "temper" sets permanentHeating to false instead of
        // keeping it.
        update.permanentHeating = boolOr(group, "temper", false);
        methods_->setUpdateParameter(&update);
        reason = "protocol.heating";
    }

    if (request.getObject("powerSupply", group) && group.isObject() && allowed("powerSupply")) {
        int64_t type = -1;
        tHwConfig hw;
        // Only types 0 to 2 are written, and only when the hardware record could be read. The
        // reason is set regardless, so the save still happens.
        if (group.getInt("hwType", type) && type >= 0 && type <= 2 && methods_->getHwCfg(&hw)) {
            dfi_ovra_log("prtS: change powerSupplyType to %lld", static_cast<long long>(type));
            hw.heatingType = static_cast<int32_t>(type);
            methods_->setHwCfg(&hw, true);
        }
        reason = "protocol.powerSupply";
    }

    if (request.getObject("powerFail", group) && group.isObject() && allowed("powerFail")) {
        tFallbackConfig fallback;
        methods_->getFallbackConfig(&fallback);
        // An absent member stores false here, and likewise for "active" below.
        methods_->set_globalBool(CFG_BOOL_PWR_SLEEP_ON_LOW_VOLTAGE, boolOr(group, "sleepIfLowPower", false));
        fallback.powerFailEna = boolOr(group, "active", false);
        double volts = 11.8;
        group.getDouble("lowVolt", volts);
        // A lowVolt of 11.8 gives 11800 mV, and an absent one also gives 11800. A negative or
        // non-finite value keeps the stored activation voltage.
        const double millivolts = std::round(volts * 1000.0);
        if (std::isfinite(millivolts) && millivolts >= 0 && millivolts <= double(UINT32_MAX))
            fallback.activationVoltage = static_cast<uint32_t>(millivolts);
        else
            dfi_ovra_log("prtS: handleConfigureDevice: low voltage %f refused", volts);
        fallback.powerFailImages = textList(group, "fallbackImages");
        methods_->setFallbackConfig(&fallback);
        reason = "protocol.powerFail";
    }

    if (request.getObject("sleepmode", group) && group.isObject() && allowed("sleepmode")) {
        // Built from nothing, so the sent timeslots replace every stored one; array items that are
        // not objects are skipped.
        tTimeslots slots;
        slots.enabled = boolOr(group, "active", false);
        for (int i = 0; i < group.arraySize("timeslots"); ++i) {
            tJson slot;
            if (!group.arrayItem("timeslots", i, slot)) continue;
            slots.slots.emplace_back(slot.getString("name"),
                                     static_cast<uint32_t>(intIn(slot, "start", 0, 0, UINT32_MAX)),
                                     static_cast<uint32_t>(intIn(slot, "stop", 0, 0, UINT32_MAX)),
                                     slot.getBool("dab"), slot.getBool("mobile"));
        }
        methods_->timeslots_set(&slots);
        // Read afresh after powerFail may have written it, so those changes are kept while the
        // sleep fields are set.
        tFallbackConfig fallback;
        methods_->getFallbackConfig(&fallback);
        fallback.sleepFbEna = boolOr(group, "fallbackActive", false);
        fallback.sleepImages = textList(group, "fallbackImages");
        methods_->setFallbackConfig(&fallback);
        reason = "protocol.sleepmode";
    }

    if (request.getObject("display", group) && group.isObject() && allowed("display")) {
        // Absent members give 0 for all three arguments.
        methods_->selectSwConfigAndDeviceRotation(
            static_cast<uint16_t>(intIn(group, "defaultLogicalDisplay", 0, 0, 65535)),
            static_cast<uint16_t>(intIn(group, "cfgIndex", 0, 0, 65535)),
            static_cast<int8_t>(intIn(group, "rotation", 0, -128, 127)), true);
        reason = "protocol.display";
    }

    if (request.getObject("pcdi", group) && group.isObject() && allowed("pcdi")) {
        tPcdiParam pcdi;
        methods_->pcdi_getCfg(&pcdi);
        tString name;
        if (group.getString("defaultImage", name)) pcdi.defaultImage = name.fileName();
        if (group.getString("realtimeImage", name)) pcdi.realtimeImage = name.fileName();
        if (group.getString("noConnectionFallbackImage", name)) pcdi.ncFbImg = name.fileName();
        if (group.has("defaultImageFallbackTime"))
            pcdi.defaultImageFallbackTime = static_cast<uint16_t>(intIn(group, "defaultImageFallbackTime", 0, 0, 7200));
        if (group.has("noConnectionFallbackTime"))
            pcdi.ncFbTime = static_cast<uint16_t>(intIn(group, "noConnectionFallbackTime", 0, 0, 1200));
        if (group.has("sendNotificationStatus"))
            pcdi.sendNotificationStatus = static_cast<uint32_t>(intIn(group, "sendNotificationStatus", 0, 0, 31536000));
        // Each flag is overwritten only when its member is present; absent ones keep the stored
        // value.
        group.getBool("realTimeStrikesPassengerInput", pcdi.realtimeStrikesPassengerInput);
        group.getBool("sendNotificationOnImgChange", pcdi.sendNotificationOnImgChange);
        group.getBool("sendNotificationOnRtImgChange", pcdi.sendNotificationOnRtImgChange);
        group.getBool("stateContainsGyroData", pcdi.stateContainsGyroData);
        group.getBool("restartMobileDeviceOnFallback", pcdi.restartMobileOnFallback);
        group.getBool("sendNotificationOnConfigChanged", pcdi.sendNotificationOnConfigchanged);
        bool flag = false;
        // flag is reused, but each global is set only when its own member was found.
        if (group.getBool("deleteRealtimeImageOnFallback", flag))
            methods_->set_globalBool(CFG_BOOL_REMOVE_RT_IMAGE_ON_FALLBACK, flag);
        if (group.getBool("deleteRealtimeTtsOnFallback", flag))
            methods_->set_globalBool(CFG_BOOL_REMOVE_RT_TTS_ON_FALLBACK, flag);
        if (group.getBool("deleteRealtimeVhciTtsOnFallback", flag))
            methods_->set_globalBool(CFG_BOOL_REMOVE_RT_VHCI_TTS_ON_FALLBACK, flag);
        methods_->pcdi_setCfg(&pcdi);
        reason = "protocol.pcdi";
    }

    if (request.getObject("general", group) && group.isObject() && allowed("general")) {
        tJson position;
        // The group counts only when it names a device name or a position; otherwise nothing is
        // changed or saved for it.
        const bool hasName = group.has("name");
        const bool hasPosition = group.getObject("globalPosition", position);
        if (hasName || hasPosition) {
            tString name;
            tePkLang lang = PK_LANG_ENGLISH;
            float latitude = 0, longitude = 0;
            // The stored values are fetched first, so the language is always kept and a missing
            // name, latitude or longitude keeps its current value.
            methods_->getGeneralDeviceConfig(&name, &lang, &latitude, &longitude);
            group.getString("name", name);
            double v = 0;
            // v is reused for longitude; its value is read only when getDouble just succeeded.
            if (hasPosition && position.getDouble("latitude", v)) latitude = static_cast<float>(v);
            if (hasPosition && position.getDouble("longitude", v)) longitude = static_cast<float>(v);
            dfi_ovra_log("prtS: handleConfigureDevice: save new general config (%s|%f|%f)", name.c_str(),
                         double(latitude), double(longitude));
            methods_->setGeneralDeviceConfig(name, lang, latitude, longitude);
            reason = "protocol.general";
        }
    }

    // Saved once for all groups, after every setter above has run.
    if (reason) methods_->saveConfig(reason);
    // errorCode 0 also answers a telegram that held no known group at all.
    if (refused.empty()) {
        response.set("errorCode", 0);
        return true;
    }
    // The groups it may change are applied; the peer reads which were not.
    tString groups;
    // Refused "mobile" and "heating" become "mobile, heating", so the text reads "groups not
    // allowed for the <source name>: mobile, heating".
    for (const tString& group : refused) groups += (groups.empty() ? "" : ", ") + group;
    response.set("errorCode", kRefusedForSource);
    response.set("errorText", "groups not allowed for the " + tString(sourceName(source)) + ": " + groups);
    return true;
}
