#pragma once
// The receiver engine: brings the chip up, keeps its frequency list, tunes,
// scans the band into the service list, starts and stops a service and keeps
// the signal metrics.  Used by one thread at a time (tDAB's radio lock).
// Waits are counted on kt::clock(), so a test clock passes them at once.
#include <atomic>
#include <cstdint>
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
    int _load_firmware__host_load(uint8_t mode, bool withPatch);
    int _host_load(uint8_t image, uint8_t mode);
    int _si4684_configure_properties(uint8_t mode, bool recvMot, bool recvJournaline, bool recvDls);
    int _set_property(uint8_t group, uint8_t index, uint16_t value);

    // --- Tuning and scanning ---
    int SetFrequencyList_DAB(uint8_t count, const uint32_t* frequencies);
    int _DAB_tune(uint8_t index);
    int _DAB_confirm_tune_complete();
    int newServiceListAvailable(uint16_t* version);
    int _DAB_confirm_service_list_complete(bool flag);
    int _DAB_tune_full_process(uint8_t index, bool option);
    int ScanBandAndTune_DAB(bool option);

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
    int initBerMeasurement(uint8_t pattern);
    int getBER(uint32_t* errors, uint32_t* total);
    int Test_GetBER_DAB(uint8_t pattern, uint32_t* errors, uint32_t* total, bool* passed);
    int GetCurrentTime_DAB(uint8_t type, _dab_time* time);
    _dab_time getCurrentDabTime();
    tString GetPartInfo();
    tString GetSysState();
    int AudioLevel(uint16_t level);
    int AudioLevelPercent(unsigned percent);
    int AudioMute(uint8_t mode);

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
};
