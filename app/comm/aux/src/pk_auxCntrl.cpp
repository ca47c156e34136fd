/*
 * Drives the radio module from one polling thread. loop runs one pass of stm and then idles 50 ms
 * (200 ms in test mode). Each pass reopens the library port when it is found closed and reads the
 * fast state; once a second it also reads system state, extended state, gyro, version, board
 * config, firmware and the interface list, each on its own counter. Every library call runs under
 * portLock_, and textM_ guards the version texts, the app-running flag and the interface list that
 * other threads read. setParam and getParam refuse while a firmware update runs, and a successful
 * update closes the port and clears running_ so the next port check opens it again.
 */
#include "aux/pk_auxCntrl.h"

#include <cstring>
#include <ctime>

#include "auxradio/rf_com.h"
#include "aux/aux_payloads.h"
#include "core/cfg_values.h"
#include "core/dfi_ovra_log.h"
#include "core/device_events.h"
#include "pk_networkConfig.h"
#include "pk_networkRoute.h"

using namespace auxctl;

namespace {

// Handed to rf_com_init when the port is opened.
constexpr int kTunnelPort = 4388;
// Consecutive results below -2 from the running check before portIsOpen reports the port as
// closed.
constexpr int kTimeoutsBeforeClosed = 5;
// The flash the module asks for while it writes its firmware.
constexpr teHighPowerRequest kHighPowerAuxFirmware = static_cast<teHighPowerRequest>(16);
// Number of write attempts for one firmware update.
constexpr int kFirmwareTries = 10;

// The one instance, for the library's interface callback.
std::atomic<pk_auxCntrl*> instance{nullptr};

// Log sink registered with the library in openPort; each library line gets its own prefix.
void logRf(const char* text) { dfi_ovra_log("lRf : %s", text); }

// Words for the library's shared failure codes. The result is null for -10 and for any unknown
// code, which callers log on their own.
const char* failureWord(int code) {
    switch (code) {
    case 0: return "common error";
    case -1: return "nack";
    case -2: return "unexpected response";
    case -3: return "timeout";
    case -9: return "timeout sys";
    default: return nullptr;
    }
}

// Prints a broken-down time as day.month.year - h:m:s; tm_year 124 prints as 2024.
void logTime(const char* what, const char* kind, const tm& t, const char* tail = "") {
    dfi_ovra_log("ax5 : %s (%s) (%02u.%02u.%04u - %02u:%02u:%02u)%s", what, kind, unsigned(t.tm_mday),
                 unsigned(t.tm_mon + 1), unsigned(t.tm_year + 1900), unsigned(t.tm_hour), unsigned(t.tm_min),
                 unsigned(t.tm_sec), tail);
}

} // namespace

// Registers the instance for the static interface callback. reset then restarts the module and
// clears the version texts, so appRuns stays false until a later check sees the application.
pk_auxCntrl::pk_auxCntrl(tstPkGeneralMethods* methods, Callbacks callbacks)
    : tThread(false, "auxCntrl"), methods_(methods), callbacks_(std::move(callbacks)) {
    dfi_ovra_log("axx : start");
    instance.store(this);
    reset();
}

// The thread is stopped first. Clearing the instance afterwards makes interfaceCb ignore any later
// library callback.
pk_auxCntrl::~pk_auxCntrl() {
    stopAndWaitForExit(1500);
    instance.store(nullptr);
    closePort();
}

// One stm pass, then a 50 ms idle, or 200 ms in test mode.
int pk_auxCntrl::loop() {
    stm();
    const bool testMode = methods_->test_deviceIsInTestMode && methods_->test_deviceIsInTestMode();
    stayIdle(testMode ? 200 : 50);
    return 1;
}

// A method missing from the table counts as an invalid time, and the same kind of check below
// silently drops the event.
bool pk_auxCntrl::timeValid() const { return methods_->getTimeValid && methods_->getTimeValid(); }

void pk_auxCntrl::raise(tePkEvent event, const tStringList& args) {
    if (methods_->addDeviceEvent) methods_->addDeviceEvent(event, args);
}

// Gives 0 when the hardware configuration cannot be read, which fails every revision test further
// down (above 2, above 4, from 5).
int pk_auxCntrl::hwBaseRevision() const {
    tHwConfig hw;
    if (methods_->getHwCfg && methods_->getHwCfg(&hw)) return hw.baseRevision;
    return 0;
}

bool pk_auxCntrl::applicationRuns() const {
    std::lock_guard<std::mutex> l(textM_);
    return radio_.appRuns;
}

// Parsed on each call from the stored text. An empty text gives 0.0.0, so every has() is false
// until task_getVersion stores an application version.
Version pk_auxCntrl::appVersion() const {
    std::lock_guard<std::mutex> l(textM_);
    return parseVersion(appVersion_.c_str());
}

// portCheckCounter_ starts at 10, so the first pass checks the port at once; after that the check
// runs every tenth new second. After a failed open the counter is set to 8, so the next attempt
// comes two seconds later.
void pk_auxCntrl::stm() {
    const bool newSecond = tim_secondChanged(lastSecond_);
    const bool newMinute = tim_minuteChanged(lastMinute_);
    if (newSecond) ++portCheckCounter_;
    if (portCheckCounter_ > 9) {
        portCheckCounter_ = 0;
        if (!portIsOpen("check port")) {
            // Cleared so that onDeviceReady fires again once the port is reopened.
            readyNotified_ = false;
            dfi_ovra_log("axx : port is not open, try to open");
            if (openPort()) {
                running_ = 1;
            } else {
                running_ = 0;
                portCheckCounter_ = 8;
            }
            // The thread's own wait: it ends at a stop request and leaves a
            // test's hand-driven clock alone.
            stayIdle(250);
        }
    }
    // Nothing below runs while the port is closed, not even the firmware check.
    if (running_ == 0) return;

    const bool testMode = methods_->test_deviceIsInTestMode && methods_->test_deviceIsInTestMode();
    task_getFastState();
    // In test mode the system state is read on every pass instead of once per second.
    if (testMode) task_getSysState();

    if (newSecond) {
        if (!testMode) task_getSysState();
        // This timer is armed only when the callback rejected the fuse word; the word is then read
        // again 60 seconds later, and again until it is accepted.
        if (fuseReload_.initialized() && fuseReload_.timeoutOccured()) {
            fuseReload_.clear();
            dfi_ovra_log("axx : reload fuse configuration");
            task_getFuseConfig();
        }
        // Runs once per opening, and only when a callback is set. The version is read first so
        // that the firmware check compares against a fresh version.
        if (!readyNotified_ && callbacks_.onDeviceReady) {
            readyNotified_ = true;
            task_getVersion();
            dfi_ovra_log("axx : notify 'on ready'");
            callbacks_.onDeviceReady();
            checkFirmware(true);
        }
        // Trace: the extended state and gyro run every fifth second. versionCounter_ starts at
        // 173, so the first periodic version read comes at the eighth second and then every 181
        // seconds. The board config goes out every 31 seconds and the firmware check runs every
        // 61.
        if (++extCounter_ > 4) {
            extCounter_ = 0;
            task_getExtendedState();
            task_getGyroData();
        }
        if (++versionCounter_ > 180) {
            versionCounter_ = 0;
            task_getVersion();
        }
        if (++configCounter_ > 30) {
            configCounter_ = 0;
            sendBoardConfig();
        }
        if (++firmwareCounter_ > 60) {
            firmwareCounter_ = 0;
            checkFirmware(false);
        }
        stmRadio();
    }
    // Once a minute while the system clock is not valid, the module's clock is read and handed on.
    if (newMinute && !timeValid()) task_getDateTime();
}

// ---- port ----

bool pk_auxCntrl::portIsOpen(const char* name) {
    // The port counts as closed only when the library is not initialised or after five timeouts in
    // a row. A running bootloader, unknown codes and -1/-2 all count as open.
    tLockGuard g(portLock_, name);
    if (rf_com_initialied() != 1) return false;
    const int r = rf_com_app_is_running();
    if (r == 1) {
        timeoutsInRow_ = 0;
        return true;
    }
    // In the bootloader the application is started. If it cannot start, the firmware file from the
    // work directory is flashed, because an empty path makes doFirmwareUpdate search for one.
    if (r == 0) {
        timeoutsInRow_ = 0;
        dfi_ovra_log("ax5 : bootloader is running, try to start application");
        const int s = rf_com_start_application();
        if (s == 1 || s == 2) {
            dfi_ovra_log(s == 1 ? "ax5 : rf_com_start_application() : application started"
                                : "ax5 : rf_com_start_application() : application allready running");
            std::lock_guard<std::mutex> l(textM_);
            radio_.appRuns = true;
        } else if (s == 0) {
            dfi_ovra_log("ax5 : rf_com_start_application() : can't start the application");
            doFirmwareUpdate(tString(), false);
        } else {
            dfi_ovra_log("ax5 : rf_com_start_application() : unknown error: %d", s);
        }
        return true;
    }
    // Every code below -2 (-3, -9, -10 and others) counts toward the five. The counter restarts
    // after reporting closed, so the next five count afresh.
    if (r < -2) {
        if (++timeoutsInRow_ >= kTimeoutsBeforeClosed) {
            timeoutsInRow_ = 0;
            dfi_ovra_log("ax5 : checking what's running timed out 5 times, lib may run, but luRadio does not respond");
            return false;
        }
        return true;
    }
    dfi_ovra_log("ax5 : check what is running: unknown retCode (%d)", r);
    return true;
}

// Closing first empties the interface list and exits the library before it is initialised again.
bool pk_auxCntrl::openPort() {
    dfi_ovra_log("ax5 : rf_com_exit()");
    closePort();
    // The role of the settings in force, not of the last opening.
    tAuxControl cfg;
    if (methods_->auxCntrl_getCfg) methods_->auxCntrl_getCfg(&cfg);
    const uint32_t role = cfg.role;
    // Role as read from the settings in force; stmRadio and onInterface read it.
    role_ = role;
    // Forwarding carries the network of other signs; a single sign has none.
    if (role == 0 || role == 1) pk_networkRoute::enableIpForwarding();
    readyNotified_ = false;
    const tString device = methods_->system_getDeviceName ? methods_->system_getDeviceName("luRadio", true, false)
                                                          : tString();
    if (device.empty()) {
        dfi_ovra_log("ax5 : no device determined, cannot connect");
        return false;
    }
    // Role 1 opens the library as a slave; every other role opens it as master.
    const bool master = role != 1;
    int r;
    {
        tLockGuard g(portLock_, "open port");
        rf_com_registerLog(&logRf);
        r = rf_com_init(device.c_str(), master, &pk_auxCntrl::interfaceCb, kTunnelPort);
    }
    dfi_ovra_log("ax5 : rf_com_init (dev: %s, master: %s, result: %d)", device.c_str(), master ? "yes" : "no", r);
    if (r < 0) dfi_ovra_log("ax5 : error initing communication (ret: %i)", r);
    // Only 0 and 1 count as success; negative codes were already logged above.
    if (r != 0 && r != 1) {
        dfi_ovra_log("ax5 : unknown behaviour (ret: %i)", r);
        return false;
    }
    dfi_ovra_log("ax5 : rf_com_init successful");
    // The module must answer before anything else. Then the fuses, the clock (when the system's is
    // not valid) and the radio settings follow; running_ is set by stm only after this returns
    // true.
    if (!portIsOpen("open port")) return false;
    task_getFuseConfig();
    if (!timeValid()) task_getDateTime();
    refreshSettings();
    return true;
}

// The list is swapped out under textM_ and the interfaces are deleted under portLock_, so this
// method never holds both locks at once.
void pk_auxCntrl::removeInterfaces() {
    std::vector<tRfInterface> gone;
    {
        std::lock_guard<std::mutex> l(textM_);
        gone.swap(radio_.interfaces);
    }
    tLockGuard g(portLock_, "remove interfaces");
    for (const tRfInterface& i : gone) rf_com_delete_if(i.address);
}

void pk_auxCntrl::closePort() {
    removeInterfaces();
    tLockGuard g(portLock_, "close port");
    rf_com_exit();
}

// The texts are cleared whatever the reset returns, so every version-dependent feature is off
// until the version is read again.
void pk_auxCntrl::reset() {
    int r;
    {
        tLockGuard g(portLock_, "reset");
        r = rf_com_restart_module();
    }
    {
        std::lock_guard<std::mutex> l(textM_);
        appVersion_.clear();
        radio_.btlVersion.clear();
        radio_.appRuns = false;
    }
    switch (r) {
    case 1: dfi_ovra_log("ax5 : 'reset' successful"); break;
    case 0: dfi_ovra_log("ax5 : 'reset' failed"); break;
    case -1: dfi_ovra_log("ax5 : 'reset' NACK"); break;
    case -2: dfi_ovra_log("ax5 : 'reset' unexpected response"); break;
    case -3: dfi_ovra_log("ax5 : 'reset' timeout"); break;
    case -9: dfi_ovra_log("ax5 : 'reset' timeout sys"); break;
    case -10: dfi_ovra_log("ax5 : 'reset' unexpected"); break;
    default: dfi_ovra_log("ax5 : 'reset' unexpected return value: %i", r); break;
    }
}

// One running check decides which text is read: the application version for 1, the bootloader
// version for 0, neither otherwise. appRuns follows the same result, and only the running image's
// text is replaced while the other keeps its last value.
void pk_auxCntrl::task_getVersion() {
    tLockGuard g(portLock_, "version");
    const int r = rf_com_app_is_running();
    const char* text = r == 1 ? rf_com_get_app_version() : r == 0 ? rf_com_get_btl_version() : nullptr;
    std::lock_guard<std::mutex> l(textM_);
    radio_.appRuns = r == 1;
    if (r == 1) appVersion_ = text ? text : "";
    if (r == 0) radio_.btlVersion = text ? text : "";
}

tString pk_auxCntrl::radioVersion() const {
    std::lock_guard<std::mutex> l(textM_);
    const bool app = radio_.appRuns;
    // The markers show which image runs: "boot: X(0), app: Y(1)" while the application runs, and
    // the reverse otherwise.
    return "boot: " + radio_.btlVersion + (app ? "(0)" : "(1)") + ", app: " + appVersion_ + (app ? "(1)" : "(0)");
}

tString pk_auxCntrl::firmwareVersion() const {
    std::lock_guard<std::mutex> l(textM_);
    return appVersion_;
}

// ---- parameters ----

bool pk_auxCntrl::setParam(uint8_t id, const void* data, int size, const char* name, bool log, int tries) {
    // Refused during a firmware update. Each try takes the port lock on its own, so other threads
    // can interleave between tries. Every try adds one count: success, timeout (-3, -9) or other
    // failure. Only the last try's code is logged.
    if (updateRunning_ || tries <= 0) return false;
    int r = 0;
    for (int t = 0; t < tries; ++t) {
        {
            tLockGuard g(portLock_, name);
            r = rf_com_set_param(id, data, size);
        }
        if (r == 1) {
            ++counts_[0];
            if (log) dfi_ovra_log("ax5 : successful set param '%s'", name);
            return true;
        }
        ++counts_[(r == -3 || r == -9) ? 1 : 2];
        tTime::sleep(10);
    }
    if (const char* word = failureWord(r)) {
        dfi_ovra_log("ax5 : set param '%s' failed: %s", name, word);
    } else if (r == -10) {
        dfi_ovra_log("ax5 : set param '%s' failed: unextected b", name);
    } else {
        dfi_ovra_log("ax5 : set param '%s' failed: unexpected behaviour (ret code: %d)", name, r);
    }
    return false;
}

// Ids missing from the write table and payloads of the wrong size are refused without sending: a
// 3-byte payload for the 2-byte pan id returns false. Success is logged under the table's name.
bool pk_auxCntrl::setParam(uint8_t id, const std::vector<uint8_t>& payload, bool log) {
    const ParamInfo* p = writeParam(id);
    return p && payload.size() == p->size && setParam(id, payload.data(), int(payload.size()), p->name, log);
}

// Only a read of exactly size bytes succeeds, and the result is then size. Otherwise the result is
// -10 during an update, 0 when the last try returned a wrong positive size, and the last library
// code in every other case, so callers compare the result with size.
int pk_auxCntrl::getParam(uint8_t id, void* data, int size, const char* name, bool log, int tries) {
    if (updateRunning_ || tries <= 0) return -10;
    int r = 0;
    for (int t = 0; t < tries; ++t) {
        {
            tLockGuard g(portLock_, name);
            r = rf_com_get_param(id, data, size);
        }
        if (r == size) {
            ++counts_[0];
            if (log) dfi_ovra_log("ax5 : successful get param '%s' (%u)", name, unsigned(t + 1));
            return r;
        }
        ++counts_[(r == -3 || r == -9) ? 1 : 2];
        tTime::sleep(10);
    }
    if (r > 0) {
        dfi_ovra_log("ax5 : get param '%s' failed: unexpected return size (size: %d)", name, r);
    } else if (const char* word = failureWord(r)) {
        dfi_ovra_log("ax5 : get param '%s' failed: %s", name, word);
    } else if (r == -10) {
        dfi_ovra_log("ax5 : get param '%s' failed: unexpected b", name);
    } else {
        dfi_ovra_log("ax5 : get param '%s' failed: unexpected behaviour (ret code: %d)", name, r);
    }
    return r > 0 ? 0 : r;
}

void pk_auxCntrl::linkCounters(uint64_t (&counts)[3]) const {
    for (int i = 0; i < 3; ++i) counts[i] = counts_[i].load();
}

double pk_auxCntrl::hdlcErrorRate() const { return rf_com_hdlcErrorRate(); }

// Each write stands alone, and a failure does not stop the rest. The masters payload is 8 bytes
// per configured master and passes the table's 32-byte check only with exactly four masters.
void pk_auxCntrl::refreshSettings() {
    tAuxControl cfg;
    if (methods_->auxCntrl_getCfg) methods_->auxCntrl_getCfg(&cfg);
    dfi_ovra_log("ax5 : refreshSettings");
    role_ = cfg.role;
    Payload masters;
    for (uint64_t m : cfg.validMasters) putLe(masters, m, 8);
    Payload v;
    putLe(v, cfg.authSeq, 4);
    setParam(SET_RADIO_AUTH_SEQ, v);
    setParam(SET_RADIO_VALID_MASTERS, masters);
    // Assigning {} empties the buffer before each reuse, because putLe appends.
    putLe(v = {}, cfg.scanTime_ms, 2);
    setParam(SET_RADIO_SCAN_TIME, v);
    putLe(v = {}, cfg.sleepTime_ms, 2);
    setParam(SET_RADIO_SLEEP_TIME, v);
    putLe(v = {}, cfg.panId, 2);
    setParam(SET_RADIO_PAN_ID, v);
    putLe(v = {}, cfg.channelMask, 2);
    setParam(SET_RADIO_CHANNEL_MASK, v);
    // A data rate outside 1 to 3 is sent as 0, and a role above 2 is sent as 2.
    setParam(SET_RADIO_DATA_RATE, Payload{uint8_t(cfg.dataRate >= 1 && cfg.dataRate <= 3 ? cfg.dataRate : 0)});
    setParam(SET_RADIO_ROLE, Payload{uint8_t(cfg.role > 2 ? 2 : cfg.role)});
}

void pk_auxCntrl::setTraceLevel(int8_t) {}

// Skipped while the application does not run. It is sent every 31 seconds without logging success.
void pk_auxCntrl::sendBoardConfig() {
    if (!applicationRuns()) return;
    tHwConfig hw;
    if (methods_->getHwCfg) methods_->getHwCfg(&hw);
    BoardConfig c;
    c.invertSx1509Pins = methods_->get_globalBool && methods_->get_globalBool(CFG_BOOL_AUX_SX1509_INVERT_PIN1_AND_2);
    c.wantBoard3V3 = methods_->get_enableBBB3V && methods_->get_enableBBB3V();
    c.hwBaseRevision = hw.baseRevision;
    c.heatingType = hw.heatingType;
    setParam(SET_CONFIG, configPayload(c), false);
}

// ---- operations for other components ----

bool pk_auxCntrl::activateHeating(bool on) {
    const uint8_t value = on ? 1 : 0;
    // Switching off matters more than switching on: a heater left on drains the battery.
    const int sends = on ? 1 : 5;
    bool any = false;
    for (int i = 0; i < sends; ++i) {
        if (i > 0) tTime::sleep(100);
        // Switching off makes five sends 100 ms apart, and each send is a setParam with two tries,
        // so up to ten writes. The result is true when any send succeeded.
        any = setParam(SET_HEATING, &value, 1, "heating", true) || any;
    }
    tTime::sleep(100);
    return any;
}

bool pk_auxCntrl::setMode(uint8_t value, const char* name) {
    if (!applicationRuns()) return false;
    // Not logged inside setParam, so the mode's own name and the result appear in one line.
    const bool ok = setParam(SET_MODE, &value, 1, name, false);
    dfi_ovra_log("ax5 : set %s %s", name, ok ? "successful" : "failed");
    return ok;
}

bool pk_auxCntrl::activateLightFlashing(bool on) {
    return setMode(on ? MODE_SWELLING : MODE_OFF, on ? "illumination swelling (on)" : "illumination swelling (off)");
}

bool pk_auxCntrl::activateDebugMode(bool on) {
    return setMode(on ? MODE_DEBUG : MODE_OFF, on ? "debug mode (on)" : "debug mode (off)");
}

// Refused below application 1.23 and outside 1 to 239 seconds.
bool pk_auxCntrl::task_activateIlluminationWithTimeout(uint16_t seconds) {
    if (!has(Feature::TimedIlluminationAndPowerBits)) {
        dfi_ovra_log("ax5 : set timed illuminatoin not supported");
        return false;
    }
    if (seconds < 1 || seconds > 239) return false;
    Payload p;
    putLe(p, seconds, 2);
    return setParam(SET_ILLUMINATION_TIMEOUT, p);
}

bool pk_auxCntrl::wakeup(uint32_t seconds, bool shutdown) {
    if (!applicationRuns()) return false;
    Payload p;
    putLe(p, seconds, 4);
    const bool ok = setParam(SET_WAKEUP_TIME, p);
    // The shutdown event is raised only after the module accepted the wake-up value, and the same
    // holds in wakeupPower.
    if (ok && shutdown) raise(PK_EVENT_SHUTDOWN_SYSTEM);
    return ok;
}

bool pk_auxCntrl::wakeupPower(uint32_t millivolts, bool shutdown) {
    if (!applicationRuns()) return false;
    Payload p;
    putLe(p, millivolts, 4);
    const bool ok = setParam(SET_WAKEUP_POWER, p);
    if (ok && shutdown) raise(PK_EVENT_SHUTDOWN_SYSTEM);
    return ok;
}

// The offset is truncated toward zero: +5:30 gives 5 and -3:30 gives -3. The summer flag follows
// tm_isdst.
int8_t pk_auxCntrl::utcOffsetHours(int64_t seconds, bool* summerTime) {
    const time_t t = time_t(seconds);
    tm local{};
    localtime_r(&t, &local);
    if (summerTime) *summerTime = local.tm_isdst > 0;
    // tm_gmtoff is the zone's whole offset, summer time already in it.
    return int8_t(local.tm_gmtoff / 3600);
}

// Both times are logged, but the payload itself carries GMT fields plus the summer flag of that
// moment.
bool pk_auxCntrl::setTime(int64_t seconds) {
    const time_t t = time_t(seconds);
    tm local{}, gmt{};
    localtime_r(&t, &local);
    gmtime_r(&t, &gmt);
    logTime("set system time to luRadio", "local", local);
    logTime("set system time to luRadio", " gmt ", gmt);
    bool summer = false;
    utcOffsetHours(seconds, &summer);
    return setParam(SET_DATE_TIME, dateTimePayload(seconds, summer));
}

// This only records the request, and a later call replaces the path. The poll thread flashes it at
// its next checkFirmware, which needs the port to be open.
void pk_auxCntrl::initializeFirmwareUpdate(const tString& path) {
    std::lock_guard<std::mutex> l(requestM_);
    requestedFirmware_ = path;
    firmwareRequested_ = true;
}

bool pk_auxCntrl::test_i2c(uint8_t address) {
    dfi_ovra_log("ax5 : testI2c");
    int r;
    {
        tLockGuard g(portLock_, "testI2c");
        r = rf_com_check_I2C_device(address);
    }
    const unsigned a = address;
    switch (r) {
    // Only code 1 gives true; every other code is logged and gives false.
    case 1: dfi_ovra_log("ax5 : 'testI2c' device on address %u is online", a); return true;
    case 0: dfi_ovra_log("ax5 : 'testI2c' device on address %u is OFFLINE", a); break;
    case -10: dfi_ovra_log("ax5 : 'testI2c (address %u) received unexpected", a); break;
    case -9: dfi_ovra_log("ax5 : 'testI2c (address %u) received timeout sys", a); break;
    case -3: dfi_ovra_log("ax5 : 'testI2c (address %u) received timeout", a); break;
    case -2: dfi_ovra_log("ax5 : 'testI2c' (address %u) received unexpected response", a); break;
    case -1: dfi_ovra_log("ax5 : 'testI2c' (address %u) received NACK", a); break;
    default: dfi_ovra_log("ax5 : 'testI2c' unexpected return value: %i", r); break;
    }
    return false;
}

// Works only from base revision 5 with the application running. It sends 1 or 0 as a four-byte
// value.
bool pk_auxCntrl::task_setBBB_3V3(bool on) {
    if (!applicationRuns() || hwBaseRevision() < 5) return false;
    Payload p;
    putLe(p, on ? 1 : 0, 4);
    return setParam(SET_CONFIG_TEST, p);
}

// Needs application 1.26 and base revision 5. The text comes out as "first - second".
bool pk_auxCntrl::task_getCompileInfo(tString& text) {
    if (!applicationRuns() || hwBaseRevision() < 5 || !has(Feature::CompileInfoAndGyro)) return false;
    uint8_t b[32];
    if (getParam(GET_COMPILE_INFO, b, sizeof b, "compile info", true) != int(sizeof b)) return false;
    std::string first, second;
    if (!decodeCompileInfo(b, sizeof b, first, second)) return false;
    text = first + " - " + second;
    return true;
}

bool pk_auxCntrl::hostRestartCount(uint16_t& count) {
    uint8_t b[2];
    if (getParam(GET_HOST_RESTARTS, b, sizeof b, "host restart count", true) != int(sizeof b)) return false;
    count = uint16_t(getLe(b, 2));
    return true;
}

// The range offset and on-time are always written. Each later setting is written only when the
// application version has it, and a missing one is logged. p is rebuilt for each write, and the
// proximity config keeps only the low four bits of opMode.
void pk_auxCntrl::configureProximity(uint8_t onTime, uint16_t rangeOffset, uint32_t opMode, uint16_t onVoltage,
                                     uint16_t offVoltage, uint16_t proxyRate, bool considerProxyRate,
                                     uint16_t minRange, uint8_t pwmRatio) {
    Payload p;
    putLe(p, rangeOffset, 2);
    setParam(SET_PROXIMITY_RANGE_OFFSET, p);
    setParam(SET_ILLUMINATION_ON_TIME, Payload{onTime});
    if (has(Feature::VoltageHysteresis)) {
        putLe(p = {}, onVoltage, 2);
        putLe(p, offVoltage, 2);
        setParam(SET_ILLUMINATION_VOLTAGE_RANGE, p);
    } else {
        dfi_ovra_log("ax5 : set illumination ena by voltage hysteris is not supported in aux application");
    }
    if (has(Feature::ProximityBaseline)) {
        putLe(p = {}, opMode & 15, 2);
        setParam(SET_PROXIMITY_CONFIG, p);
    } else {
        dfi_ovra_log("ax5 : set illumination baseline is not supported in aux application");
    }
    if (has(Feature::ProximityRate)) {
        putLe(p = {}, proxyRate, 2);
        p.push_back(considerProxyRate ? 1 : 0);
        setParam(SET_PROXIMITY_RATE, p);
    } else {
        dfi_ovra_log("ax5 : set illumination proximity rate is not supported in aux application");
    }
    if (has(Feature::ProximityMinRange)) {
        putLe(p = {}, minRange, 2);
        setParam(SET_PROXIMITY_MIN_RANGE, p);
    } else {
        dfi_ovra_log("ax5 : set illumination proximity minimum range is not supported in aux application");
    }
    if (has(Feature::IlluminationConfig)) setParam(SET_ILLUMINATION_CONFIG, illuminationConfigPayload(pwmRatio));
}

// The offset and summer flag come from the current time.
void pk_auxCntrl::configureFromDuskTillDawn(bool enabled, double latitude, double longitude) {
    bool summer = false;
    const int8_t offset = utcOffsetHours(tTime::nowUncritical(), &summer);
    setParam(SET_DUSK_TILL_DAWN, duskTillDawnPayload(enabled, latitude, longitude, summer, offset));
}

// Payload order is offset1, factor1, offset2, factor2, two bytes each. Nothing is sent below 1.22.
void pk_auxCntrl::configurePowerCalibration(uint16_t offset1, uint16_t offset2, uint16_t factor1, uint16_t factor2) {
    if (!has(Feature::PowerCalibrationAndEnergy)) return;
    Payload p;
    putLe(p, offset1, 2);
    putLe(p, factor1, 2);
    putLe(p, offset2, 2);
    putLe(p, factor2, 2);
    setParam(SET_POWER_CALIBRATION, p);
}

// ---- measurements ----

void pk_auxCntrl::task_getFastState() {
    // Reads the 12- or 16-byte form according to the version (1.19 brings 16) and hands the values
    // on at every pass. Power good and illumination come from here only from 1.23 with the v2
    // form; before that task_getSysState takes them from the power-state read.
    if (!applicationRuns()) return;
    const bool v2 = has(Feature::FastStateV2);
    uint8_t b[kFastStateV2Bytes];
    const int size = int(v2 ? kFastStateV2Bytes : kFastStateV1Bytes);
    FastState s;
    if (getParam(GET_FAST_STATE, b, size, v2 ? "state v2" : "state v1", false) != size ||
        !decodeFastState(b, size_t(size), s))
        return;
    if (methods_->updateFastStateMeasurement)
        methods_->updateFastStateMeasurement(s.status, s.measurement[0], s.measurement[1], s.measurement[2],
                                             s.activity, s.keys);
    if (!v2 || !has(Feature::TimedIlluminationAndPowerBits)) return;
    powerGood_ = s.powerGood;
    // The callback fires only when either flag changed.
    if (s.illuminationOn != illuminationOn_.load() || s.illuminationMode != illuminationMode_.load()) {
        illuminationOn_ = s.illuminationOn;
        illuminationMode_ = s.illuminationMode;
        if (methods_->onIlluminationStateChanged)
            methods_->onIlluminationStateChanged(s.illuminationOn ? 1 : 0, s.illuminationMode ? 1 : 0);
    }
}

// Defaults stand for values that could not be read: humidity 200, case temperature 120, and zero
// supply and energy. The result reflects only the humidity read.
bool pk_auxCntrl::task_getSysState() {
    if (!applicationRuns()) return false;
    uint8_t humidity = 200;
    const bool ok = getParam(GET_HUMIDITY, &humidity, 1, "humidity", false) == 1;
    uint8_t b[8];
    int16_t caseTemperature = 120;
    // Only the first two of the four bytes are used.
    if (getParam(GET_CASE_TEMPERATURE, b, 4, "case temperature", false) == 4) caseTemperature = int16_t(getLe(b, 2));
    Supply first, second;
    if (getParam(GET_POWER_1, b, 8, "batt power level", false) == 8) decodeSupply(b, 8, first);
    if (has(Feature::SecondPowerState)) {
        // The second supply is read only from base revision 3.
        if (hwBaseRevision() > 2 && getParam(GET_POWER_2, b, 8, "batt power level 2", false) == 8)
            decodeSupply(b, 8, second);
    } else {
        dfi_ovra_log("ax5 : power 2 state not supported (not at least 1.14)");
    }
    if (!has(Feature::TimedIlluminationAndPowerBits)) {
        uint8_t power = 0;
        if (getParam(GET_POWER_STATE, &power, 1, "power state", false) == 1) {
            powerGood_ = power & 1;
            illuminationOn_ = power & 2;
        }
    }
    uint64_t energy = 0;
    if (has(Feature::PowerCalibrationAndEnergy) && getParam(GET_ENERGY, b, 8, "energy", false) == 8)
        energy = getLe(b, 8);
    // The module reports currents as signed values; the state keeps their magnitude.
    if (methods_->updateSystemStateMeasurement)
        methods_->updateSystemStateMeasurement(humidity, first.voltage_mV, uint32_t(first.current < 0 ? -first.current : first.current),
                                               caseTemperature, second.voltage_mV,
                                               uint32_t(second.current < 0 ? -second.current : second.current), energy);
    return ok;
}

void pk_auxCntrl::task_getExtendedState() {
    // Runs every fifth second from stm; a failed read or size hands nothing on.
    if (!applicationRuns()) return;
    uint8_t b[17];
    ExtState e;
    if (getParam(GET_EXT_STATE, b, sizeof b, "ext state", false) != int(sizeof b) || !decodeExtState(b, sizeof b, e))
        return;
    if (methods_->updateSystemStateAuxExtended) methods_->updateSystemStateAuxExtended(e.value, e.bit[0], e.bit[1], e.bit[2]);
}

void pk_auxCntrl::task_getGyroData() {
    // Needs application 1.26 and a base revision above 4.
    if (!has(Feature::CompileInfoAndGyro) || hwBaseRevision() <= 4 || !applicationRuns()) return;
    uint8_t b[24];
    int32_t v[6];
    if (getParam(GET_GYRO, b, sizeof b, "gyro data", false) != int(sizeof b) || !decodeGyro(b, sizeof b, v)) return;
    if (methods_->updateGyroData) methods_->updateGyroData(v[0], v[1], v[2], v[3], v[4], v[5]);
}

// ---- fuses and clock ----

void pk_auxCntrl::task_getFuseConfig() {
    uint8_t b[4];
    uint32_t word = 0;
    if (getParam(GET_FUSES, b, sizeof b, "fuses", true) != int(sizeof b) || !decodeFuses(b, sizeof b, word)) return;
    dfi_ovra_log("ax5 : fuse config lf|hf|ef|lb: 0x%08X", word);
    // A rejected word starts the 60-second timer that stm watches for the next reload.
    if (callbacks_.onNotifyFuseConfig && !callbacks_.onNotifyFuseConfig(word)) fuseReload_.setTimeout(60);
}

void pk_auxCntrl::task_getDateTime() {
    uint8_t b[7];
    int64_t gmtSeconds = 0;
    // Three tries instead of the usual two; a read or a date that cannot be used leaves the clock
    // alone.
    if (getParam(GET_DATE_TIME, b, sizeof b, "date time", true, 3) != int(sizeof b) ||
        !decodeDateTime(b, sizeof b, gmtSeconds))
        return;
    const time_t t = time_t(gmtSeconds);
    tm gmt{}, local{};
    gmtime_r(&t, &gmt);
    // At boot the zone may not be loaded yet; a local hour equal to GMT's may be that.
    bool converted = false;
    // Up to 20 tries 100 ms apart, about two seconds. In a zone whose hour equals GMT's this
    // always runs the full time and then logs a timeout.
    for (int i = 0; i < 20 && !converted; ++i) {
        converted = localtime_r(&t, &local) && local.tm_hour != gmt.tm_hour;
        if (!converted) tTime::sleep(100);
    }
    if (!converted) dfi_ovra_log("ax5 : retrieving local time timed out");
    const int offset = utcOffsetHours(gmtSeconds, nullptr);
    logTime("set new system time from luRadio", " gmt ", gmt);
    // An offset of 0 is flagged as maybe wrong because an unloaded zone gives the same value.
    logTime("set new system time from luRadio", "local", local, offset == 0 ? " - maybe wrong !!" : "");
    dfi_ovra_log("ax5 : gmt offset: %d", offset);
    // The event is raised before the clock is set, and it is raised whether or not setClock
    // succeeds.
    raise(PK_EVENT_TIME_VALID);
    if (callbacks_.setClock && !callbacks_.setClock(gmtSeconds)) dfi_ovra_log("ax5 : setting the system clock failed");
}

// ---- firmware ----

void pk_auxCntrl::checkFirmware(bool log) {
    // A pending request is taken and cleared under requestM_ and flashed first. Then the fw
    // directory is searched. With the application running, a file whose name carries another
    // version is flashed, unless the module reports 0.0.0. When the application has been absent
    // for the timer's time and a bootloader version is known, the file is flashed and the timer
    // restarts at 40 seconds.
    bool requested = false;
    tString requestedPath;
    {
        std::lock_guard<std::mutex> l(requestM_);
        std::swap(requested, firmwareRequested_);
        requestedPath = requestedFirmware_;
    }
    if (requested) doFirmwareUpdate(requestedPath, false);
    // Started on the first call only, then set back to 30 seconds on every check that sees the
    // application.
    if (!appAbsent_.initialized()) appAbsent_.setTimeout(30);
    const tString directory = (methods_->workDir ? methods_->workDir() : tString()).completePath() + "fw";
    const tString file = findFirmwareFile(directory);
    if (file.empty()) {
        if (log) dfi_ovra_log("ax5 : no firmware file (%s)", directory.c_str());
        return;
    }
    if (log) dfi_ovra_log("ax5 : try firmware update (file: %s)", file.c_str());
    if (applicationRuns()) {
        appAbsent_.setTimeout(30);
        const Version want = versionOfFile(file);
        const Version have = appVersion();
        // All three parts are compared: file v1.26.3 against module 1.26.2 leads to a flash.
        if (want == have) {
            if (log) dfi_ovra_log("ax5 : firmware version match (%u.%u.%u)", have.major, have.minor, have.patch);
        } else if (!have.isZero()) {
            doFirmwareUpdate(file, true);
        } else {
            dfi_ovra_log("ax5 : no aux firmware identified");
        }
    } else if (appAbsent_.timeoutOccured()) {
        tString btl;
        {
            std::lock_guard<std::mutex> l(textM_);
            btl = radio_.btlVersion;
        }
        if (btl.empty()) {
            dfi_ovra_log("ax5: app not running for 30 seconds, no bootloader version retrieved");
        } else {
            dfi_ovra_log("ax5: app not running for 30 seconds, assume just bootloader (%s) is present", btl.c_str());
            doFirmwareUpdate(file, false);
        }
        appAbsent_.setTimeout(40);
    }
}

// An empty path means the first luRadio file in the work directory's fw. A missing or failing file
// raises the failed event, except when the call comes from a version mismatch.
bool pk_auxCntrl::doFirmwareUpdate(tString path, bool onVersionMismatch) {
    const tString workDir = (methods_->workDir ? methods_->workDir() : tString()).completePath();
    if (path.empty()) path = findFirmwareFile(workDir + "fw");
    std::string why, sha256;
    if (path.empty() || !checkFirmwareFile(path, why, sha256)) {
        dfi_ovra_log("ax5 : firmware file %s not flashed: %s", path.c_str(), path.empty() ? "none present" : why.c_str());
        if (!onVersionMismatch) raise(PK_EVENT_RADIO_FIRMWARE_FAILED);
        return false;
    }
    const FlashRecord record(workDir + "auxFirmware.sha256");
    if (onVersionMismatch) {
        const Version want = versionOfFile(path);
        const Version have = appVersion();
        // The same file again would bring the same version again: the name does not tell the truth.
        if (record.lastFlashed() == sha256) {
            // Reported once, until a later flash succeeds and clears the flag.
            if (!mismatchReported_) {
                mismatchReported_ = true;
                const tString text = tString::sprintfmt(
                    "aux firmware %s flashed, module reports %u.%u.%u", path.fileName().c_str(), have.major,
                    have.minor, have.patch);
                dfi_ovra_log("ax5 : %s; not flashed again", text.c_str());
                if (methods_->events_addEvent_) methods_->events_addEvent_(text, 1, 1, nullptr, tString());
            }
            return false;
        }
        dfi_ovra_log("ax5 : firmware version mismatch (currently flashed: %u.%u.%u, desired: %u.%u.%u)", have.major,
                     have.minor, have.patch, want.major, want.minor, want.patch);
    }
    tBasicConfig basic;
    // With the mobile UART in use, the customer interface is paused with "1" before the flash and
    // resumed with "0" at the end, whatever the outcome.
    const bool uart = methods_->getBasicConfig && methods_->getBasicConfig(&basic) && basic.useMobileUart;
    if (uart) raise(PK_EVENT_PAUSE_CUSTOMER_INTERFACE, tStringList{tString("1")});
    // Set before the flash so that setParam and getParam refuse during it. It is cleared only
    // after high power mode is left.
    updateRunning_ = true;
    if (methods_->enterHighPowerMode) methods_->enterHighPowerMode(kHighPowerAuxFirmware);
    tTime::sleep(100);
    {
        std::lock_guard<std::mutex> l(textM_);
        // Cleared so every version-dependent feature stays off until the version is read again.
        appVersion_.clear();
    }
    removeInterfaces();
    dfi_ovra_log("ax5 : start firmware update");
    bool ok = false;
    // Up to ten writes, each holding the port lock only for itself.
    for (int t = 0; t < kFirmwareTries && !ok; ++t) {
        if (t > 0) dfi_ovra_log("ax5 : firmware update failed, retry");
        tLockGuard g(portLock_, "firmware");
        ok = rf_com_write_fw(path.c_str()) == 1;
    }
    if (ok) {
        dfi_ovra_log("ax5 : firmware update o.k.");
        {
            tLockGuard g(portLock_, "firmware");
            // The digest is recorded only after a successful write. A later mismatch with the same
            // file is then reported once instead of being flashed again.
            rf_com_set_app_valid();
            rf_com_start_application();
        }
        if (!record.remember(sha256)) dfi_ovra_log("ax5 : cannot keep the digest of the flashed firmware");
        mismatchReported_ = false;
        // Closing the port and clearing running_ makes the next port check in stm reopen the port
        // and reread everything.
        closePort();
        running_ = 0;
    } else {
        dfi_ovra_log("ax5 : firmware update failed (file %s)", path.c_str());
    }
    if (methods_->leaveHighPowerMode) methods_->leaveHighPowerMode(kHighPowerAuxFirmware);
    updateRunning_ = false;
    raise(ok ? PK_EVENT_RADIO_FIRMWARE_UPDATED : PK_EVENT_RADIO_FIRMWARE_FAILED);
    if (uart) raise(PK_EVENT_PAUSE_CUSTOMER_INTERFACE, tStringList{tString("0")});
    return ok;
}

// ---- radio network ----

bool pk_auxCntrl::getConnectedInterface(unsigned index, tRfInterface& out) const {
    // The entry is copied under textM_, so the caller's copy stays valid while the list changes.
    std::lock_guard<std::mutex> l(textM_);
    if (index >= radio_.interfaces.size()) return false;
    out = radio_.interfaces[index];
    return true;
}

// Only roles 0 and 1 run the radio network. The address list starts with the module's own address.
// Each further address is a peer: it gets an address pair on first sight, and its interface is
// created again with the library whenever its state is 5.
void pk_auxCntrl::stmRadio() {
    const uint32_t role = role_.load();
    if (role != 0 && role != 1) return;
    uint8_t b[kInterfaceListBytes];
    int r;
    {
        tLockGuard g(portLock_, "checkInterfaces");
        r = rf_com_get_param(GET_INTERFACES, b, sizeof b);
    }
    switch (r) {
    case 0: dfi_ovra_log("ax5 : 'checkInterfaces' no mac address available (also not the own one)"); return;
    case -1: dfi_ovra_log("ax5 : 'checkInterfaces' received NACK"); return;
    case -2: dfi_ovra_log("ax5 : 'checkInterfaces' received unexpected response"); return;
    case -3: dfi_ovra_log("ax5 : 'checkInterfaces' received timeout"); return;
    case -9: dfi_ovra_log("ax5 : 'checkInterfaces' received timeout sys"); return;
    case -10: dfi_ovra_log("ax5 : 'checkInterfaces' received unexpected behaviour"); return;
    default:
        if (r < 0) {
            dfi_ovra_log("ax5 : 'checkInterfaces' unexpected return value: %i", r);
            return;
        }
    }
    // A result of 1 to 7 bytes holds no whole address. Eight or more bytes guarantee that
    // addresses[0] exists.
    if (r < 8) {
        dfi_ovra_log("ax5 : no interfaces present");
        return;
    }
    const std::vector<uint64_t> addresses = decodeAddresses(b, size_t(std::min<int>(r, int(sizeof b))));
    ownAddress_ = addresses[0];
    for (size_t i = 1; i < addresses.size(); ++i) {
        const uint64_t peer = addresses[i];
        tRfInterface iface;
        bool added = false;
        {
            std::lock_guard<std::mutex> l(textM_);
            bool known = false;
            for (const tRfInterface& k : radio_.interfaces) {
                if (k.address == peer) {
                    iface = k;
                    known = true;
                }
            }
            if (!known) {
                // 192.168.10.1, 192.168.12.1, ...: each peer gets a /31 pair of its own.
                uint32_t local = 0xC0A80A01;
                for (bool used = true; used; ) {
                    used = false;
                    for (const tRfInterface& k : radio_.interfaces)
                        if (k.localIp == local) used = true;
                    if (used) local += 0x200;
                }
                iface = {peer, local, local + 1};
                radio_.interfaces.push_back(iface);
                added = true;
            }
        }
        if (added)
            dfi_ovra_log("ax5 : iface %s not present in own list, added it, ips: %s / %s",
                         pk_networkConfig::getMacDotted(peer).c_str(),
                         pk_networkConfig::getIpDotted(iface.localIp).c_str(),
                         pk_networkConfig::getIpDotted(iface.remoteIp).c_str());
        int state;
        {
            tLockGuard g(portLock_, "checkInterfaces");
            state = rf_com_get_if_state(peer);
        }
        // States 0 to 2 are logged as setup, 3 as error, 4 as online, 5 as no interface, and 6 and
        // 7 as stopping. Any other value is logged as invalid.
        const char* word = state >= 0 && state <= 2 ? "setup"
                           : state == 3             ? "error"
                           : state == 4             ? "online"
                           : state == 5             ? "no interface"
                           : state == 6 || state == 7 ? "interface is within stop precedure"
                                                       : nullptr;
        if (word) {
            dfi_ovra_log("ax5 : interface %02i, %s: %s", int(i), pk_networkConfig::getMacDotted(peer).c_str(), word);
        } else {
            dfi_ovra_log("ax5 : interface %02i, %s: invalid state (%i)", int(i),
                         pk_networkConfig::getMacDotted(peer).c_str(), state);
        }
        // State 5 creates the library interface again with the pair recorded for this peer.
        if (state == 5) {
            tLockGuard g(portLock_, "checkInterfaces");
            rf_com_new_if(peer, iface.localIp, iface.remoteIp);
        }
    }
}

// The library passes no context, so the call goes through the single registered instance. A null
// instance, address or name is ignored.
void pk_auxCntrl::interfaceCb(uint64_t* address, const char* name, uint32_t localIp, uint32_t remoteIp) {
    pk_auxCntrl* self = instance.load();
    if (self && address && name) self->onInterface(*address, name, localIp, remoteIp);
}

// A slave (role 1) makes the peer its default gateway on the new interface. A master (role 0) sets
// its current default gateway again with the new interface's name, and other roles change nothing.
void pk_auxCntrl::onInterface(uint64_t address, const char* name, uint32_t localIp, uint32_t remoteIp) {
    const tString remote = pk_networkConfig::getIpDotted(remoteIp);
    dfi_ovra_log("ax5 : new interface: %s (local ip: %s; remote ip: %s; mac: %s)", name,
                 pk_networkConfig::getIpDotted(localIp).c_str(), remote.c_str(),
                 pk_networkConfig::getMacDotted(address).c_str());
    const uint32_t role = role_.load();
    if (role == 1) {
        dfi_ovra_log("ax5 : new interface: we are in slave mode, set new default gateway");
        pk_networkRoute::setDefaultGateway(remote, name);
    } else if (role == 0) {
        dfi_ovra_log("ax5 : new interface: we are in master mode, set new route");
        const tString gateway = pk_networkRoute::getDefaultGateway();
        if (gateway.empty()) {
            dfi_ovra_log("ax5 : no default gateway found");
        } else {
            dfi_ovra_log("ax5 : default gateway is %s", gateway.c_str());
            pk_networkRoute::setDefaultGateway(gateway, name);
        }
    }
}
