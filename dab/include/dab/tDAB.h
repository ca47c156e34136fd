#pragma once
// The DAB receiver as the device program sees it: one object owning the
// receiver chip behind its USB bridge and the worker thread "libDab".  Long
// operations (firmware load, band scan, service start) are queued and run on
// that thread one at a time; the owner follows them through the public flags.
// Short queries run in the caller's thread under the radio lock and wait for
// a task in progress.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "dab/dab_metrics.h"
#include "dab/dab_service.h"
#include "kt/tBlob.h"
#include "kt/tCriticalSection.h"
#include "kt/tString.h"
#include "kt/tThread.h"

class cDabBandScan;
class dab_log;
class dab_mot_files;

class tDAB : public tThread {
public:
    struct tstBerEntry {
        uint32_t sequence;
        uint32_t errorBits;
        uint32_t totalBits;
        uint32_t time_ms;  // system time when taken
    };
    enum : unsigned short { TASK_LOAD_FIRMWARE = 1, TASK_SCAN = 2, TASK_START_SERVICE = 3 };
    static constexpr unsigned kMaxBerEntries = 1000;

    using LogCallback = void (*)(tString);
    // (content or null, transport id, file name)
    using FileCallback = void (*)(tBlob*, unsigned short, tString);
    using MotErrorCallback = void (*)(unsigned short, tString);
    using JournalineCallback = void (*)(unsigned short, const tString&, const tString&);

    tDAB(tString serviceListFile, LogCallback log, FileCallback file, MotErrorCallback motError,
         JournalineCallback journaline);
    ~tDAB() override;

    // Written by the worker, read by the owner to follow its tasks.
    std::atomic<bool> firmwareLoaded{false};  // the last firmware load succeeded
    std::atomic<bool> ready{false};           // the last scan succeeded
    std::atomic<bool> serviceStarted{false};  // a started service runs; cleared when the chip lost it

    bool openPort();
    bool portIsOpen();
    void closePort();
    void setRomPatchFile(tString path);
    void setSiFirmwareFile(tString path);

    void loadFirmware(bool recvMot, bool recvJournaline, bool recvDls);
    // 0: the Band III channels; else that one frequency.
    void scan(unsigned frequency_kHz);
    // Zero ids keep the pair stored before.
    void startService(unsigned sid, unsigned cid);
    void pause(bool stop);
    void recvMotData() { pause(false); }

    // The metrics as of the last refresh (a copy: the worker rewrites them).
    dab_metrics_digital metrics() const;
    // Services found by the last successful scan; 0 until it succeeded.
    unsigned serviceCount() const;
    bool getServiceList(tDabServiceList* list);
    bool saveServiceList(tString path);
    // Writes the stored list to the log; nothing is read from path.
    bool loadServiceList(tString path);
    // The broadcast time, seconds since 1970 (UTC); 0 when the chip has none.
    unsigned currentDABTime();
    tString GetPartInfo();
    tString GetSysState();
    void updateMetrics_ts();

    static const char* version() { return "1.2.0.147"; }
    // The raw data feed: listening address (loopback by default), TCP port
    // and the directory of its numbered files (empty: none).  Takes effect
    // when the feed is next opened.
    void setDataFeed(const tString& address, uint16_t port, const tString& directory);

    void logMax();
    void setLogLevel(int level);

    void enableBERMeasurement(bool enable, unsigned char pattern);
    std::vector<tstBerEntry> getBerData();

    // Task bodies, run by the worker (or a caller holding the radio lock).
    int ScanDAB(unsigned option, unsigned frequency);
    int StartDABu32(unsigned sid, unsigned cid);
    int StartDABhex(const char* sid, const char* cid);

    void addTask(unsigned short code);
    void handleAddidionalTask();
    bool berTest();

protected:
    int loop() override;

private:
    // Copies the engine's metrics and service count for the readers above.
    void publishState();
    // The owner restarts a service the chip stopped after losing acquisition.
    void noteServiceStopped();

    // Takes the waiting data blocks and hands over the finished MOT files.
    void receiveData();

    dab_log* log_;
    std::atomic<bool> paused_{true};
    FileCallback fileCallback_;
    MotErrorCallback motErrorCallback_;
    JournalineCallback journalineCallback_;
    dab_mot_files* motFiles_;  // worker only

    std::mutex taskMutex_;  // the queue and the arguments of the queued tasks
    std::vector<unsigned short> tasks_;
    uint32_t serviceId_ = 0, componentId_ = 0;
    uint32_t scanOption_ = 0, scanFrequency_ = 0;
    bool recvMot_ = false, recvJournaline_ = false, recvDls_ = false;

    tCriticalSection radioLock_{"dabRadio"};
    cDabBandScan* engine_;
    tString serviceListFile_;
    int64_t nextMetricsRefresh_ = 0;

    mutable std::mutex stateMutex_;
    dab_metrics_digital metrics_{};
    unsigned serviceCount_ = 0;

    std::atomic<bool> stopping_{false};

    tCriticalSection berLock_{"dabBer"};
    std::atomic<bool> berEnabled_{false};
    bool berInitialised_ = false;  // worker only
    uint8_t berPattern_ = 0;
    std::vector<tstBerEntry> berEntries_;
    uint32_t berSequence_ = 0;
};
