// The start order of the controller: every component in a fixed order,
// each created under its own lock, then the threads.
#include <sys/utsname.h>

#include <algorithm>

#include "controller/pk_proxy.h"
#include "controller/sound_factory.h"
#include "controller/system_hooks.h"
#include "controller/system_root.h"
#include "calamity/pk_calamityMode.h"
#include "core/cfg_structs.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "core/pk_events.h"
#include "core/pk_fileList.h"
#include "core/pk_lang.h"
#include "core/pk_log.h"
#include "core/pk_statistics.h"
#include "core/pk_sys.h"
#include "core/tDeviceHardwareConfig.h"
#include "dab/pk_dab.h"
#include "facade.h"
#include "fbc/pk_imgBuffer.h"
#include "log_collection_files.h"
#include "webcore/pk_web.h"
#include "webconfig/web_config.h"
#include "webstatus/web_status.h"
#include "file_types.h"
#include "network_supervision.h"
#include "pk_msgQueue.h"
#include "kt/tFile.h"
#include "kt/tProcessState.h"
#include "mobile/pk_mobileControl.h"
#include "gesture.h"
#include "keys/pk_keyControl.h"
#include "power/pk_powerControl.h"
#include "console_canvas.h"
#include "pk_gpio.h"
#include "netsetup_files.h"
#include "pk_networkState.h"
#include "refresh/pk_platform.h"
#include "scheduler/pk_scheduler.h"
#include "server/pk_protocolSlave.h"
#include "server/pk_serverConnection.h"
#include "pcdi/pk_customerDeviceInterface.h"
#include "sync/pk_sync.h"
#include "tImage.h"
#include "aux/pk_auxCntrl.h"
#include "test/pk_test.h"

// Set in the constructor right after the configuration is read, before the log and the later
// components are created.
std::atomic<pk_proxy*> pk_proxy::pProxy_save{nullptr};
// Both directories are set by the constructor and stay empty until then; workDir and sysImgDir
// return them by reference.
tString pk_proxy::s_sWorkDirectory;
tString pk_proxy::s_sSysImageDirectory;

namespace {

// Poll step in milliseconds, used both for waiting on cfg.xml and for retrying its read.
constexpr int64_t kConfigPollMs = 500;

// The kernel release as the status pages show it: printable, without "$".
tString kernelRelease() {
    struct utsname names {};
    if (uname(&names) != 0) return tString();
    tString release;
    for (const char* c = names.release; *c; ++c)
        if (static_cast<unsigned char>(*c) >= 0x20 && *c != 0x7f && *c != '$') release += *c;
    return release;
}

// The sign-to-sign link's log lines, with its tag.
void sync_log(const char* line) { dfi_ovra_log("sync: %s", line); }

} // namespace

const tString& pk_proxy::workDir() { return s_sWorkDirectory; }
const tString& pk_proxy::sysImgDir() { return s_sSysImageDirectory; }

// Builds the components in a fixed order, most of them assigned under their own lock. Later
// components receive pointers, callbacks and settings from earlier ones, so the configuration
// store is created and read before anything takes settings from it.
pk_proxy::pk_proxy(tString workDir, bool protocolLibraryLog, const tString& info, int startCount,
                   tePkTestType testType)
    : tThread(false, "prxy stuff"),
      testType_(testType),
      protocolLibraryLog_(protocolLibraryLog),
      keyControl_("_kc"),
      serverConnection_("_SC"),
      customerInterface_("_dc"),
      mobileControl_("_mc"),
      scheduler_("_s"),
      gesture_("Gesture"),
      sound_("_snd"),
      test_("_tst"),
      fileList_("_f"),
      platform_("_p"),
      journal_("_ev"),
      auxCntrl_("_x"),
      powerControl_("_pc"),
      imgBuffer_("_ib"),
      config_("_c"),
      networkState_("_ns"),
      gpio_("_g") {
    // completePath normalises the work directory; Images and fonts are found below it.
    s_sWorkDirectory = workDir.completePath();
    s_sSysImageDirectory = tString(s_sWorkDirectory + "Images").completePath();
    tImage::svg_setPaths(s_sWorkDirectory, s_sWorkDirectory + "fonts");

    // The interfaces file and the access point's settings lie below the
    // same root as the other system files.
    netsetup::setRootPrefix(ovra::systemPath("/"));
    {
        tLockGuard guard(networkState_.lock, "");
        networkState_.object =
            std::make_unique<pk_networkState>(netsetup::systemInterfaces(ovra::systemPath("/sys/class/net")));
    }
    // Runs before any component receives a pointer to methods_.
    fillMethods();
    // No caller has chosen the 3.3 V supply of this controller yet.
    s_boManualBBB3VEna.store(false);

    tTime::registerOnTimeChangedHandler(&pk_proxy::onSystemTimeChanged);
    dfi_ovra_log("prxy: complete work directory path");
    dfi_ovra_log("prxy: register thread callback");
    tThread::registerThreadCallbacks(&pk_proxy::thread_loopNotification, &pk_proxy::thread_memoryNotification);

    // The block devices and the second RTC are redirected below ovra::systemPath before pk_sys is
    // constructed and before readRtc1 runs.
    pk_sys::SystemPaths paths = pk_sys::systemPaths();
    paths.sysBlock = ovra::systemPath("/sys/block");
    paths.rtc1 = ovra::systemPath("/dev/rtc1");
    pk_sys::setSystemPaths(paths);
    sys_ = std::make_unique<pk_sys>(s_sWorkDirectory);
    {
        tLockGuard guard(processState_.lock, "");
        processState_.object = std::make_unique<tProcessState>(sys_->ownPid());
    }
    {
        tLockGuard guard(environmentLock_, "");
        environment_.kernelRelease = kernelRelease();
    }

    // One millisecond counter is shared by the wait for cfg.xml and the read retries, so both draw
    // on one budget.
    int64_t waited_ms = 0;
    waitForConfigFile(&waited_ms);
    int failures = 0;
    bool boardRead = false;
    // A read that never succeeds does not stop start-up: the result is only logged, and the
    // components below use whatever the store holds.
    const bool configRead = readConfig(&waited_ms, &failures, &boardRead);

    // Published once the configuration store exists.
    pProxy_save.store(this);

    {
        tLockGuard guard(log_.lock, "");
        log_.object = std::make_unique<pk_log>(s_sWorkDirectory, &pk_proxy::getCurrentImage, &methods_);
    }
    dfi_ovra_log("prxy: **** first log entry - luvorn application started *************");
    dfi_ovra_log("prxy: started after: %s (count: %d)", info.c_str(), startCount);
    dfi_ovra_log("prxy: read cfg finished (had to wait %u ms [%d times]; cfg: %s; bid: %s)",
                 static_cast<unsigned>(waited_ms), failures, configRead ? "o.k." : "error",
                 boardRead ? "o.k." : "error");
    dm_init();
    checkImageChainIntegrity();
    enaEth0();

    setTimezone();

    // Read now for the base revision the GPIO needs; it is read again further down together with
    // the basic settings.
    tHwConfig hw;
    {
        tLockGuard guard(config_.lock, "");
        config_.object->getHwCfg(&hw);
    }

    {
        tLockGuard guard(hardware_.lock, "");
        hardware_.object = std::make_unique<tDeviceHardwareConfig>(
            s_sWorkDirectory + "hw/pkHw.xml", ovra::systemPath(tDeviceHardwareConfig::USB_DEVICES));
    }
    dfi_ovra_log("prxy: hw cfg read");

    // The GPIO is created before the platform, which takes a raw pointer to it.
    createGpio(hw.baseRevision);
    // Heating is switched off as soon as the GPIO exists, and again after the power control and
    // gesture have started.
    heating_deactivateHeating();
    removeReceivedLeftovers();
    {
        tLockGuard guard(fileList_.lock, "");
        // The list gets the image-support predicate and the remove callback, and it loads the
        // directory at once, under its lock.
        fileList_.object =
            std::make_unique<pk_fileList>(s_sWorkDirectory, &ovra::img_isSupported, &pk_proxy::fileRemove);
        fileList_.object->loadDirectory();
    }
    {
        tLockGuard guard(auxCntrl_.lock, "");
        pk_auxCntrl::Callbacks callbacks;
        callbacks.onDeviceReady = &pk_proxy::auxCntrl_onDeviceReady;
        callbacks.onNotifyFuseConfig = &pk_proxy::auxCntrl_onNotifyFuseConfig;
        // The aux controller sets the clock through the system hooks.
        callbacks.setClock = [](int64_t seconds) { return ovra::systemHooks().setClock(seconds); };
        auxCntrl_.object = std::make_unique<pk_auxCntrl>(&methods_, std::move(callbacks));
        auxCntrl_.object->start();
    }
    pk_sys::readRtc1();
    {
        tLockGuard guard(imgBuffer_.lock, "");
        // The refresh engine, created further down, hands out the port framebuffers;
        // the cache's thread starts after it.
        imgBuffer_.object = std::make_unique<pk_imgBuffer>(
            s_sWorkDirectory, &pk_proxy::getImageOperationSettings, &pk_proxy::getPortNewFramebuffer,
            &pk_proxy::getDisplayArrayForLogicalDisplay_ts, &pk_proxy::logicalDisplayCount_ts, &pk_proxy::frm_getById,
            &methods_);
    }

    // events/ must exist before the journal is given it as its directory.
    createJournalDirectories();
    {
        tLockGuard guard(journal_.lock, "");
        journal_.object = std::make_unique<pk_events>(s_sWorkDirectory, s_sWorkDirectory + "events/");
    }

    tBasicConfig basic;
    tePkLang language = PK_LANG_ENGLISH;
    {
        // Language, basic settings and hardware are read under one lock, so they come from the
        // same state of the store.
        tLockGuard guard(config_.lock, "");
        language = config_.object->lang_getCurrentLang();
        config_.object->getBasicConfig(&basic);
        config_.object->getHwCfg(&hw);
    }
    lang_ = std::make_unique<pk_lang>(language);

    // Statistics need the heating type from the hardware settings.
    createStatistics(hw);

    // The scheduler is created first but started only after the platform and DAB exist; sound and
    // DAB are created only when enabled.
    createScheduler();
    createKeyControl();
    if (basic.audioEna) createSound();
    createMobileControl();
    createPowerControl();
    createServerLink();
    createWeb();
    createPlatform();
    if (basic.dabEna) initDab();
    startScheduler();
    {
        // Power control starts only after the scheduler.
        tLockGuard guard(powerControl_.lock, "");
        powerControl_.object->start();
    }
    createGesture();
    heating_deactivateHeating();
    {
        tLockGuard guard(imgBuffer_.lock, "");
        imgBuffer_.object->start();
    }
    {
        tLockGuard guard(keyControl_.lock, "");
        keyControl_.object->start();
    }

    // Starts the proxy's own thread, so it runs while sync, the message queue, the test object and
    // pcdi are still being created.
    lowPrio_initLowPriorityStuff();

    createSync();
    if (basic.calamityModeEna) createCalamityMode();
    // The font cache refresh is queued as a delayed device event instead of being run here.
    addDeviceEventDelayed(PK_EVENT_REFRESH_FONT_CACHE, tStringList(), 10);
    refreshTracing();

    // The CPU runs at full speed unless powerDownCpu is set; a failure is only logged.
    if (!ovra::systemHooks().setCpuSpeed(!basic.powerDownCpu))
        dfi_ovra_log("prxy: setting the cpu speed failed");

    {
        tLockGuard guard(msgQueue_.lock, "");
        msgQueue_.object = std::make_unique<pk_msgQueue>(msgQueueName());
    }
    networkSupervision_ = std::make_unique<tNetworkSupervision>(s_sWorkDirectory + "networkReboot.stamp");
    // The USB and modem lines are settled last, after the GPIO's initial hub enable.
    setUsbAndModemLines(basic.useMobileUart);
    // The test object exists only in the EPDC test mode.
    if (testType_ == PK_TEST_EPDC) {
        tLockGuard guard(test_.lock, "");
        test_.object = std::make_unique<pk_test>(&methods_, ovra::systemPath("/tmp/test.log"));
    }
    pcdi_init();
    dfi_ovra_log("prxy: start ... o.k.");
}

// Collects the web front's callbacks and hands them over in one object; only the final assignment
// is under web_'s lock.
void pk_proxy::createWeb() {
    tWebFrontCalls calls;
    calls.handleAjax = &pk_proxy::sHandleAjax;
    calls.sessionStamp = &pk_proxy::user_sessionStamp;
    calls.userName = &pk_proxy::user_name;
    calls.redactedConfig = &ovra::redactedConfig;
    calls.denialJournal = ovra::systemPath("/tmp/pkDenial.log");
    calls.tmpDir = ovra::systemPath("/tmp/");
    // Tests and the demo serve on a port and an address of their own.
    if (const char* ports = getenv("OVRA_WEB_PORTS")) calls.ports = ports;
    if (const char* address = getenv("OVRA_WEB_ADDRESS")) calls.address = address;
    calls.startup.getIdentity = &pk_proxy::bid_getIdentity;
    calls.startup.setIdentity = &pk_proxy::bid_setIdentity;
    calls.startup.selectHwConfig = &pk_proxy::dispCfg_selectHwConfigByName;
    calls.startup.saveBid = &pk_proxy::lowPrio_saveBid;
    calls.startup.savingBid = &pk_proxy::lowPrio_savingBidInProgress;
    calls.startup.bidSaveFailed = &pk_proxy::lowPrio_bidSaveFailed;
    calls.startup.pcdiInit = &pk_proxy::pcdi_reinit;
    calls.startup.imgConfigChanged = &pk_proxy::img_configChanged;
    // The status pages' calls beside the methods table.
    webstatus::tStatusCalls status;
    status.epdcState = &pk_proxy::epdc_getSystemState;
    status.fusesValid = &pk_proxy::fusesValid;
    status.eventLogSelected = &pk_proxy::log_getEventLogSelected_ts;
    status.setEventLogSelected = &pk_proxy::log_setEventLogSelected;
    status.tmpDir = calls.tmpDir;
    status.network = networkPageCalls();
    status.schedules = schedulePageCalls();
    // Captures this and a copy of status. dabPageCalls and configPageCalls are evaluated each time
    // the lambda runs, not here.
    calls.registerPages = [this, status](tWebServer& server) {
        webstatus::registerPages(server, this, &methods_, status, dabPageCalls());
        webconfig::registerPages(server, this, &methods_, configPageCalls());
    };
    calls.test.heatingEnabled_test = &pk_proxy::heatingEnabled_test;
    calls.test.auxCntrl_debugMode = &pk_proxy::auxCntrl_debugMode;
    calls.test.identify = [this](bool on) { identify(on); };
    calls.test.epdcRegTest = [] {
        return reach(&pk_proxy::config_, tString(), [](pk_config& c) { return c.test_getEpdcRegTest(); });
    };
    tLockGuard guard(web_.lock, "");
    web_.object = std::make_unique<pk_web>(this, s_sWorkDirectory, &methods_, calls);
}

// Polls every 500 ms until cfg.xml exists or the budget is spent, then always sleeps one more
// second, which is not added to waited_ms.
void pk_proxy::waitForConfigFile(int64_t* waited_ms) {
    const tString file = s_sWorkDirectory + "cfg.xml";
    const int64_t budget = ovra::configWaitBudgetMs();
    while (!tFileInfo::exists(file.c_str()) && *waited_ms < budget) {
        tTime::sleep(kConfigPollMs);
        *waited_ms += kConfigPollMs;
    }
    // A file that has just appeared may still be being written.
    tTime::sleep(1000);
}

// Creates the store and retries its read every 500 ms, holding config_'s lock through all retries;
// each failure adds one to failures and 500 ms to waited_ms. The budget check comes after the
// sleep, so at least one attempt is made. Example: with a 2000 ms budget, a file found after 1500
// ms and one failed read, waited reaches 2000 and the loop stops.
bool pk_proxy::readConfig(int64_t* waited_ms, int* failures, bool* boardRead) {
    const int64_t budget = ovra::configWaitBudgetMs();
    tLockGuard guard(config_.lock, "");
    config_.object = std::make_unique<pk_config>(s_sWorkDirectory + "cfg.xml");
    config_.object->setAnalogInputRoot(ovra::systemPath("/sys/"));
    // The store's e-paper operation settings start at the driver's defaults.
    pk_config& config = *config_.object;

    bool read = false;
    for (;;) {
        read = config.read(s_sWorkDirectory, boardRead);
        if (read) break;
        // The store keeps the unreadable file beside itself as ".readErr".
        dfi_ovra_log("prxy: read config failed");
        tTime::sleep(kConfigPollMs);
        ++*failures;
        *waited_ms += kConfigPollMs;
        if (*waited_ms >= budget) break;
    }

    // Live speech is on unless the default TTS device name contains pwm in any case: PWM0 lowers
    // to pwm0, matches, and turns it off. These flags are set even when the read failed.
    const bool pwmSpeech = config.tts_getDefaultDevice().toLower().contains("pwm");
    config.set_globalBool(CFG_BOOL_NUAN_LIVE, !pwmSpeech);
    config.set_globalBool(CFG_BOOL_SIM_TEMP, false);
    return read;
}

// Reads the zone under the config lock and releases the lock before touching the system.
void pk_proxy::setTimezone() {
    tString zone;
    {
        tLockGuard guard(config_.lock, "");
        zone = config_.object->device_getTimezone();
    }
    dfi_ovra_log("prxy: set tz to %s", zone.c_str());
    // If the localtime link already names the zone, nothing is changed; otherwise the zone is set
    // and the code waits 1.5 s before reading the local offset.
    if (pk_sys::readLink(ovra::systemPath("/etc/localtime")).contains(zone.c_str())) {
        dfi_ovra_log("prxy: tz allready set to %s", zone.c_str());
    } else {
        tTime::setTimezone(zone.c_str());
        tTime::sleep(1500);
    }
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    // The offset is logged in whole hours, truncated: a tm_gmtoff of 19800 (5:30) logs 5.
    dfi_ovra_log("prxy: tz is %s (offset to gmt: %d)", pk_sys::getTimezoneShortName().c_str(),
                 static_cast<int>(local.tm_gmtoff / 3600));
}

void pk_proxy::createJournalDirectories() {
    // Creates events and doc under the work directory when missing; a failure is only logged and
    // start-up continues.
    for (const char* name : {"events", "doc"}) {
        const tString path = s_sWorkDirectory + name;
        if (!tFileInfo::isDirectory(path.c_str()) && !tFileInfo::makeDirectories(path.c_str()))
            dfi_ovra_log("prxy: cannot create directory %s", path.c_str());
    }
}

void pk_proxy::createStatistics(const tHwConfig& hw) {
    // The statistics count heating power and energy from the heater's
    // resistance in the board record and the heating switches.
    const uint32_t resistance_mOhm =
        reach(&pk_proxy::config_, 0u, [](pk_config& c) { return uint32_t(c.bid_getHeatingResistance_mOhm()); });
    tLockGuard guard(statistics_.lock, "");
    // The resistance is clamped to 16 bits, so 70000 mOhm becomes 65535; 0u is the default given
    // to reach.
    statistics_.object = std::make_unique<pk_statistics>(
        s_sWorkDirectory, static_cast<uint16_t>(std::min<uint32_t>(resistance_mOhm, 0xFFFF)),
        static_cast<tePkPowerSupplyType>(hw.heatingType));
}

void pk_proxy::createGpio(int baseRevision) {
    // The sysfs root is set before the GPIO object is constructed and initialised.
    pk_gpio::setSysfsRoot(ovra::systemPath("/sys/class/gpio"));
    tLockGuard guard(gpio_.lock, "");
    gpio_.object = std::make_unique<pk_gpio>(false, baseRevision);
    gpio_.object->init();
    // The hub is enabled here; setUsbAndModemLines later switches it off when the mobile UART is
    // used or a test mode is active.
    gpio_.object->usbHubEna(true);
}

void pk_proxy::setUsbAndModemLines(bool useMobileUart) {
    tLockGuard guard(gpio_.lock, "");
    pk_gpio& gpio = *gpio_.object;
    gpio.mobileWakeupEna(false);
    if (testType_ != PK_TEST_NONE) dfi_ovra_log("prxy: device is in TEST MODE, disable usb");
    // The hub stays on only with useMobileUart false and testType_ PK_TEST_NONE; any test type
    // turns it off.
    gpio.usbHubEna(!useMobileUart && testType_ == PK_TEST_NONE);
}

void pk_proxy::createGesture() {
    const tString device = ovra::systemPath("/dev/ttyUSB.SiMFB");
    // Without the device file no gesture object is created, and the call returns quietly.
    if (!tFileInfo::exists(device.c_str())) return;
    tLockGuard guard(gesture_.lock, "");
    gesture_.object = std::make_unique<gesture>(device.c_str(), &pk_proxy::gesture_getProxyApproachTriggerValue);
    // The object is kept even when init fails; it just gets no notification handler.
    if (gesture_.object->init())
        gesture_.object->setNotificationHandler([](gesture::_eGesture g) { onGesture(static_cast<int>(g)); });
}

void pk_proxy::createPlatform() {
    tEpdcOpCfg op;
    getEpdcOpCfg(&op);
    // The library calls back for panel data only when asked to load it.
    methods_.autoLoadWaveform = op.autoLoadWaveform ? &pk_proxy::autoLoadWaveform : nullptr;
    methods_.epdc_autoLoadVcom = op.autoLoadVcom ? &pk_proxy::epdc_autoLoadVcom : nullptr;
    pk_gpio* gpio = gpio_.get();  // lives until after the engine is deleted
    tLockGuard guard(platform_.lock, "");
    platform_.object = std::make_unique<pk_platform>("luB3", &methods_, gpio, &pk_proxy::getPortForInterface,
                                                     &pk_proxy::getVcom);
    platform_.object->start();
}

void pk_proxy::createSync() {
    tePkSyncRole role = PK_SYNC_ROLE_NONE;
    tString source;
    uint16_t port = 0;
    {
        tLockGuard guard(config_.lock, "");
        // Role, source and port are read under the config lock and used after it is released.
        role = config_.object->sync_getRole();
        source = config_.object->sync_getSourceIp();
        port = config_.object->sync_getPort();
    }
    switch (role) {
    case PK_SYNC_ROLE_SOURCE: {
        dfi_ovra_log("prxy: sync role: source");
        tLockGuard guard(sync_.lock, "");
        // A source needs no address and no sync handler.
        sync_.object = std::make_unique<pk_sync>(pk_sync::Role::Source, &sync_log, tString(), port, nullptr);
        break;
    }
    case PK_SYNC_ROLE_DRAIN: {
        dfi_ovra_log("prxy: sync role: drain");
        // Without the source's address a drain would have nothing to connect to.
        if (source.empty()) {
            dfi_ovra_log("prxy: no sync source address configured, no sync");
            break;
        }
        tLockGuard guard(sync_.lock, "");
        sync_.object = std::make_unique<pk_sync>(pk_sync::Role::Drain, &sync_log, source, port, &pk_proxy::onSync);
        break;
    }
    // Any other role leaves sync_ empty.
    default:
        dfi_ovra_log("prxy: sync role: none");
        break;
    }
}

void pk_proxy::lowPrio_initLowPriorityStuff() {
    // start launches the proxy's own thread before the record is checked.
    start();
    bool changed = false;
    {
        tLockGuard guard(config_.lock, "");
        changed = config_.object->bid_changed();
    }
    // An unchanged record needs nothing more, and a changed one is not saved here.
    if (!changed) return;
    // The server link takes the record's serial as its address; it
    // reconnects only when that differs from the one it started with.
    const uint32_t serial = getDeviceSerial();
    // Only a serial that differs from the current link address makes the server connection change
    // its own address.
    if (serial != serverLinkAddress_)
        reachVoid(&pk_proxy::serverConnection_, [serial](pk_serverConnection& c) { c.changeOwnAddress(serial); });
    dfi_ovra_log("prxy: bid content changed, NO AUTO SAVE");
}
