// Facades over configuration values with logic of their own: update and
// heating parameters, the device's name, language and position, the
// hardware settings, the operation mode and the device nodes by usage.
#include "controller/system_root.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "core/pk_lang.h"
#include "core/tDeviceHardwareConfig.h"
#include "core/tParam.h"
#include "facade.h"
#include "scheduler/pk_scheduler.h"

namespace {
// Lowest minimum update temperature the device keeps. Reading and writing both clamp to it, so a
// stored -40 reads back as -25.
constexpr int8_t MIN_UPDATE_TEMP_FLOOR = -25;
constexpr uint8_t HEATING_PERMANENT = 0;  // the heating mode byte behind the flag
// Written whenever permanentHeating is false. On reading, only byte 0 counts as permanent, so 1,
// or a stray 7 from the file, reads as not permanent.
constexpr uint8_t HEATING_REGULATED = 1;
// Revision 5 boards have the louder amplifier.
constexpr int LOUD_AMPLIFIER_REVISION = 5;

// Clamps from below only: -30 gives -25, while -10 and 40 pass unchanged.
int8_t flooredMinTemp(int8_t t) { return t < MIN_UPDATE_TEMP_FLOOR ? MIN_UPDATE_TEMP_FLOOR : t; }
} // namespace

// Only the update temperature is answered and every other id gives 0. The test also expects 0
// without a controller, so a 0 alone cannot tell an unknown id from a temperature of zero.
int64_t pk_proxy::getParam(tePkParam param) {
    if (param != PK_PARAM_UPDATE_TEMP) return 0;
    return reach(&pk_proxy::config_, int64_t(0), [](pk_config& c) { return int64_t(c.getUpdateTemp()); });
}

// Boolean answers use "1" for true and an empty string for false. Unknown and empty names also
// give an empty string, so a caller cannot tell an absent name from a false value.
tString pk_proxy::getParamByStr(const tString& name) {
    if (name == "epdcAreaPartUpdate") {
        tBasicConfig basic;
        // Empty both when the basic configuration cannot be read and when partUpdateOfEpdc is 0.
        return getBasicConfig(&basic) && basic.partUpdateOfEpdc ? tString("1") : tString();
    }
    if (name == "epdcTemp0") {
        // Without a controller the answer is empty, not a formatted default state.
        if (!pProxy_save.load()) return tString();
        tSystemState state;
        getSystemState(&state);
        // Gives the first panel's temperature only, with one decimal: 120 becomes "120.0".
        return tString::sprintfmt("%.1f", state.panelTemperature[0]);
    }
    // What the overview page shows and the table has no slot for.
    if (name == "logicalDisplayCount") return tString::fromUInt(logicalDisplayCount_ts());
    if (name == "dabEnabled") return dab_enabled() ? tString("1") : tString();
    if (name == "operatingModeName")
        return reach(&pk_proxy::config_, tString(), [](pk_config& c) { return tString(c.operatingModeName()); });
    return tString();
}

// Returns 0 in every case, null included, so the result carries no success. The fields are written
// only inside the lambda; when it does not run they keep what the caller put there.
int pk_proxy::getUpdateParameter(tUpdateParameter* out) {
    if (!out) return 0;
    reachVoid(&pk_proxy::config_, [&](pk_config& c) {
        out->updateTime = c.getUpdateTime_s();
        out->minTemp = flooredMinTemp(c.getMinUpdateTemp());
        out->balanceTime = c.getBalanceTime();
        out->updateTemp = c.getUpdateTemp();
        // Only mode byte 0 gives true; see HEATING_REGULATED.
        out->permanentHeating = c.getHeatingMode() == HEATING_PERMANENT;
    });
    return 0;
}

// Any non-null input gives true, whether or not the configuration was reached. Null gives false.
bool pk_proxy::setUpdateParameter(tUpdateParameter* in) {
    if (!in) return false;
    const bool heatingChanged = reach(&pk_proxy::config_, false, [&](pk_config& c) {
        c.setUpdateTime_s(in->updateTime);
        // The floor holds on writing too, so the configuration never receives a value below -25.
        c.setMinUpdateTemp(flooredMinTemp(in->minTemp));
        c.setBalanceTime(in->balanceTime);
        c.setUpdateTemp(in->updateTemp);
        const uint8_t mode = in->permanentHeating ? HEATING_PERMANENT : HEATING_REGULATED;
        // Compared before the set below. After the set the two would always be equal and a change
        // would never be seen.
        const bool changed = c.getHeatingMode() != mode;
        c.setHeatingMode(mode);
        return changed;
    });
    // A new heating regime starts from cold: the heating decides afresh.
    if (heatingChanged) {
        // Runs after the lambda returns, outside the configuration access, and only on a real
        // change. Writing the same regime back leaves the heating alone.
        heating_enable(false);
        dfi_ovra_log("prxy: heating regime changed, heating switched off");
    }
    return true;
}

// in is handed unchecked to pk_config::setHwCfg. Its answer decides both the result and whether
// the board record is saved.
bool pk_proxy::setHwCfg(tHwConfig* in, bool saveBoardId) {
    const bool done = reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.setHwCfg(in); });
    // The board record is written on the controller thread, never under "_c".
    if (done && saveBoardId) lowPrio_saveBid();
    return done;
}

// Each output pointer may be null and is then skipped. Without a controller the call returns false
// and leaves every output untouched. When the controller exists but the lambda does not yield
// true, the fallbacks below are written instead.
bool pk_proxy::getGeneralDeviceConfig(tString* name, tePkLang* lang, float* latitude, float* longitude) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return false;
    const bool found = reach(&pk_proxy::config_, false, [&](pk_config& c) {
        if (name) *name = c.device_getName();
        if (lang) *lang = c.lang_getCurrentLang();
        tGlobalPosition position;
        c.position_get(&position);
        if (latitude) *latitude = position.latitude;
        if (longitude) *longitude = position.longitude;
        return true;
    });
    if (found) return true;
    // Fallback when the configuration was not reached: an empty name, English and the default
    // coordinates.
    if (name) name->clear();
    if (lang) *lang = PK_LANG_ENGLISH;
    if (latitude) *latitude = DEFAULT_LATITUDE;
    if (longitude) *longitude = DEFAULT_LONGITUDE;
    return false;
}

bool pk_proxy::setGeneralDeviceConfig(const tString& name, tePkLang lang, float latitude, float longitude) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return false;
    const bool stored = reach(&pk_proxy::config_, false, [&](pk_config& c) {
        c.lang_setCurrentLang(lang);
        c.device_setName(name);
        tGlobalPosition position;
        position.latitude = latitude;
        position.longitude = longitude;
        c.position_set(position);
        return true;
    });
    // Saved even when stored is false; the string is only a label handed to saveConfig.
    saveConfig("general device config");
    // Switches the running language after the save; the test checks the result through
    // pk_lang::getLangIdx.
    if (proxy->lang_) proxy->lang_->selectLang(lang);
    return stored;
}

// Answers a percentage, 100 when nothing is known. On a revision 5 board the factor is halved with
// integer division: 85 becomes 85*50/100 = 42, and an unlisted device's 100 becomes 50.
uint32_t pk_proxy::getVolumeMultiplierForDevice(const tString& audioDevice) {
    if (!pProxy_save.load()) return 100;
    int factor = reach(&pk_proxy::hardware_, 100, [&](tDeviceHardwareConfig& h) {
        return h.getVolumeMultiplierForAudioDevice(audioDevice);
    });
    tHwConfig hw;
    // If getHwCfg fails, the factor stays unhalved.
    if (getHwCfg(&hw) && hw.baseRevision == LOUD_AMPLIFIER_REVISION) factor = factor * 50 / 100;
    // A negative factor from the table answers 0 instead of wrapping to a huge unsigned value.
    return factor < 0 ? 0u : uint32_t(factor);
}

// Empty for an empty usage or without a controller. The board revision narrows the lookup, and so
// does the kernel release from the system environment when asked for. Without withKernelRelease,
// the default-constructed environment's release is passed.
tString pk_proxy::system_getDeviceName(const tString& usage, bool rescan, bool withKernelRelease) {
    if (usage.empty() || !pProxy_save.load()) return tString();
    tHwConfig hw;
    // The result is ignored: on failure the default-constructed hw supplies the revision.
    getHwCfg(&hw);
    tEnvironment environment;
    if (withKernelRelease) getSysEnv(&environment);
    const tString node = reach(&pk_proxy::hardware_, tString(), [&](tDeviceHardwareConfig& h) {
        // The rescan happens inside the same access, so the lookup sees the refreshed table.
        if (rescan) h.refresh();
        return h.getDeviceName(usage, static_cast<signed char>(hw.baseRevision), environment.kernelRelease);
    });
    // Below the root prefix, so simulated devices of a test or the demo are found.
    return node.empty() ? tString() : ovra::systemPath(("/dev/" + node).c_str());
}

// Only stores the mode byte. Of the wrappers below, only the DPI one does anything more.
void pk_proxy::setOperatingMode(tePkDeviceOperationMode mode) {
    reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.setOperationMode(static_cast<uint8_t>(mode)); });
}

void pk_proxy::setOperatingModeNormal() { setOperatingMode(PK_OPMODE_NORMAL); }

void pk_proxy::setOperatingModeDpi() {
    setOperatingMode(PK_OPMODE_DPI);
    // Runs after the mode byte is stored; the other modes need no scheduler step here.
    reachVoid(&pk_proxy::scheduler_, [](pk_scheduler& s) { s.initOperationModeDpi(); });
}

void pk_proxy::setOperatingModeSlideshow() { setOperatingMode(PK_OPMODE_SLIDESHOW); }

void pk_proxy::setOperatingModeDynamic() { setOperatingMode(PK_OPMODE_DYNAMIC); }
