#pragma once
// The central controller of ovra: the one object that creates, wires, owns
// and tears down every component, hands each the callback table, carries
// out the device events on its own thread ("prxy stuff") and is ticked once
// a second by main.
//
// Components never see this class: they call the static facades through
// the table.  The controller's work is split by concern over
// proxy_construction.cpp (start order), proxy_teardown.cpp (delete order),
// proxy_events.cpp (device-event queue and the controller thread),
// proxy_tick.cpp (poll), proxy_persistence.cpp (saving), proxy_table.cpp
// (the table) and the facades_*.cpp files by area.  A new component joins
// as a tComponent in the delete-order list below, one step in the
// constructor and one in the destructor, and its facades.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "controller/component.h"
#include "core/dither_settings.h"
#include "core/system_state.h"
#include "epdc_common.h"
#include "kt/tCriticalSection.h"
#include "kt/tString.h"
#include "kt/tThread.h"
#include "kt/tTime.h"

class epdc_framebuffer;
class pk_platform;
class pk_config;
struct tBoardIdentity;
struct tRfInterface;
class tDisplayUnit;
class tDisplayUnitArray;
class pk_events;
class pk_fileList;
class pk_lang;
class pk_log;
namespace webconfig {
struct tConfigPageCalls;
}
namespace webstatus {
struct tDabCalls;
struct tNetworkCalls;
struct tScheduleCalls;
}
class pk_statistics;
class pk_sys;
class tDeviceHardwareConfig;
class tDisplayUnitArray;
struct tFbcontainer;
struct tFrame;
struct tOpenVpn;
struct tstImageOperationSettings;
class tProcessState;
class tImageChainList;
namespace ovra { class tConsoleCanvas; }
class tJson;
struct mg_connection;
struct tJsonEndpoint;

// The components the controller owns, by where they live.
class pk_msgQueue;                 // app/controller: message queue "/pkMsgIn"
class pk_imgBuffer;                // app/controller/fbc: frame buffer cache
class pk_scheduler;                // app/controller/scheduler: content scheduler
class pk_messageSetSchedulesReq;
class pk_serverConnection;         // app/comm/server
class pk_protocolSlave;            // app/comm/server
class pk_customerDeviceInterface;  // app/comm/pcdi
class pk_sync;                     // app/comm/sync
class pk_dab;                      // app/comm/dab
class pk_calamityMode;             // app/comm/calamity
class tSoundJobs;                  // app/comm/sound: the sound thread
class pk_keyControl;               // app/comm/keys
class pk_mobileControl;            // app/comm/mobile
class pk_auxCntrl;                 // app/comm/aux
class pk_powerControl;             // app/comm/power
class pk_test;                     // app/comm/test
class pk_web;                      // app/web/core
class gesture;
class pk_gpio;
class pk_networkState;
class tNetworkInterface;
class tImageFreetype;
namespace ovra {
struct tDiagnosticFacts;
}
class pk_messageEvent;
class tDabServiceList;

class pk_proxy : public tThread {
public:
    // Builds and starts everything; returns when the program runs.
    pk_proxy(tString workDir, bool protocolLibraryLog, const tString& info, int startCount, tePkTestType testType);
    // Stops the controller thread and deletes every component in order.
    ~pk_proxy() override;
    pk_proxy(const pk_proxy&) = delete;
    pk_proxy& operator=(const pk_proxy&) = delete;

    // The tick, once a second on the main thread; false when the program
    // is to end.
    bool poll();
    // Set by the shutdown event: main powers the board down after the end.
    bool shutdownRequested() const { return shutdownRequested_.load(); }

    // Work directory and system image directory, each ending in "/".
    static const tString& workDir();
    static const tString& sysImgDir();

    // The table the components receive; it lives as long as the controller.
    tstPkGeneralMethods* methods() { return &methods_; }

    // Device events (slots 21 and 22): dropped (false) while the
    // controller is not ready.
    static bool addDeviceEvent(tePkEvent event, const tStringList& args);
    static bool addDeviceEventDelayed(tePkEvent event, const tStringList& args, uint16_t delay_s);

    // Writes the configuration (slot 66) unless saving is prohibited, then
    // flushes and pauses 3.5 s on the caller's thread; true when written.
    static bool saveConfig(const char* reason);

    // Facades, in slot order.
    static bool test_deviceIsInTestMode();
    static void getSystemState(tSystemState* state);
    static tString getCurrentSchedule();
    static int daylyUpdateTime();
    static void pcdi_getCfg(tPcdiParam* out);
    static void pcdi_setCfg(tPcdiParam* in);
    static void srvConn_get(tServerConn* out);
    static bool dispCfg_getCopy(tDisplayConfig* out);
    // The display choice of the configuration page: an invalid software
    // configuration index selects the first one.
    static bool selectSwConfigAndDeviceRotation(uint16_t defaultLogicalDisplay, uint16_t swIndex, int8_t rotation,
                                                bool clearFramesOnRotationChange);
    static bool usb_getDevice(uint32_t index, tUsbDevice* out);
    static bool usb_getKnownDevice(uint32_t index, tUsbDevice* out);
    static tePkDeviceOperationMode opMode();
    // The configured slideshow interval in seconds (0 without configuration).
    static uint16_t slideshowInterval();
    static void auxCntrl_getCfg(tAuxControl* out);
    static void auxCntrl_setCfg(tAuxControl* in);
    // The auxiliary controller (facades_aux.cpp).
    static void auxCntrl_onDeviceReady();
    static bool auxCntrl_onNotifyFuseConfig(uint32_t word);
    // True when the module's fuse word is what the board needs; out gets the word.
    static bool fusesValid(uint32_t* out);
    // The footer's fuse warning: empty unless the module reported a wrong word.
    static tString fuseNote();
    static void auxCntrl_debugMode(bool on);
    static bool auxCntrl_test_i2c(uint8_t address);
    // The radio network: 0 and false without the auxiliary controller; the
    // interface is a copy (the module's list changes as peers come and go).
    static uint64_t luRadio_getOwnWirelessInterfaceAddress();
    static bool luRadio_getConnectedInterface(unsigned index, tRfInterface* out);
    static void auxCntrl_configureProximity(bool force);
    static bool illumination_activate(uint16_t duration_s);
    static int getFrameList(tFrameList* out, bool withFrames);
    static void setFallbackConfig(tFallbackConfig* in);
    static void getFallbackConfig(tFallbackConfig* out);
    static uint16_t getDefaultLogicalDisplay();
    static int get_globalInt(teCfgVlaueInt index);
    static void set_globalInt(teCfgVlaueInt index, int value);
    static bool get_globalBool(teCfgValueBool index);
    static void set_globalBool(teCfgValueBool index, bool value);
    static bool getBasicConfig(tBasicConfig* out);
    static bool getHwCfg(tHwConfig* out);
    static bool getDabConfig(tDabConfig* out);
    static bool setDabConfig(tDabConfig* in);
    static void getEpdcConfig(tEpdcConfig* out);
    static bool getEpdcOpCfg(tEpdcOpCfg* out);
    static bool setEpdcOpCfg(tEpdcOpCfg* in);
    static tstSleepOpt sleep_getOptions();
    static void sleep_setOptions(tstSleepOpt options);
    static std::vector<uint64_t> getImageUidList();
    static void refreshTracing();
    static bool getImageChainList(tImageChainList* out);
    static bool timeslots_get(tTimeslots* out);
    static bool timeslots_set(tTimeslots* in);
    static bool getCalamityModeConfig(tCalamityModeConfig* out);
    // Traffic seen in one direction restarts its 90 s time-out.
    static void notifyTraffic(teTrafficDirection direction);
    // False only while both directions have seen traffic within their
    // time-out; false without controller.
    static bool trafficTimeoutOccured();
    static bool networkInterfacePresent(const tString& name);
    static bool getNetworkInterface(uint32_t index, tNetworkInterface* out);
    static void getLogConfig(tLogConfig* out);
    static bool getRemoteImageList(tRemoteFileList* out);
    static void proc_refreshProcessState();
    static bool proc_getThreadState(uint32_t index, tThreadStat* out);
    static uint32_t getApplicationRam();
    static bool audio_getConfig(tAudio* out);
    static bool audio_setConfig(tAudio* in);
    static bool getSysEnv(tEnvironment* out);
    static bool setSysEnv(tEnvironment* in);
    static void audio_play(bool started);
    static void gpioHold(bool hold);
    static bool enableUsbHub(bool on);
    static bool get_enableUsbHub();
    static bool get_mobileWake();
    static bool get_enableAudioAmplifier();
    static bool get_unmuteAudioAmplifier();
    static void setMobileConfig(tMobileConfig* in);
    static bool get_enableMobileDevice();
    // The gesture sensor's approach threshold, asked on its reader thread.
    static uint16_t gesture_getProxyApproachTriggerValue();
    static void events_addEvent_(const tString& text, uint16_t category, uint8_t level, tStringList* subTexts,
                                 const tString& referenceImage);
    static void clearEvents();
    static bool getEventList(pk_messageEventsRsp* out);

    // The file shown on the default logical display; empty when none.
    static tString getCurrentImage();

    // Frame buffer cache (lock "_ib") and the callbacks it is built with.
    static bool imgBuf_getFrambufferForFile_ts(const tString& file, uint8_t logicalDisplay, tFbcontainer* out,
                                               bool renderWhenMissing);
    // Takes no controller lock: the refresh engine writes back after its
    // updates, and the cache outlives the engine.  -2 without a cache.
    static int imgBuf_updateFrambufferForFile_ts(const tString& file, uint8_t logicalDisplay, tFbcontainer* in);
    static bool imgBuf_addFile_ts(const tString& file, uint8_t logicalDisplay);
    static bool imgBuf_imgBuffered_ts(const tString& file, uint8_t logicalDisplay);
    static bool imgBuf_clearImageBufferForFile(const tString& file);
    static void clearFramebuffer();
    // Drops the renderings of SVG files, which may use system images.
    static void clearFramebufferSvg();
    static void getImageOperationSettings(tstImageOperationSettings* out);
    // Stores all nine settings, saves the configuration and starts panels
    // and cache afresh; false without a controller or when the save fails.
    static bool setImageOperationSettings(const tstImageOperationSettings& settings);
    // index -1 is the default logical display.
    static bool getDisplayArrayForLogicalDisplay_ts(tDisplayUnitArray* out, int index);
    static uint16_t logicalDisplayCount_ts();
    static bool frm_getById(uint16_t id, tFrame* out);

    // The name of a thread of this process by its kernel id; empty when
    // unknown or without controller.
    static tString getThreadNameById(int threadId);

    // Display road, removal of files, panel temperatures and heating, and
    // the panel glue of the refresh engine (display_road.cpp,
    // file_removal.cpp, heating.cpp, facades_panels.cpp).
    static bool showImageToDisplay(const tString& file, uint16_t logicalDisplay, bool queueWhenBusy,
                                   bool clearScreen, bool removeFile, bool realtime, teUpdateSource source,
                                   const tString& id);
    static bool showImageToDefaultDisplay(const tString& file, bool removeFile, teUpdateSource source);
    static bool fileRemove(const tString& name, bool systemImage, const char* source);
    static void removeFiles(const tString& directory, const tString& pattern);
    static void updateDisplayTemperature();
    static void setTempertureMeasureValues(double t0, double t1, double t2, double t3);
    static double getTempFromAnalogIn(uint8_t port);
    static int getAnalogInValue(uint8_t channel);
    static void heating_enable(bool on);
    static void heating_activateHeating(int kind);
    static void heating_deactivateHeating();
    static void heating_check();
    static bool heatingEnabled(bool* on12V, bool* on230V);
    static bool heatingEnabled_test(bool* on12V, bool* on230V, bool allowWithoutNeed);
    static void bid_setEpdcConfig(tEpdcConfig* in);
    static int getPortForInterface(long long interfaceId);
    static int getVcom(unsigned char port);
    static tString autoLoadWaveform(uint8_t port, const tString& file);
    static void epdc_autoLoadVcom(uint8_t port, int vcom, const tString& displayId);
    static int getRotationForPort(uint8_t port);
    static bool ditheringRequired(tePkColorDepth* depth);
    static bool epdcState();
    static tString platform_state();
    static uint8_t epdc_powerState();
    static bool epdc_getSystemState(uint8_t port, tstEpdcState* state, bool* busy);
    static bool test_epdc_write_reg(uint8_t port, uint16_t reg, uint16_t value);
    static bool test_epdc_read_reg(uint8_t port, uint16_t reg, uint16_t* value);
    static bool enableEpdc(bool on);
    static bool enterEmergencyMode();
    static void addToEmergencyMode(const tString& file, uint16_t logicalDisplay);
    static void leaveEmergencyMode();
    static void kq_demo(int procedure);
    static std::unique_ptr<epdc_framebuffer> getPortNewFramebuffer(uint8_t port);
    static bool retrieveFbContent(tBlob* out, uint8_t logicalDisplay);
    static bool getBufferedImage(const tString& file, tImage* out, uint8_t logicalDisplay);
    static bool includeImageToAnotherinFb_byImage(const tString& target, const tString& partName, tImage* part,
                                                  uint16_t x, uint16_t y, uint8_t logicalDisplay,
                                                  bool clearOverlay);
    static bool includeImageToAnotherinFb_byBlob(const tString& target, const tString& partName, tBlob* blob,
                                                 uint16_t x, uint16_t y, uint8_t logicalDisplay, bool clearOverlay);
    // After image or display settings changed: panels and cache start afresh.
    static void img_configChanged();
    // Whether a queued update shows this file (the clean-up keeps it).
    static bool fileIsEnlistedForUpdate(const tString& file);

    // Keys and power supervision (facades_keys_power.cpp).
    // A key's configuration, {0, 1, 0} without configuration (slot 15),
    // and the text of its usage (slot 16).
    static tstKeyInfo getKeyInfo(tePkUserInterface key);
    static tString getKeyUsageStr(tePkUserInterface key);
    // The web test page's key levels (lock "_kc").
    static void key_setTestState(int key, bool pressed);
    // High CPU speed while any requester holds its bit (slots 110, 111).
    static void enterHighPowerMode(teHighPowerRequest request);
    static void leaveHighPowerMode(teHighPowerRequest request);
    // Whether the clock is valid (slot 148); false without power supervision.
    static bool getTimeValid();
    // The clock counts as not valid until it is set again.
    static void pwrCntrl_waitForNewTime();
    // Seconds to the next planned wake-up and its source; 0 when none.
    static int64_t nextWakeupTime(tString* source);
    // The short state main's heartbeat line carries: "(or:<online reason>)".
    static tString simpleState();
    // The power-fail state text; empty without power supervision.
    static tString powerFailMode_state();
    // Sleep is enabled by energy saving and the sleep option together.
    static bool sleep_enabled();
    // No display update is pending (true without refresh engine).
    static bool updatesFinished();
    // Seconds to the next time slot; 0 when energy saving or sleep is off.
    static int64_t sleep_nextOnlineTime_sec_ts();

private:
    void createKeyControl();
    void createPowerControl();
    void onEv_forcePowerNap(const tStringList& args);
    void onEv_displayUpdateStarted(const tString& file);
    // The tick hands the high-power time to the statistics' second count.
    void countHighPowerTime();

protected:
    int loop() override;

private:
    struct tDeviceEvent {
        tePkEvent code;
        tStringList args;
        std::unique_ptr<tTimeout> delay;  // null: due at once
    };

    // Construction steps (proxy_construction.cpp).
    void fillMethods();
    void waitForConfigFile(int64_t* waited_ms);
    bool readConfig(int64_t* waited_ms, int* failures, bool* boardRead);
    void setTimezone();
    void createJournalDirectories();
    void createStatistics(const tHwConfig& hw);
    void createGpio(int baseRevision);
    void setUsbAndModemLines(bool useMobileUart);
    void createGesture();
    // Both heating supplies off (start, soft exit, tear-down).
    void switchHeatingOff();
    void createSync();
    void createWeb();
    void lowPrio_initLowPriorityStuff();

    // Device events (proxy_events.cpp).
    static bool queueEvent(tePkEvent event, const tStringList& args, uint16_t delay_s, bool delayed);
    void handleDeviceEvents();
    void clearDeviceEvents();
    void onEv_softExit(const tStringList& args);

    // Persistent data (proxy_persistence.cpp).
    void saveConfigWhenRequired();
    void saveFilesBevoreAppExit();
    static void syncFileSystem();

    // Tear-down (proxy_teardown.cpp).
    template <typename T>
    void deleteComponent(tComponent<T>& component, const char* name);
    // Ends a component's thread without holding its lock, so that a caller
    // waiting for the lock does not hold up the pass that is running.
    template <typename T>
    void stopComponentThread(tComponent<T>& component, int timeoutMs);

    // The facade pattern (facade.h): without a ready controller or without
    // the component, the fallback; otherwise one call under the
    // component's lock.
    template <typename Holder, typename Result, typename Call>
    static Result reach(Holder pk_proxy::*member, Result fallback, Call&& call);
    template <typename Holder, typename Call>
    static void reachVoid(Holder pk_proxy::*member, Call&& call);

    void createPlatform();
    // Each unit of the array gets its picture from print (false: none for
    // the port) and is turned back into its place of out, row by row.
    static void placeUnits(tDisplayUnitArray& array, tImage& out, const std::function<bool(tDisplayUnit&)>& print);
    void switchHeating(bool on12V, bool on230V);

    static void onSystemTimeChanged(int64_t oldTime, int64_t newTime);
    // The image library's log lines, into the program's log.
    static void trace_svg(const char* text);
    static void thread_loopNotification(int threadId);
    static void thread_memoryNotification(int threadId, unsigned bytes);

    // The controller for the facades: set once the configuration has been
    // read, cleared first thing in the destructor.
    static std::atomic<pk_proxy*> pProxy_save;
    static tString s_sWorkDirectory;
    static tString s_sSysImageDirectory;

    tePkTestType testType_;
    bool protocolLibraryLog_;  // handed to the server connection
    tstPkGeneralMethods methods_;
    std::atomic<bool> softOff_{false};
    std::atomic<bool> shutdownRequested_{false};
    // Set by the last save before the end: nothing is written afterwards.
    std::atomic<bool> savingProhibited_{false};

    tCriticalSection eventLock_{"_PKE"};
    std::vector<std::unique_ptr<tDeviceEvent>> events_;  // guarded by eventLock_

    tCriticalSection stateLock_;
    tSystemState state_;  // guarded by stateLock_

    tCriticalSection environmentLock_;
    tEnvironment environment_;  // guarded by environmentLock_

    // The auxiliary controller's fuse word as it last reported it.
    std::atomic<uint32_t> auxFuseWord_{0};
    std::atomic<int64_t> auxFuseJournaled_{-1};  // the last bad word journalled
    std::atomic<bool> auxRestartCountRead_{false};  // once per program run
    std::mutex auxSentLock_;
    std::unique_ptr<tAuxControl> auxSent_;  // the illumination settings last sent, guarded by auxSentLock_

    tCriticalSection heatingLock_;
    bool heating12V_ = false;   // guarded by heatingLock_
    bool heating230V_ = false;  // guarded by heatingLock_
    int heatingSwitchFailedFor_ = -1;  // the failed request (bit 0: 12 V, bit 1: 230 V), guarded by heatingLock_
    tCriticalSection heatingSafetyLock_;
    tTimeout heatingSafety_{tTimeout::SECONDS};  // guarded by heatingSafetyLock_

    tCriticalSection trafficLock_;
    tTimeout trafficTimeout_[2];  // per teTrafficDirection, guarded by trafficLock_

    // Components, in the order of the delete list.  The named locks of
    // built components get their names in the constructor, where the
    // component types are complete.
    tComponent<pk_msgQueue> msgQueue_;
    tComponent<pk_calamityMode> calamityMode_;
    tComponent<pk_sync> sync_;
    tComponent<pk_keyControl> keyControl_;  // "_kc"
    tComponent<pk_serverConnection> serverConnection_;  // "_SC"
    // The device serial the server connection was created with.
    uint32_t serverLinkAddress_ = 0;
    tComponent<pk_customerDeviceInterface> customerInterface_;  // "_dc"
    tComponent<pk_web> web_;
    tComponent<pk_mobileControl> mobileControl_;  // "_mc"
    tComponent<pk_scheduler> scheduler_;  // "_s"
    tComponent<gesture> gesture_;  // "Gesture"
    tComponent<tSoundJobs> sound_;  // "_snd"
    tComponent<pk_test> test_;  // "_tst"
    tComponent<pk_fileList> fileList_;  // "_f"
    tComponent<pk_statistics> statistics_;
    tComponent<pk_platform> platform_;  // "_p"
    tComponent<pk_events> journal_;  // "_ev"
    tComponent<pk_auxCntrl> auxCntrl_;  // "_x"
    tComponent<pk_protocolSlave> protocolSlave_;
    tComponent<tDeviceHardwareConfig> hardware_;
    tComponent<pk_powerControl> powerControl_;  // "_pc"
    tComponent<tProcessState> processState_;
    tComponent<pk_imgBuffer> imgBuffer_;  // "_ib"
    tComponent<pk_log> log_;
    tComponent<pk_config> config_;  // "_c"
    tComponent<pk_networkState> networkState_;  // "_ns"
    tComponent<pk_gpio> gpio_;                  // "_g"
    tComponent<pk_dab> dab_;
    std::unique_ptr<pk_sys> sys_;
    std::unique_ptr<pk_lang> lang_;
    // --- facades for configuration, users, files and hardware ---
public:
    // The position answered while no configuration exists, and the one the
    // web forms fall back on: Munich, city centre.
    static constexpr float DEFAULT_LATITUDE = 48.137f;
    static constexpr float DEFAULT_LONGITUDE = 11.575f;

    static bool getVhcm(tVhcm* out);
    static bool setVhcm(tVhcm* in);
    static tString get_globalString(teCfgVlaueString index);
    static bool set_globalString(teCfgVlaueString index, const tString& value);
    static tePkLang lang_getCurrentLang();
    static void setCurrentSchedule(const tString& name, const char* source);
    static bool log_getEventLogSelected_ts(uint16_t category, uint8_t level);
    static void log_setEventLogSelected(uint16_t category, uint8_t level, bool selected);
    static int64_t getParam(tePkParam param);
    static tString getParamByStr(const tString& name);
    static int getUpdateParameter(tUpdateParameter* out);
    static bool setUpdateParameter(tUpdateParameter* in);
    static bool setHwCfg(tHwConfig* in, bool saveBoardId);
    static bool getGeneralDeviceConfig(tString* name, tePkLang* lang, float* latitude, float* longitude);
    static bool setGeneralDeviceConfig(const tString& name, tePkLang lang, float latitude, float longitude);
    static uint32_t getVolumeMultiplierForDevice(const tString& audioDevice);
    static tString system_getDeviceName(const tString& usage, bool rescan, bool withKernelRelease);
    static void setOperatingMode(tePkDeviceOperationMode mode);
    static void setOperatingModeNormal();
    static void setOperatingModeDpi();
    static void setOperatingModeSlideshow();
    static void setOperatingModeDynamic();

    // Web accounts; passwords travel as typed, only the store hashes them.
    static bool userPwIsSafe(int user);
    // The web session layer's check that a session's user is unchanged.
    static tString user_sessionStamp(int user);
    static tString user_name(int user);
    static int cfg_authorizeUser(const tString& name, const tString& password);
    static bool user_changePassword(int user, const tString& oldPassword, const tString& newPassword);
    static bool user_ChangeUserName(int user, const tString& newName);
    static bool user_add(const tString& name);
    static bool user_remove(int user);
    static bool user_setRight(int user, teUserRight right, bool grant);
    static bool user_setRole(int user, teUserRole role);
    static bool user_hasRight(int user, teUserRight right);
    static bool userHasRight_ts(int user, teUserRight mask);
    static bool user_isAdmin(int user);
    static bool user_isLu(int user);

    // Journal and image records.
    static void events_clearEvents();
    static unsigned events_count();
    static bool getEvent(pk_messageEvent* out, unsigned index);
    static bool events_save();
    static bool getImageInfo(unsigned index, tString* name, uint64_t* id, tString* checksum);
    static void addImageInfo(const tString& name, uint64_t id, const tString& ttsText);
    static void refreshImgInfoList(bool quiet);
    static bool saveImageInfo(bool quiet, bool fileInfo, bool ttsInfo);
    static uint32_t getLastImgUpdateTime();

    // Files of the work directory (or, with systemImage, the system image
    // directory).  Outside names are cut to their file name; one that is
    // no safe base name gives an empty path and is refused.
    static tString getFilenameWithPath(const tString& name, bool systemImage);
    static tStringList listAvailableImages(bool slideshowOnly);
    static tStringList listSystemImages();
    static tString getImageNameByUid(uint64_t id);
    static bool getFileContent(const tString& name, tBlob* out, bool systemImage);
    static bool filePresent(const tString& name, tString* sha1, bool systemImage);
    static bool getFileConfig(const tString& file, tImageInfo* out);
    static bool setFileConfig(tImageInfo* info, bool quiet, bool saveFileInfo, bool saveSpeechInfo);

    // Power switches and memory.
    static bool enableAudioAmplifier(bool on);
    static bool unmuteAudioAmplifier(bool on);
    static bool enableMobileWake(bool on);
    static bool enableBBB3V(bool on);
    static bool get_enableBBB3V();
    static void enaEth0();
    static uint8_t getFreeRam_percent();
    static uint8_t sys_getApplicationRam();

private:
    static tStringList listImages(const tString& directory);

    // The 3.3 V supply as a caller chose it; until then the configuration decides.
    static std::atomic<bool> s_boManualBBB3VEna;
    static std::atomic<bool> s_boManualBBB3VEnaValue;

    // The configuration page's reads and writes of the store beyond the
    // methods table (web_config_calls.cpp).
    static webconfig::tConfigPageCalls configPageCalls();
    // The network page's reads of the store, the radio network and the
    // networking restart (web_status_calls.cpp).
    static webstatus::tNetworkCalls networkPageCalls();
    // --- end of facades for configuration, users, files and hardware ---

    // System state record, measurements, state texts, status LEDs and the
    // version table (system_state*.cpp, status_leds.cpp, version_table.cpp).
public:
    // Writers of the record: the auxiliary controller thread's readings
    // (slots 6 to 10, 97) and the tick's load and up-times.
    static void sysState_resetGyroData();
    static void updateSystemStateMeasurement(uint8_t humidity, uint16_t voltage1_mV, uint32_t current1,
                                             int16_t caseTemperature, uint16_t voltage2_mV, uint32_t current2,
                                             uint64_t energy_uWs);
    static void updateSystemStateAuxExtended(int8_t detectedBaseRevision, bool mainsDetected, bool bit1,
                                             bool rtcSupplyGood);
    static void updateGyroData(int32_t ax, int32_t ay, int32_t az, int32_t gx, int32_t gy, int32_t gz);
    static void updateFastStateMeasurement(uint8_t sensorType, int32_t range, int32_t rate, int32_t luminance,
                                           uint8_t activity, uint16_t keyBits);
    static void onIlluminationStateChanged(uint8_t active, uint8_t mode);
    // Reads the kernel's up-time, the CPU load and the base library's
    // up-time into the record; the tick calls it once a second.
    void sysState_updateLoadAndUpTimes();

    // Version texts (slots 30 and 59).
    static tVersionTable versionInformation(bool shortForm);
    static tString getVersion(tePkVersion which);

    // State texts and figures of the statistics; neutral values without
    // the component.
    tString calamityMode_state();
    double power_heat_W();
    double energy_own_Wh();
    double energy_heat_kWh();
    uint64_t statistics_getTrafficRx();
    uint64_t statistics_getTrafficTx();
    int16_t statistics_getMinCaseTemp();
    int64_t statistics_getMinCaseTempTime();
    int16_t statistics_getMaxCaseTemp();
    int64_t statistics_getMaxCaseTempTime();

    // Identify: the four user LEDs blink together instead of the
    // heartbeat.  The tick calls doLedStuff once a second.
    void identify(bool on) { identify_.store(on); }
    void doLedStuff(bool newSecond);

private:
    std::atomic<bool> identify_{false};
    bool identifyLevel_ = false;  // tick thread only

    // Device events, tick, message queue, footer list, saving and time
    // (proxy_events*.cpp, proxy_tick*.cpp, proxy_services.cpp).
public:
    // Asks the controller thread to write the board identification at its
    // next pass; true while such a request waits (false without controller).
    static void lowPrio_saveBid();
    static bool lowPrio_savingBidInProgress();
    // Whether the latest write of the board identification failed.
    static bool lowPrio_bidSaveFailed();
    // A notification text of the DAB wrapper: logged unchanged and shown as
    // a footer message.
    static void notify(const char* text);
    // The web footer messages, at most 40, oldest first.
    static void onEv_addWebFooterMsg(tString text);
    static tString getFooterMsg();
    static bool time_setFromExternalSource(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                                           uint8_t second, const char* source);
    // The message queue of outside commands ("/pkMsgIn", or OVRA_MSG_QUEUE
    // for tests and demos).
    static tString msgQueueName();

private:
    void dispatch(tePkEvent code, const tStringList& args);
    void doBidSave();
    void onEv_shutdown();
    void onEv_reboot(const tStringList& subEvents);
    void onEv_restartProgram();
    void onEv_radioFirmware(bool succeeded);
    void onEv_firstStartAfterUpdate();
    void onEv_reloadWorkDirectory();
    void onEv_auxFirmwareUpdate(const tString& path);
    void onEv_fileReceived(const tString& argument);
    void routeRadioFirmware(const tString& name);
    void routeFont(const tString& name);
    void routeImage(const tString& name);
    void onEv_announceSleep(const tStringList& args, bool lowPower);
    void onEv_goToSleep(const tStringList& args);
    void onEv_wakeup(uint32_t seconds, bool flag);
    void onEv_wakeupPower(uint32_t mV, bool flag);
    void onEv_environmentRecord();
    void onEv_resetStatistics();
    void onEv_speakText(const tString& text, const tString& id);
    void onEv_logCollectionStarted(const tString& pid);
    void onEv_refreshFontCache();
    void saveJournal();
    void checkMessages();
    void perMinute();
    void perSecond();
    void superviseNetwork();

    // Requests of a board-identification save since the last one written.
    std::atomic<unsigned> bidSaveRequests_{0};
    std::atomic<bool> bidSaveFailed_{false};
    // Soft exits postponed while an update ran, over the program's life.
    unsigned exitPostponements_ = 0;  // controller thread only
    std::atomic<int> logCollectionPid_{-1};
    tCriticalSection footerLock_{"_fc"};
    tStringList footerMessages_;  // guarded by footerLock_
    // Tick state (main thread only).
    uint8_t lastSecond_ = 0xff;
    uint8_t lastMinute_ = 0xff;
    bool firstPoll_ = true;
    std::unique_ptr<class tNetworkSupervision> networkSupervision_;
    unsigned ttsMessageId_ = 0;  // under msgQueue_.lock
    // Display road, realtime frames, console message and memory guard
    // (display_road.cpp, realtime_frames.cpp, console_message.cpp,
    // memory_guard.cpp); display modes, slideshow, keys and gesture, image
    // chains and sign synchronisation (display_modes.cpp, slideshow.cpp,
    // image_chains.cpp, display_sync.cpp).
public:
    enum teDisplayMode : int { DM_NORMAL = 0, DM_VHCM = 1 };

    // Whether the realtime time-out of the frame is armed and not elapsed.
    static bool realtimeActive_ts(uint16_t frameId);
    // Whether the display road shows images inverted (mode for visually
    // handicapped users with simple inversion).
    static bool image_invertImage();
    static tString getCurrentImageForLogDisp(uint16_t logicalDisplay);
    // The memory guard's reading of the program's share of the RAM in
    // percent (sys_getApplicationRam); tests replace it, null restores it.
    using tMemoryReading = unsigned (*)();
    static void setMemoryReading(tMemoryReading reading);

    // True when the hold switched the mode for visually handicapped users on.
    static bool activateVisuallyHandicappedMode(long long heldMs, uint16_t logicalDisplay);
    static tString visHc_state();
    static teDisplayMode displayMode();
    static uint16_t vhcmCountdown();
    static tString getAssignedVhcmImage(const tString& reference);
    static tString getAssignedReferenceImage(const tString& vhcmImage);
    static bool assignImageToRefImage(const tString& reference, const tString& vhcmImage);
    static bool removeVhcmAssignement(const tString& reference);
    // Two rows: 0 the reference images (and images without assignment),
    // 1 the paths of the images assigned to them.
    static std::vector<tStringList> vhcm_listImages(tStringList images);

    static bool showImageByIndexNotCurrent(short& index, int8_t step, uint16_t logicalDisplay, bool queueWhenBusy,
                                           teUpdateSource source);
    static bool showImageByIndexNotCurrentByKey(short& index, int8_t step, uint16_t logicalDisplay,
                                                teUpdateSource source);
    static bool key_pressed(tePkUserInterface key, unsigned parameter);
    static void onNotifyKeyPressEvent(uint8_t key);
    // A gesture of the sensor (gesture::_eGesture), on its reader thread.
    static void onGesture(int gestureCode);
    static bool gesture_enabled();

    static bool setImageChainList(tImageChainList* in);
    static tString getImageInImageChain(int8_t direction, int8_t level, int* chainId, int* entryId);
    static bool getChainIndex(int* chainId, int* entryId);
    static bool imgChain_resetCurrentIds();
    static bool imgChain_setCurrentChainIdsByImageName(const tString& file);
    static void checkImageChainIntegrity();

    static void sync_displayContent(tFbcontainer* content);
    static void onSync(const tJson& json);
    // What a source sends: one member "fb<port>" per port the content has.
    static tJson syncContentMessage(const tFbcontainer& content);

private:
    struct tRealtimeFrame {
        tString name;
        uint32_t id = 0;
        tTimeout timer{tTimeout::SECONDS};
        tString file;
        int64_t length_s = 120;
    };

    void onEv_showImage(const tString& file, uint8_t logicalDisplay, teUpdateSource source);
    void onEv_showImagePcdi(const tString& file, bool sentWithRequest, const tString& id);
    // Slideshow and keys go on from the image shown now.
    static void resetSlideshowAndKeyIndexes();
    void onEv_imgUpdateFinished(const tStringList& args);
    void onEv_realtimeTimeout(const tStringList& args);
    void addConsoleMessageToDisplay(const tString& text);
    static void triggerRealtime(const tString& file, uint16_t frameId);
    void checkRealtime();
    static void updateFrameList();
    void memoryGuard();

    void dm_init();
    static const char* dm_modeName(int mode);
    static void dm_changeMode(int mode, uint16_t logicalDisplay);
    void dm_stm();
    static bool showCurrentImageAgain(uint16_t logicalDisplay, teUpdateSource source);
    static short getIndexOfCurrentImage(tStringList images, uint16_t logicalDisplay);
    // The images of the work directory (those shown in the slideshow).
    static tStringList imagesOfWorkDirectory(bool slideshowOnly);

    tCriticalSection frameListLock_;
    std::vector<tRealtimeFrame> realtimeFrames_;  // guarded by frameListLock_
    // Controller thread only.
    std::unique_ptr<ovra::tConsoleCanvas> consoleCanvas_;
    // Written by the key, main and web threads.
    tCriticalSection displayModeLock_;
    int dmMode_ = DM_NORMAL;          // guarded by displayModeLock_
    uint16_t dmCountdown_ = 0;        // guarded by displayModeLock_
    uint16_t dmLogicalDisplay_ = 0;   // guarded by displayModeLock_
    // One slideshow position for every gesture notification.
    tCriticalSection gestureIndexLock_;
    short gestureIndex_ = 0;  // guarded by gestureIndexLock_

    // Received files, the image limit and the saving prohibition
    // (received_files.cpp, image_limit.cpp, proxy_persistence.cpp).
public:
    // Stores a received file in the work directory (system images in
    // theirs, fonts in "fonts") through a temporary file beside it; the
    // name counts only by its base name.  "cfg.xml" is taken only from the
    // central server and only when it parses; the program then ends 5 s
    // later to read it.  Slot 151; false when nothing was stored.
    static bool saveFile(tBlob* content, const tString& name, bool systemImage, teFileSource source);
    // At most this many displayable images stay in the work directory; the
    // tick removes the oldest unprotected ones each minute.
    static constexpr unsigned kImageLimit = 100;
    void checkPresentImages();
    // Device event 41: the components may write again.
    void releaseSavingProhibition();

private:
    static bool storeConfiguration(const tBlob& content, teFileSource source);
    // At start: removes the temporary files of received files whose store a
    // crash or power cut cut short (work, font and system image directories).
    static void removeReceivedLeftovers();
    bool imageIsProtected(const tString& name, const tPcdiParam& pcdi, bool pcdiActive);

    // The web interface's JSON endpoint "/ajaxLuVorn" (json_endpoint*.cpp):
    // the web server calls the static callback on its request thread with
    // the posted object, the session's user handle (0: nobody logged in)
    // and the URL's query string; the reply is filled.
public:
    static void sHandleAjax(tJson& request, tJson& reply, int user, const char* query, mg_connection* conn);
    void handleAjax(tJson& request, tJson& reply, int user, const char* query, mg_connection* conn);

private:
    friend struct tJsonEndpoint;
    // Speech coordination (speech.cpp): whether an update is spoken, the
    // speech texts of images, the engine's settings and the sound card.
public:
    // Whether an update of file from source is spoken; with withText also
    // the image's speech text, and only when it has one.
    static bool ttsExecutionRequired(const tString& file, teUpdateSource source, tString& text, bool withText);
    // Slot 69: the file list's result (false without it).
    static bool tts_updateTtsTextForImage(const tString& image, const tString& text, bool prepare, bool quiet);
    // Clears the speech text of file, or of the alternative image assigned
    // to file for visually handicapped users.
    static void removeTts(const tString& file, bool ofVhcmImage);
    // The sound thread's question; outputs untouched without configuration.
    static void tts_getParameter(uint16_t* pitch, uint16_t* speed, uint8_t* volume, tString* device);
    static void tts_init();
    static void tts_setLang(tePkTtsLang language);
    static tStringList tts_nuance_getVoiceList();
    // Selects card index of the sound card list for speech and rewrites
    // /etc/asound.conf for it (card 0 when there is no such card: false).
    // The configuration is not saved here.
    static bool tts_setHwByIndex(unsigned index, bool* changed);

private:
    void createSound();

    // The line display (line_display.cpp): its settings (stored, not
    // saved, except the bus address) and the rows meant for it.  Row
    // sources: 1 the scheduler, 2 the server's departure task.  No driver
    // is built, so every row write logs and answers false.
public:
    static void lcd_setDefaultDisplayText(const tString& text);
    static void lcd_setScrollSpeed_ms(uint16_t ms);
    static void lcd_setKelosAddress(uint8_t address);
    static bool lcd_writeRow(const tString& line, const tString& destination, const tString& extra,
                             const tString& time, int source);
    static bool lcd_writeRowFromScheduler(const tString& line, const tString& destination, const tString& extra,
                                          const tString& time);
    // The first departure of a departure list file of the work directory.
    static bool refreshLcd(const tString& file);

    // The station bus (station_bus.cpp): what the controller offers a
    // station-bus slave (pk_prot_kelos) as its callbacks.
public:
    // The display's configured bus address; 0 without configuration.
    static uint8_t kelos_getAddr();
    // Stores the address and saves the configuration.
    static void kelos_setAddress(uint8_t address);
    // The seconds since the station controller last spoke to the panel
    // engine, or "no contact".
    static tString kelos_lastContact();
    // Panel temperatures of ports 0 and 1 and the case temperature, each
    // only when its pointer is given.
    static void kelos_getTemeratures(double* display1, double* display2, short* caseTemperature);
    // Data for the line display passed through by the bus; nothing uses it.
    static void bypassKelosData(const uint8_t* buffer, uint16_t length);
    static void sendKelosData(const uint8_t* buffer, uint16_t length);

    // Diagnostic pages (self_pages.cpp), drawn at the size of the default
    // logical display and written as "test_slfInfo.png"; the path, or empty
    // text when the page could not be drawn or written.
public:
    // The serial number and the network addresses are drawn only with
    // showIdentity: the caller passes whether the asking user holds the
    // test right.
    static tString printSelfInfo(bool showIdentity);
    // Also announces itself by speech and keeps a time-stamped copy in the
    // work directory's "doc" folder.
    static tString runSelfTest();

private:
    static bool prepareDiagnosticPage(const char* tag, bool selfTest, ovra::tDiagnosticFacts* facts,
                                      std::unique_ptr<tImageFreetype>* canvas, int64_t* startedMs);

    // Remote retrieval, files of the outside renderer and the log
    // collection (remote_retrieval.cpp, converted_files.cpp,
    // log_collection.cpp).
public:
    // Fetches a picture from an http or https URL into the work directory
    // through the download wrapper, blocking up to 20 s; true when the
    // picture is there.  A link already being fetched is refused.
    static bool retrieveFile(const tString& url, bool show, uint8_t logicalDisplay);
    // The wrapper the work directory's "bin" holds.
    static tString downloadWrapperPath();
    // Moves a file the outside renderer produced into the work directory,
    // unless a file of that name is there already; true when moved.
    static bool addAndConvertFile(const tString& path);

    // The server link (server_link.cpp): the protocol handler and the
    // server connection, and what the handler asks of the controller.
public:
    static void protHandler(uint32_t sourceAddress, tBlob* message, void* context);
    static bool handleJsonTelegram(tJson* request, tJson* response, teTlgSource_ source, void* context);
    static uint32_t getDeviceSerial();
    // The server connection exists and is connected.
    static bool serverConnected();
    // Stores the position; saved and logged only when it changed.
    static void setGlobalPosistion(double longitude, double latitude);
    static void cfg_takeServerConfig(const pk_messageSetConfigReq* message);
    static tString cfg_checksum(unsigned protocolVersion);
    static void device_setName(const tString& name);
    static int8_t cfg_deviceRotation();
    static void statistics_getServerFigures(tstServerStatistics* out);

private:
    void createServerLink();
    // Sends the device's notice before sleeping; false when it could not go.
    bool notifyServerOfSleep(uint32_t value, bool lowPower);

    // Log collection (log_collection.cpp): the controller thread starts it
    // for its device event; its own thread runs 7za and finishes it.
private:
    void createLogCollection();
    void finishLogCollection();
    std::thread logCollector_;  // joined before the next collection and in the destructor

    // The content scheduler (scheduler_facades.cpp): its schedules, its
    // state and what it asks of the DAB settings.
public:
    static bool instantMessageActiveForFrame(uint16_t frame);
    // A new entry for the default logical display.
    static bool sched_addNewLocalSchedulEntry(uint32_t scheduleIndex);
    static bool sched_removeLocalSchedule_ts(uint32_t index);
    static bool sched_removeLocalScheduleEntry_ts(uint32_t scheduleIndex, uint32_t entryIndex);
    static void sched_loadLocalSchedules_ts();
    // A new local schedule; it becomes the current one when the configured
    // one does not exist.  The new name, empty when none was created.
    static tString sched_addNewLocalSchedule();
    // Takes over a received set; a null request changes nothing.
    static void setCentralSchedules_ts(const pk_messageSetSchedulesReq* request);
    // The central schedules' checksum; empty without scheduler.
    static tString checksumSchedules_lockSchdCent(unsigned version);
    static bool fileIsUsedByASchedule(const tString& file);
    static tstSchedulerState getSchedulerState();
    static tString scheduler_state();
    // A MOT file of the DAB broadcast, for the rendering engine.
    static void dab_receivedNewFile(const tBlob* blob, const tString& name);
    // The rendering engine's output file, interval and time-out from the
    // DAB settings.
    static tString dab_renderEngineOutputFileWithPath();
    static int64_t dab_renderEngineIntervall_sec();
    static uint16_t dab_renderEngineTimeout();
    // The DAB settings' test file to the rendering engine; nothing without one.
    static void dab_Test();
    // What the schedule page and its actions ask of the scheduler
    // (web_schedule_calls.cpp).
    static webstatus::tScheduleCalls schedulePageCalls();

private:
    void createScheduler();
    void startScheduler();

    // The DAB receiver and calamity mode (dab_facades.cpp): the wrapper's
    // callbacks, what the web asks of the receiver and the Journaline
    // notifications that calamity mode reads.
public:
    // DAB runs while the basic switch, the user's switch and the time slots
    // allow it.
    static bool dab_enabled();
    static unsigned dab_getServiceId();
    static unsigned dab_getComponentId();
    static unsigned dab_getFrequency_kHz();
    static bool dab_timeSync();
    // Slot 50: the "no value" markers, then the receiver's metrics; false
    // without receiver.
    static bool dab_getMetrics(dab_metrics_digital* out);
    static void dab_notifyJournaline(unsigned short id, const tString& title, const tString& body);
    static bool dab_serviceList(tDabServiceList* out);
    static void dab_scan();
    // Stores and saves the service, then starts it; false without receiver.
    static bool dab_selectService(uint32_t sid, uint32_t cid, uint32_t frequency_kHz);
    // The receiver's state name; empty without receiver.
    static tString dab_state();
    // What the DAB page and "/ajaxDAB" ask of the receiver.
    static webstatus::tDabCalls dabPageCalls();
    // A notification for calamity mode (the web's test); nothing without it.
    static void calamityMode_addNotification(const tString& title, const tString& body);

private:
    void initDab();
    void createCalamityMode();

    // The mobile modem (facades_mobile.cpp): neutral answers without it.
public:
    static void getMobileConfig(tMobileConfig* out);
    static bool getMobileState(tMobileState* out);
    static bool enableMobileDevice(bool on);
    static tString mobile_state();
    // Signal in dBm; -1 without the modem or its reading.
    static int mobile_rssi_dBm();
    static bool mobile_pukRequired();
    static bool mobile_setPuk(const tString& puk);
    // The web AT console, one printable line.
    static bool mobile_atCmd(tString* answer, const tString& command);
    static bool mobile_testUartOperation();
    static bool mobile_getOperatorList(tOperatorList* out);
    // A ping over the data link; false without the modem.
    static bool mobile_ping(const tString& host);
    // The USSD credit answer, also shown as a footer message.
    static tString mobile_getRemainingCredit();
    // The tunnels of the configuration for the modem: task 0 copy, 1 count
    // a failure, 2 clear the failures, 3 clear the run state.
    static bool openVpn(int task, unsigned index, tOpenVpn* tunnel);

    // Commissioning (facades_commissioning.cpp): the board identity copied
    // whole under the configuration lock, the display hardware chosen by
    // name (false: no such configuration), and the customer device
    // interface brought in line with the stored settings.
    static bool bid_getIdentity(tBoardIdentity* out);
    static bool bid_setIdentity(const tBoardIdentity& in);
    static bool dispCfg_selectHwConfigByName(const tString& name);
    static void pcdi_reinit();

    // Customer device interface (pcdi_link.cpp).  pcdi_init creates the
    // interface when the basic configuration's switch and its own enabled
    // flag are both on, and deletes it when either is off.
    void pcdi_init();
    static bool pcdi_connected();
    static void pcdi_pause(bool on);
    static void pcdi_log(const tString& text);
    // An image part into the reference image, on the interface's logical display.
    static bool pcdi_includeImageToAnotherinFb_byBlob(tString& reference, const tString& partName, tBlob& blob, int x,
                                                      int y, bool clearOverlay);
    // The files the OpenVPN tunnels name, which the customer system may not touch.
    static tStringList pcdi_vpnFiles();

private:
    void createMobileControl();
    // Modem supply (and the wake line of a UART modem); true when the GPIO
    // object exists.
    bool switchModemSupply(bool on);
    static void mobile_pause(bool on);
    static void mobile_stop(const tString& eventText);
    static void mobile_onSystemTimeChanged();
};
