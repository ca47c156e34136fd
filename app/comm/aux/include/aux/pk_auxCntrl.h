#pragma once
// The program's side of the auxiliary microcontroller (the luRadio module):
// supply and climate measurements, keys and illumination state, heating,
// wake-up, the module's clock, its firmware and the low-power radio network
// between signs.  The module is reached only through its library
// (rf_com_*); one thread polls it and other threads call the operations
// below, each exchange under the port lock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "aux/aux_firmware.h"
#include "aux/aux_params.h"
#include "core/pk_stateMachine.h"
#include "core/system_state.h"
#include "core/tParam.h"
#include "kt/tCriticalSection.h"
#include "kt/tString.h"
#include "kt/tThread.h"
#include "kt/tTime.h"

// A radio network interface to one peer sign.
struct tRfInterface {
    uint64_t address = 0;
    uint32_t localIp = 0;
    uint32_t remoteIp = 0;  // localIp + 1
};

class pk_auxCntrl : public tThread, public pk_stateMachine {
public:
    struct Callbacks {
        std::function<void()> onDeviceReady;
        // Hands the fuse word over; false when it is not what the board needs.
        std::function<bool(uint32_t)> onNotifyFuseConfig;
        // Sets the system clock (GMT seconds since 1970); true on success.
        std::function<bool(int64_t)> setClock;
    };

    // methods is the controller's table and outlives this object.  The
    // constructor restarts the module; start() runs the thread.
    pk_auxCntrl(tstPkGeneralMethods* methods, Callbacks callbacks);
    ~pk_auxCntrl() override;

    int state() const { return running_.load(); }

    bool activateHeating(bool on);
    bool activateLightFlashing(bool on);
    bool activateDebugMode(bool on);
    bool task_activateIlluminationWithTimeout(uint16_t seconds);
    bool wakeup(uint32_t seconds, bool shutdown);
    bool wakeupPower(uint32_t millivolts, bool shutdown);
    bool setTime(int64_t seconds);
    void initializeFirmwareUpdate(const tString& path);
    bool test_i2c(uint8_t address);
    bool task_setBBB_3V3(bool on);
    bool task_getCompileInfo(tString& text);
    tString radioVersion() const;
    // The application firmware's version text; empty before it was read.
    tString firmwareVersion() const;
    double hdlcErrorRate() const;
    // Successful exchanges, time-outs and other failures.
    void linkCounters(uint64_t (&counts)[3]) const;
    bool powerGood() const { return powerGood_.load(); }
    bool illuminationOn() const { return illuminationOn_.load(); }
    uint64_t getOwnWirelessInterfaceAddress() const { return ownAddress_.load(); }
    // A copy: the list changes under the caller as interfaces come and go.
    bool getConnectedInterface(unsigned index, tRfInterface& out) const;
    void refreshSettings();
    void setTraceLevel(int8_t level);

    // The illumination and proximity settings (on-time: 0 off, 255 on).
    void configureProximity(uint8_t onTime, uint16_t rangeOffset, uint32_t opMode, uint16_t onVoltage,
                            uint16_t offVoltage, uint16_t proxyRate, bool considerProxyRate, uint16_t minRange,
                            uint8_t pwmRatio);
    void configureFromDuskTillDawn(bool enabled, double latitude, double longitude);
    void configurePowerCalibration(uint16_t offset1, uint16_t offset2, uint16_t factor1, uint16_t factor2);

    // Reads the host restart count (read 17); false when the read failed.
    bool hostRestartCount(uint16_t& count);

    // The module's offset from GMT in whole hours, summer time included.
    static int8_t utcOffsetHours(int64_t seconds, bool* summerTime);

protected:
    int loop() override;

private:
    void stm();
    void stmRadio();
    bool portIsOpen(const char* name);
    bool openPort();
    void closePort();
    void reset();
    void task_getVersion();
    void task_getFastState();
    bool task_getSysState();
    void task_getExtendedState();
    void task_getGyroData();
    void task_getFuseConfig();
    void task_getDateTime();
    void sendBoardConfig();
    bool setParam(uint8_t id, const void* data, int size, const char* name, bool log, int tries = 2);
    int getParam(uint8_t id, void* data, int size, const char* name, bool log, int tries = 2);
    bool setParam(uint8_t id, const std::vector<uint8_t>& payload, bool log = true);
    bool setMode(uint8_t value, const char* name);
    bool applicationRuns() const;
    auxctl::Version appVersion() const;
    bool has(auxctl::Feature f) const { return auxctl::hasFeature(appVersion(), f); }
    int hwBaseRevision() const;
    bool timeValid() const;
    void raise(tePkEvent event, const tStringList& args = {});
    void checkFirmware(bool log);
    bool doFirmwareUpdate(tString path, bool onVersionMismatch);
    void removeInterfaces();
    static void interfaceCb(uint64_t* address, const char* name, uint32_t localIp, uint32_t remoteIp);
    void onInterface(uint64_t address, const char* name, uint32_t localIp, uint32_t remoteIp);

    tstPkGeneralMethods* methods_;  // the controller's, lives longer than this
    Callbacks callbacks_;
    mutable tCriticalSection portLock_{"auxPort"};
    std::atomic<int> running_{0};

    mutable std::mutex textM_;  // the version texts and the interface list
    tString appVersion_;
    struct {
        tString btlVersion;
        bool appRuns = false;
        std::vector<tRfInterface> interfaces;
    } radio_;
    std::atomic<uint64_t> ownAddress_{0};

    std::atomic<bool> powerGood_{true};
    std::atomic<bool> illuminationMode_{true};
    std::atomic<bool> illuminationOn_{false};
    std::atomic<uint32_t> role_{0};
    bool readyNotified_ = false;
    std::atomic<bool> updateRunning_{false};
    std::mutex requestM_;
    tString requestedFirmware_;
    bool firmwareRequested_ = false;
    tTimeout fuseReload_{tTimeout::SECONDS};
    tTimeout appAbsent_{tTimeout::SECONDS};
    bool mismatchReported_ = false;
    std::atomic<uint64_t> counts_[3] = {{0}, {0}, {0}};

    uint8_t lastSecond_ = 0xFF;
    uint8_t lastMinute_ = 0xFF;
    int portCheckCounter_ = 10;
    int timeoutsInRow_ = 0;
    int extCounter_ = 0;
    int versionCounter_ = 173;
    int configCounter_ = 0;
    int firmwareCounter_ = 0;
};
