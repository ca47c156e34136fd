// Facades of the configuration store (lock "_c"): one call each.
#include "aux/pk_auxCntrl.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "facade.h"

// Like every facade here, the first argument of reach is the value returned when the controller or
// config store is missing; here that is an empty schedule name.
tString pk_proxy::getCurrentSchedule() {
    return reach(&pk_proxy::config_, tString(), [](pk_config& c) { return c.getCurrentSchedule(); });
}

// A null out returns at once; facades without this check pass the pointer straight to the store.
void pk_proxy::srvConn_get(tServerConn* out) {
    if (!out) return;
    reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.srvConn_get(out); });
}

bool pk_proxy::dispCfg_getCopy(tDisplayConfig* out) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.dispCfg_getCopy_ts(out); });
}

// True whenever the config store exists, since the selection call gives no result.
bool pk_proxy::selectSwConfigAndDeviceRotation(uint16_t defaultLogicalDisplay, uint16_t swIndex, int8_t rotation,
                                               bool clearFramesOnRotationChange) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) {
        c.dispCfg_selectSwConfigAndDeviceRotation_ts(defaultLogicalDisplay, swIndex, rotation,
                                                     clearFramesOnRotationChange);
        return true;
    });
}

void pk_proxy::auxCntrl_getCfg(tAuxControl* out) {
    reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.auxCntrl_getCfg(out); });
}

// The configuration is stored first, then the aux controller takes the new trace level and
// refreshes. The two steps take separate locks.
void pk_proxy::auxCntrl_setCfg(tAuxControl* in) {
    if (!in) return;
    reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.auxCntrl_setCfg(in); });
    reachVoid(&pk_proxy::auxCntrl_, [&](pk_auxCntrl& a) {
        a.setTraceLevel(in->traceLevel);
        a.refreshSettings();
    });
}

// Always returns 0; without a config store, out is left as the caller passed it.
int pk_proxy::getFrameList(tFrameList* out, bool withFrames) {
    reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.getFrameList(out, withFrames); });
    return 0;
}

void pk_proxy::setFallbackConfig(tFallbackConfig* in) {
    if (!in) return;
    reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.setFallbackConfig(in); });
}

void pk_proxy::getFallbackConfig(tFallbackConfig* out) {
    if (!out) return;
    reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.getFallbackConfig(out); });
}

int pk_proxy::get_globalInt(teCfgVlaueInt index) {
    return reach(&pk_proxy::config_, 0, [&](pk_config& c) { return c.get_globalInt(index); });
}

void pk_proxy::set_globalInt(teCfgVlaueInt index, int value) {
    reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.set_globalInt(index, value); });
}

bool pk_proxy::get_globalBool(teCfgValueBool index) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.get_globalBool(index); });
}

void pk_proxy::set_globalBool(teCfgValueBool index, bool value) {
    reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.set_globalBool(index, value); });
}

bool pk_proxy::getBasicConfig(tBasicConfig* out) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.getBasicConfig(out); });
}

bool pk_proxy::getHwCfg(tHwConfig* out) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.getHwCfg(out); });
}

bool pk_proxy::getDabConfig(tDabConfig* out) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.getDabCfg(out); });
}

bool pk_proxy::setDabConfig(tDabConfig* in) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.setDabCfg(in); });
}

void pk_proxy::getEpdcConfig(tEpdcConfig* out) {
    if (!out) return;
    reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.getEpdcConfig(out); });
}

bool pk_proxy::getEpdcOpCfg(tEpdcOpCfg* out) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.getEpdcOpCfg(out); });
}

bool pk_proxy::setEpdcOpCfg(tEpdcOpCfg* in) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.setEpdcOpCfg(in); });
}

bool pk_proxy::timeslots_get(tTimeslots* out) {
    if (!out) return false;
    return reach(&pk_proxy::config_, false, [&](pk_config& c) {
        c.timeSlots_get_ts(*out);
        return true;
    });
}

bool pk_proxy::timeslots_set(tTimeslots* in) {
    if (!in) return false;
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.timeSlots_set_ts(*in); });
}

bool pk_proxy::getCalamityModeConfig(tCalamityModeConfig* out) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.getCalamityModeConfig(out); });
}

void pk_proxy::getLogConfig(tLogConfig* out) {
    if (!out) return;
    reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.getLogConfig(out); });
}

bool pk_proxy::audio_getConfig(tAudio* out) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.audio_getConfig(out); });
}

bool pk_proxy::audio_setConfig(tAudio* in) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.audio_setConfig(in); });
}

void pk_proxy::setMobileConfig(tMobileConfig* in) {
    if (!in) return;
    reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.setMobileConfig(in); });
}

// Falls back to 46800 s, which is 13 hours, when no config store exists.
int pk_proxy::daylyUpdateTime() {
    return reach(&pk_proxy::config_, 46800, [](pk_config& c) { return static_cast<int>(c.getUpdateTime_s()); });
}

// Without a config store, the normal operation mode is reported.
tePkDeviceOperationMode pk_proxy::opMode() {
    return reach(&pk_proxy::config_, PK_OPMODE_NORMAL,
                 [](pk_config& c) { return static_cast<tePkDeviceOperationMode>(c.getOperationMode()); });
}

uint16_t pk_proxy::slideshowInterval() {
    return reach(&pk_proxy::config_, uint16_t(0), [](pk_config& c) { return c.getSlideShowInterval_s(); });
}

// Only userEnabled is read from the store; the other option fields keep their default values.
tstSleepOpt pk_proxy::sleep_getOptions() {
    return reach(&pk_proxy::config_, tstSleepOpt(), [](pk_config& c) {
        tstSleepOpt options;
        options.userEnabled = c.sleep_getUserEnabled();
        return options;
    });
}

void pk_proxy::sleep_setOptions(tstSleepOpt options) {
    reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.sleep_setUserEnabled(options.userEnabled); });
}

// The approach trigger falls back to 800 without a config store.
uint16_t pk_proxy::gesture_getProxyApproachTriggerValue() {
    return reach(&pk_proxy::config_, uint16_t(800), [](pk_config& c) { return c.gesture_getProxyApproachTriggerValue(); });
}

void pk_proxy::pcdi_getCfg(tPcdiParam* out) {
    reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.pcdi_getCfg(out); });
}

void pk_proxy::pcdi_setCfg(tPcdiParam* in) {
    reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.pcdi_setCfg(in); });
}

bool pk_proxy::getImageChainList(tImageChainList* out) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.getImageChainList(out); });
}

bool pk_proxy::getRemoteImageList(tRemoteFileList* out) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.getRemoteImageList(out); });
}

bool pk_proxy::getVhcm(tVhcm* out) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.getVhcm(out); });
}

bool pk_proxy::setVhcm(tVhcm* in) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.setVhcm(in); });
}

tString pk_proxy::get_globalString(teCfgVlaueString index) {
    return reach(&pk_proxy::config_, tString(), [&](pk_config& c) { return c.get_globalString(index); });
}

bool pk_proxy::set_globalString(teCfgVlaueString index, const tString& value) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.set_globalString(index, value); });
}

// English is the language reported without a config store.
tePkLang pk_proxy::lang_getCurrentLang() {
    return reach(&pk_proxy::config_, PK_LANG_ENGLISH, [](pk_config& c) { return c.lang_getCurrentLang(); });
}

// The request is logged even when no controller exists to apply it; a null source logs as an empty
// text.
void pk_proxy::setCurrentSchedule(const tString& name, const char* source) {
    dfi_ovra_log("prxy: set current schedule to '%s' (from: %s)", name.c_str(), source ? source : "");
    reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.setCurrentSchedule(name); });
}

// The journal's selection: seven categories by three levels, kept in the
// category flags of the log settings.
namespace {
constexpr uint16_t JOURNAL_CATEGORIES = 7;
constexpr uint8_t JOURNAL_LEVELS = 3;
// Fails the build unless the 7 x 3 = 21 selections match the flag count exactly, so the index used
// below always fits.
static_assert(JOURNAL_CATEGORIES * JOURNAL_LEVELS == tLogConfig::CATEGORY_FLAGS, "one flag per selection");
} // namespace

// The range check comes first, so the index category * 3 + level is at most 20; category 2 with
// level 1 reads flag 7.
bool pk_proxy::log_getEventLogSelected_ts(uint16_t category, uint8_t level) {
    if (category >= JOURNAL_CATEGORIES || level >= JOURNAL_LEVELS) return false;
    return reach(&pk_proxy::config_, false, [&](pk_config& c) {
        tLogConfig log;
        c.getLogConfig(&log);
        return log.categoryFlags[category * JOURNAL_LEVELS + level];
    });
}

// The whole log config is read, changed and written inside one lock hold, so another facade cannot
// change a different flag between the read and the write.
void pk_proxy::log_setEventLogSelected(uint16_t category, uint8_t level, bool selected) {
    if (category >= JOURNAL_CATEGORIES || level >= JOURNAL_LEVELS) return;
    reachVoid(&pk_proxy::config_, [&](pk_config& c) {
        tLogConfig log;
        c.getLogConfig(&log);
        log.categoryFlags[category * JOURNAL_LEVELS + level] = selected;
        c.setLogConfig(&log);
    });
}

// Display 0 is used when no config store exists.
uint16_t pk_proxy::getDefaultLogicalDisplay() {
    return reach(&pk_proxy::config_, uint16_t(0), [](pk_config& c) { return c.getDefaultLogicalDisplay(); });
}
