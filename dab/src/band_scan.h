#pragma once
// The receiver engine: brings the chip up, keeps its frequency list, tunes,
// scans the band into the service list, starts and stops a service and keeps
// the signal metrics.  Used by one thread at a time (tDAB's radio lock).
// Waits are counted on kt::clock(), so a test clock passes them at once.
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>

#include "api_command.h"
#include "data_feed.h"
#include "mot_block.h"
#include "dab/dab_metrics.h"
#include "dab/dab_service.h"
#include "kt/tString.h"

struct _dab_time {
    uint16_t year = 0;  // 0: no time
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class cDabBandScan {
public:
    enum : uint8_t { RADIO_MODE_DAB = 2, IMAGE_ROM_PATCH = 0xF2, IMAGE_FIRMWARE = 2 };
    static constexpr unsigned kBandIIICount = 35;
    static const uint32_t kBandIII_kHz[kBandIIICount];
    // Band scan result when no frequency produced a service list.
    static constexpr int kNothingFound = 9;
    // newServiceListAvailable: a new list is announced.
    static constexpr int kNewList = 10;

    cDabBandScan();
    // A command layer of the caller's (tests); null leaves every chip operation failing.
    explicit cDabBandScan(std::unique_ptr<cApi_Command> api);
    ~cDabBandScan();
    cDabBandScan(const cDabBandScan&) = delete;
    cDabBandScan& operator=(const cDabBandScan&) = delete;

    // Long operations (band scan, service start) give up between frequencies
    // and attempts once this flag is set.
    void setCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }
    bool cancelled() const { return cancel_ && cancel_->load(); }

    bool openPort();
    bool portIsOpen();
    void closePort();

    // --- Start-up ---
    void dab_su_registerRomPatchFile(const char* path) { romPatchFile_ = path ? path : ""; }
    void dab_su_registerSiFirmwareFile(const char* path) { firmwareFile_ = path ? path : ""; }
    int StartUp(bool recvMot, bool recvJournaline, bool recvDls);
    int calibrationGetPowerUpArgs(_get_power_up_args__data* args);
    // The tuner front-end calibration of the receiver board.
    int calibrationGetFrontEndArgs(uint8_t mode, uint16_t* varm, uint16_t* varb, uint8_t* cfg);
    int _load_firmware__host_load(uint8_t mode, bool withPatch);
    int _host_load(uint8_t image, uint8_t mode);
    int _si4684_configure_properties(uint8_t mode, bool recvMot, bool recvJournaline, bool recvDls);
    int _set_property(uint8_t group, uint8_t index, uint16_t value);
    int _get_property(uint8_t group, uint8_t index, uint16_t* value);

    // --- Tuning and scanning ---
    int SetFrequencyList_DAB(uint8_t count, const uint32_t* frequencies);
    // The chip's list: at most max frequencies (kHz) into frequencies, their
    // number into count.
    int GetFrequencyList_DAB(uint8_t max, uint8_t* count, uint32_t* frequencies);
    int _DAB_tune(uint8_t index);
    int _DAB_confirm_tune_complete();
    int newServiceListAvailable(uint16_t* version);
    int _DAB_confirm_service_list_complete(bool flag);
    int _DAB_tune_full_process(uint8_t index, bool option);
    int ScanBandAndTune_DAB(bool option);
    // Reads the chip's status; a failed read gives a cleared status.
    _status_bits GetSi4684Status();
    // The tune-complete bit of a fresh status read.
    bool SeekTuneCompleteCheck();

    // --- Services ---
    int _DAB_start_service_from_list(uint32_t sid, uint32_t cid);
    int _DAB_start_service_worker(const tDabService& service);
    int StartProcessingChannel(uint32_t sid, uint32_t cid);
    int StopProcessingChannel();
    int _DAB_update_metrics_for_current_service_in_list();
    // True from a started service until it is stopped (acquisition loss included).
    bool serviceRunning() const { return serviceRunning_; }

    // --- Service list ---
    int updateServiceList(uint16_t version, bool flag);
    void clearServiceList();
    uint16_t dab_srvLst_serviceCount() const { return uint16_t(list_.services.size()); }
    bool getServiceList(tDabServiceList* list) const;
    // Writes path + ".xml"; FILE_ERROR when the file could not be written.
    int SaveServiceList_DAB(const char* path);
    // Loads nothing: the list stays as the last scan left it, and the
    // answer is always FILE_ERROR.  An existing path + ".xml" that is no
    // readable XML document is logged.
    int LoadServiceList_DAB(const char* path);
    void PrintServiceListStorage() const;

    // --- Data reception ---
    using JournalineCallback = void (*)(unsigned short, const tString&, const tString&);
    // Takes at most one data block from the chip, publishes it on the data
    // feed and decodes it; 1 when the MOT decoder consumed it.
    int receiveData(dab_mot_files* files, MotFileCallback file, MotErrorCallback motError,
                    JournalineCallback journaline);
    cDabDataFeed& dataFeed() { return feed_; }

    // --- Measurements ---
    int UpdateMetrics();
    const dab_metrics_digital* currentDigitalMetrics() const { return &metrics_; }
    // Refreshes the metrics; the high-resolution RSSI, -1 when it cannot be read.
    int rssi();
    // Refreshes the metrics and logs them (level 0).
    void PrintCurrentDabMetrics();
    int initBerMeasurement(uint8_t pattern);
    int getBER(uint32_t* errors, uint32_t* total);
    int Test_GetBER_DAB(uint8_t pattern, uint32_t* errors, uint32_t* total, bool* passed);
    int GetCurrentTime_DAB(uint8_t type, _dab_time* time);
    _dab_time getCurrentDabTime();
    // The tuned ensemble's 16 label characters into dst (no terminator added).
    int GetCurrentEnsembleNameString_DAB(uint8_t* dst);
    tString GetPartInfo();
    tString GetSysState();
    int AudioLevel(uint16_t level);
    int AudioLevelPercent(unsigned percent);
    int AudioMute(uint8_t mode);

    static char _convert_ASCII_upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

    // --- Tests for the bench (they write to out and the log) ---
    // Tunes to index with every antenna capacitance 1..128 and gives the one
    // with the highest average RSSI in best; the capacitance in use is kept.
    int Test_DeterminePeakANTCAP_DAB(uint8_t index, uint16_t* best);
    int Test_DeterminePeakANTCAP_DAB(uint8_t index, uint16_t* best, std::ostream& out);
    // Asks for a frequency index on standard input and prints the average
    // RSSI per antenna capacitance 1..128; leaves the capacitance at 129.
    int Test_ANTCAP_DAB();
    int Test_ANTCAP_DAB(std::istream& in, std::ostream& out);
    // Logs how many status reads each tune of index 0..40 takes until the
    // chip reports it complete.
    int TuneTimeTest();
    // Logs how many signal queries the chip needs to acquire the ensemble
    // on index after the tune completed.
    int FindEnsembleTime(uint8_t index);
    // Reads and acknowledges the running service's data until the chip
    // reports a buffer overflow.
    int GetDataTest();

    uint16_t ensembleId() const { return ensembleId_; }
    uint8_t currentServiceIndex() const { return currentServiceIndex_; }
    uint16_t antennaCapacitance() const { return antcap_; }

private:
    void setEmptyMetrics();
    const tDabService* currentService() const;
    void receiveTransparentData(const _get_digital_service_data__data& block, JournalineCallback journaline);
    void _error_in_list(uint16_t version);
    // Adds the records of one component unless it is known already.
    int addComponent(const struct tListService& service, const struct tListComponent& component);

    std::unique_ptr<cApi_Command> api_;
    const std::atomic<bool>* cancel_ = nullptr;
    bool propertiesConfigured_ = false;
    uint16_t antcap_ = 0;
    dab_metrics_digital metrics_{};
    uint16_t ensembleId_ = 0xFFFF;
    uint8_t currentServiceIndex_ = 255;
    uint16_t audioBitRate_ = 0;
    uint8_t audioMode_ = 255;
    tDabServiceList list_;
    bool listComplete_ = false;
    uint16_t listVersion_ = 0xFFFF;
    tString romPatchFile_, firmwareFile_;
    bool scanning_ = false;
    bool serviceRunning_ = false;
    cDabDataFeed feed_;
    uint8_t statusFailures_ = 0;
    _status_bits status_{};
};
