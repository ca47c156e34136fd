#pragma once
// The DAB+ receiver as the sign runs it: the "dab" thread walks the receiver
// of libdabtuner from opening its port through firmware, band scan and
// service start to idle, keeps reception running (a service the receiver
// lost is started again), takes the time from DAB when asked and hands
// received MOT files and Journaline notifications to the controller.
//
// The receiver calls back on its own thread with plain function pointers,
// so one wrapper exists at a time (pThis).  MOT files are handed on once a
// day per transport id; the list of ids seen today is shared between the
// receiver's thread and the wrapper's and guarded by its own lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/pk_stateMachine.h"
#include "core/system_state.h"
#include "dab/dab_metrics.h"
#include "dab/dab_service.h"
#include "kt/tBlob.h"
#include "kt/tString.h"
#include "kt/tThread.h"

class tDAB;

class pk_dab : public tThread, public pk_stateMachine {
public:
    enum teDabState : int {
        UNINITALIZED = 0,
        OPEN_PORT = 1,
        LOAD_FIRMWARE = 2,
        SCAN = 3,
        START_SERVICE = 4,
        SET_TIME = 5,
        IDLE = 6,
        LOAD_SERVICELIST = 7
    };

    // What the wrapper asks of its owner, all called on the wrapper's thread
    // except newFile and journaline (the receiver's thread).
    struct tCallbacks {
        unsigned (*serviceId)() = nullptr;
        unsigned (*componentId)() = nullptr;
        unsigned (*frequency_kHz)() = nullptr;
        void (*notify)(const char* text) = nullptr;
        bool (*enabled)() = nullptr;
        void (*newFile)(const tBlob* blob, const tString& name) = nullptr;
        void (*journaline)(unsigned short id, const tString& title, const tString& body) = nullptr;
        bool (*setTime)(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second,
                        const char* source) = nullptr;
        bool (*timeSync)() = nullptr;
    };

    // Where the receiver's raw data feed goes: its numbered files and its
    // TCP port on the loopback address (0 picks a free one).
    struct tDataFeed {
        tString directory = "/tmp";
        uint16_t port = 55510;
    };

    // Creates the receiver (service list file "<workDir>dab/dabScan.bin").
    // methods is the controller's table and outlives this object.  The
    // thread is started by the owner (start()).
    pk_dab(const tString& workDir, const tCallbacks& callbacks, tstPkGeneralMethods* methods,
           const tDataFeed& feed);
    // Stops the thread, closes the port and deletes the receiver.
    ~pk_dab() override;

    // Asks for a band scan; only in IDLE.  The wrapper's thread carries
    // out both requests at its next pass.
    void scan();
    // Asks for the configured service to be started afresh; true.
    bool selectStoredService();
    bool serviceList(tDabServiceList* list);
    // The receiver's current metrics; false for null.
    bool dab_getMetrics(dab_metrics_digital* out);
    // The clock was set: today is the day the clock now shows.
    void onSystemTimeChanged();
    void setLogLevel(int level);

    tString state() const { return stateName(state_.load()); }
    static tString stateName(int state);
    // "<dab directory>dabScan.bin"; the scan's XML is this path + ".xml".
    tString serviceListFile() const { return dabDir_ + "dabScan.bin"; }

    // One pass without the idle period (the thread runs it every 100 ms
    // while enabled, every 2 s while not).
    void step();

    // The two firmware files of the listing (sorted by name): the last name
    // with "rom" and "patch" and the last with "dab" and "radio"; false
    // unless both exist.
    static bool findFirmware(const tStringList& sortedNames, tString* romPatch, tString* radio);

protected:
    int loop() override;

private:
    bool stepEnabled();
    void stm();
    void changeState(int state);
    void onEnterLoadFirmware();
    void stmStartService();
    void stmIdle();
    void stmSetTime();
    void notify(const tString& text) const;
    void journal(const char* text, uint8_t level) const;
    // Empties the transport-id list when the day changed (ids lock held).
    void clearIdsOnNewDay();

    static void logLibDab(tString text);
    static void motDataNotification(tBlob* blob, unsigned short transportId, tString name);
    static void journalineNotification(unsigned short id, const tString& title, const tString& body);
    void onMotFile(tBlob* blob, unsigned short transportId, const tString& name);

    // The one wrapper the receiver's callbacks reach; set while it exists.
    static std::atomic<pk_dab*> pThis;
    // The first entry into IDLE since the program started waits 60 s only.
    static std::atomic<bool> firstIdle;

    tCallbacks callbacks_;
    tString dabDir_;
    std::mutex idsLock_;
    std::vector<uint16_t> transportIds_;  // guarded by idsLock_
    int day_ = 0;                         // the day the list belongs to, guarded by idsLock_
    std::atomic<int> state_{UNINITALIZED};
    std::atomic<int> request_{UNINITALIZED};  // SCAN or START_SERVICE asked by another thread
    // Wrapper thread only.
    uint8_t serviceAttempts_ = 0;
    unsigned sid_ = 0, cid_ = 0;
    bool serviceRunning_ = false;  // a started service was seen running
    tstPkGeneralMethods* methods_;  // the controller's table, lives longer than this object
    std::unique_ptr<tDAB> receiver_;
};
