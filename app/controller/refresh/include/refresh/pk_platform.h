#pragma once
// The sign's display engine: owns the e-paper port manager, queues update
// tasks and, on its own thread, takes one task at a time from "check file
// present" over "check temperature" to "show image", copying the file's
// pre-rendered framebuffers from the frame buffer cache into the panels.
// Beside that it runs the panel heating, the wide-temperature waveform mode
// and the measurement-log trigger.
//
// Split by concern: pk_platform.cpp (thread pass, states, the update),
// platform_heating.cpp (temperatures, heating, waveform mode),
// platform_ports.cpp (port manager set-up, hooks, pass-through operations).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "core/pk_stateMachine.h"
#include "core/system_state.h"
#include "epdc_common.h"
#include "kt/tCriticalSection.h"
#include "kt/tString.h"
#include "kt/tThread.h"
#include "kt/tTime.h"
#include "refresh/tUpdateTask.h"
#include "tEpdControl.h"

class epdc_framebuffer;
class pk_gpio;
class tImage;
struct tFbcontainer;

class pk_platform : public tThread, public pk_stateMachine {
public:
    enum ePlatformState : int32_t {
        STATE_IDLE = 0,
        STATE_UPDATE_DISPLAY = 1,
        STATE_CHECK_FILE_PRESENT = 2,
        STATE_CHECK_TEMPERATURE = 3,
        STATE_SHOW_IMAGE = 4,
    };
    enum teWtwfState : int32_t { WTWF_DEACTIVATED = 0, WTWF_NORMAL = 1, WTWF_WIDE = 2 };
    enum teHeatingState : int32_t { HEATING_OFF = 0, HEATING_ON = 1, HEATING_BALANCING = 2 };

    static constexpr const char* EPDC_VERSION = "3.9.2.196";

    // Told on the engine's thread as each display update ends, before the
    // next one starts (file: the image shown): the simulated board keeps
    // the panels' pictures under that name.  An empty one: nobody.
    using tUpdateListener = std::function<void(const tString& file, bool ok)>;
    static void setUpdateListener(tUpdateListener listener);

    // methods is the controller's table and gpio its GPIO object; both
    // outlive the engine.  The thread is not started here.
    pk_platform(const tString& name, tstPkGeneralMethods* methods, pk_gpio* gpio,
                tEpdControl::portOfBridgeSerial_fn portLookup, epdc_getVcom_fn getVcom);
    ~pk_platform() override;

    // One pass of the thread without its idle time; answers the state
    // machine's verdict (1: nothing to do at once).
    int pass();

    // Update tasks (the controller holds its lock "_p").
    bool updateDisplay(const tString& file, uint16_t logicalDisplay, bool queueWhileBusy, bool clearScreen,
                       bool invert, bool removeFile, bool realtime, teUpdateSource updateSource,
                       bool omitImageComparisson, const tString& id, const tString& ttsText);
    bool enterEmergencyMode();
    void addToEmergencyMode(const tString& file, uint16_t logicalDisplay);
    void leaveEmergencyMode();
    bool emergencyModeActive();
    uint16_t pendingUpdateCount();
    bool updatesFinished() { return pendingUpdateCount() == 0; }
    bool fileIsEnlisted(const tString& file) { return tasks_.fileIsEnlisted(file); }
    tStringList errorSummary();
    bool lastUpdateResult() const { return lastUpdateOk_.load(); }
    ePlatformState state() const { return state_.load(); }
    tString stateName() const { return stateName(state_.load()); }
    static tString stateName(int32_t state);

    // Temperatures, heating and waveform mode.
    bool deviceIsHeating() const { return heatingState_.load() == HEATING_ON; }
    bool wtwfModeEnabled() const;
    bool wtwfModeActive() const { return wtwfState_.load() == WTWF_WIDE; }
    teWtwfState wtwfState() const { return wtwfState_.load(); }
    bool temperatureSufficient() const { return tempSufficientFlag_.load(); }
    static tString wtwfStateName(int32_t state);
    int meanDisplayTemp();
    bool tempValid();
    bool tempSufficient(int threshold, bool* overTemperature);
    void stateMachineHeating();
    void stateMachine_wtwf();
    void wtwf_changeState(int32_t next);
    void setWaveforms(bool wide);

    // Port manager.
    std::unique_ptr<epdc_framebuffer> getPortNewFramebuffer(uint8_t port);
    void clearFbContent();
    void initEpdController(epdc_getVcom_fn getVcom);
    void clearEpdController();
    bool deactivateEpdc();
    bool getEpdcSystemState(uint8_t port, tstEpdcState* state, bool* busy);
    bool printFbContentToImage(uint8_t port, tImage* image);
    bool test_epdc_write_reg(uint8_t port, uint16_t reg, uint16_t value);
    bool test_epdc_read_reg(uint8_t port, uint16_t reg, uint16_t* value);
    uint8_t powerState();
    tString epdcVersion() const { return EPDC_VERSION; }
    void demo_kqInit() { demoInitRequested_.store(true); }
    void demo_kq(int procedure) { demoCommand_.store(procedure); }
    // The library's memory use, last measured after a run.
    unsigned memoryConsumption() const { return memoryConsumption_.load(); }

    // The files the program writes only to show them once; the engine
    // deletes such a file after its update, by its exact name.
    static bool isTemporaryDisplayImage(const tString& file);

    virtual int lastStationControllerContact() { return 0; }
    virtual void sendKelosData(const uint8_t* data, unsigned length);

protected:
    int loop() override;

private:
    int stateMachineStep();
    void changeState(ePlatformState next, const tString& reason);
    void endTask();
    void removeTemporaryImage(const tString& file);
    void update();
    bool update_stage_prepare();
    bool update_stage_update();
    bool fastReaction(unsigned portMask);
    bool assignDataToPort(uint8_t port, tImage* image, int8_t temperature, epdc_framebuffer* fb, bool invert,
                          bool omitComparison);
    void notifyUpdate(bool ok, const tUpdateTask& task, const tString& speech, bool crcFailed);
    void checkLog();
    void demoStep();

    void createPortManager(tEpdControl::portOfBridgeSerial_fn portLookup);
    void setWaitIcon();
    bool addEpdcController(uint8_t port, uint16_t width, uint16_t height, teEpdcType type, epdc_getVcom_fn getVcom,
                           bool withReadCallbacks);
    void setWaveFormFile(uint8_t port, const tString& file, int temperatureOffset, int waveformId);
    tString epdcSpiDevice(bool rescan);
    void heatingSwitch(bool on);
    void journal(const tString& text, uint16_t category, uint8_t level, tStringList* details = nullptr);
    void raise(tePkEvent event, const tStringList& args);
    void footer(const char* text);
    bool optionBool(teCfgValueBool index);
    int optionInt(teCfgVlaueInt index);
    void readTemperatures(double out[4]);

    // Library hooks: the library carries no context, so they reach the one
    // engine through s_instance.
    static void onLibraryLog(const char* line);
    static void onLibraryEvent(unsigned char port, bool flag, const char* text);
    static tString onParamByName(const char* name);
    static tString onWaveformRead(unsigned char port, tString file);
    static void onPanelDataRead(unsigned char port, int vcom, const tString& displayId);

    static std::atomic<pk_platform*> s_instance;

    tString name_;
    tstPkGeneralMethods* methods_;  // the controller's table, outlives the engine
    pk_gpio* gpio_;                 // the controller's GPIO object, outlives the engine
    std::unique_ptr<tEpdControl> control_;
    tCriticalSection controlLock_;
    tUpdateTaskList tasks_;
    tUpdateTask task_;  // the task in work; engine thread only
    std::atomic<ePlatformState> state_{STATE_IDLE};

    tCriticalSection errorLock_;
    tStringList errors_;  // guarded by errorLock_

    std::atomic<bool> prepared_{false};
    std::atomic<bool> inProgress_{false};
    std::atomic<bool> succeeded_{false};
    unsigned portMask_ = 0;
    uint8_t clearCounter_ = 0;
    uint8_t crcErrorCount_ = 0;
    std::atomic<bool> lastUpdateOk_{false};
    int64_t updateStart_ms_ = 0;
    tTimeout logTimer_{tTimeout::SECONDS};

    tCriticalSection emergencyLock_{"eem"};
    bool emergency_ = false;  // guarded by emergencyLock_

    std::atomic<bool> demoInitRequested_{false};
    std::atomic<int> demoCommand_{2};

    // A queued task ends the engine's idle period at once.
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool wakeRequested_ = false;  // guarded by wakeMutex_
    std::atomic<unsigned> memoryConsumption_{0};

    std::atomic<teHeatingState> heatingState_{HEATING_OFF};
    std::atomic<bool> tempSufficientFlag_{true};
    bool overTemperature_ = false;
    tTimeout heatingTimer_{tTimeout::SECONDS};
    std::atomic<teWtwfState> wtwfState_{WTWF_DEACTIVATED};
    tTimeout wtwfTimer_{tTimeout::SECONDS};
    uint8_t lastSecond_ = 0;
};
