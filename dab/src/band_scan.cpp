/*
 * Drives a DAB receiver through cApi_Command. StartUp powers it up, host-loads the patch and
 * firmware images in chunks, boots and sets properties. A scan tunes each index of the chip's
 * frequency list, waits for acquisition and then for a complete service list. Services are started
 * and stopped by ID, and metrics, bit error rate, time and labels are read. metrics_ is shared by
 * all of these and is reset by every tune and stop. scanning_ is set by a scan and cleared once a
 * service starts, and it decides whether the tune and service-list waits poll the chip or return
 * early.
 */
#include "band_scan.h"

#include <algorithm>
#include <cstring>

#include "dab_log.h"
#include "kt/tBlob.h"
#include "kt/tTime.h"

namespace {
// Joins a property group and index into one ID; for example, prop(0xB3, 0x01) gives 0xB301.
constexpr uint16_t prop(uint8_t group, uint8_t index) { return uint16_t((group << 8) | index); }
constexpr uint8_t kGroupEvent = 0xB3;
constexpr uint8_t kMinServiceListPeriod = 0x01;  // DAB_EVENT_MIN_SVRLIST_PERIOD
constexpr uint8_t kServiceTypeData = 0;
// Largest image the host load sends; the chip's images are far smaller.
constexpr size_t kMaxImageBytes = 4u << 20;

// A channel counts as acquired only when the acquire flag and the valid bit from the last status
// read are both set.
bool acquired(const dab_metrics_digital& m) {
    return (m.flags & DAB_METRIC_ACQ) && (m.valid & DAB_METRIC_VALID);
}
}  // namespace

const uint32_t cDabBandScan::kBandIII_kHz[kBandIIICount] = {
    174928, 176640, 178352, 180064, 181936, 183648, 185360, 187072, 188928, 190640, 192352, 194064,
    195936, 197648, 199360, 201072, 202928, 204640, 206352, 208064, 209936, 210096, 211648, 213360,
    215072, 216928, 217088, 218640, 220352, 222064, 223936, 224096, 225648, 227360, 229072};

// The default constructor builds its own hardware access and command layer. Both are owned from
// here on through api_.
cDabBandScan::cDabBandScan() : cDabBandScan(std::make_unique<cApi_Command>(std::make_unique<cHw_Access>())) {}

cDabBandScan::cDabBandScan(std::unique_ptr<cApi_Command> api) : api_(std::move(api)) { setEmptyMetrics(); }

cDabBandScan::~cDabBandScan() { closePort(); }

bool cDabBandScan::openPort() {
    if (!api_ || !api_->hw()) return false;
    // An already open port is closed and opened again rather than reused.
    if (api_->hw()->portIsOpen()) api_->hw()->closePort();
    return api_->hw()->openPort();
}

bool cDabBandScan::portIsOpen() { return api_ && api_->hw() && api_->hw()->portIsOpen(); }

void cDabBandScan::closePort() {
    if (api_ && api_->hw()) api_->hw()->closePort();
}

void cDabBandScan::setEmptyMetrics() {
    // The bits of valid other than DAB_METRIC_VALID survive the reset.
    const uint8_t keptValidBits = uint8_t(metrics_.valid & ~DAB_METRIC_VALID);
    metrics_ = dab_metrics_digital{};
    metrics_.valid = keptValidBits;
    // The fields get values such as 255, 127 and 0xFFFF that mean no reading. A
    // currentServiceIndex_ of 255 makes UpdateMetrics skip the audio query.
    metrics_.rssi = 127;
    metrics_.snr = 255;
    metrics_.ficQuality = 255;
    metrics_.cnr = 255;
    metrics_.fibErrorCount = 255;
    metrics_.frequencyIndex = 255;
    metrics_.fftOffset = 127;
    metrics_.cuLevel = 0xFFFF;
    ensembleId_ = 0xFFFF;
    currentServiceIndex_ = 255;
    audioBitRate_ = 0;
    audioMode_ = 255;
}

// --- Start-up ---

int cDabBandScan::calibrationGetPowerUpArgs(_get_power_up_args__data* args) {
    if (!args) return INVALID_INPUT;
    // These fixed values are not read from the chip. Changing them changes every start-up.
    args->CTSIEN = 0;
    args->CLK_MODE = 1;
    args->TR_SIZE = 7;
    args->IBIAS = 40;
    args->XTAL_FREQ = 19200000;
    args->CTUN = 37;
    args->IBIAS_RUN = 24;
    return SUCCESS;
}

int cDabBandScan::calibrationGetFrontEndArgs(uint8_t mode, uint16_t* varm, uint16_t* varb, uint8_t* cfg) {
    if (mode != RADIO_MODE_DAB || !varm || !varb || !cfg) return INVALID_INPUT;
    *varm = 0xF780;
    *varb = 0x01C0;
    *cfg = 0;
    return SUCCESS;
}

int cDabBandScan::StartUp(bool recvMot, bool recvJournaline, bool recvDls) {
    if (!api_) return COMMAND_ERROR;
    _get_power_up_args__data args{};
    if (calibrationGetPowerUpArgs(&args) != SUCCESS) {
        dab_log::print(dab_log::LOG_ERR, "start up: failed to get power up arguments");
        return INVALID_INPUT;
    }
    int r = api_->power_up__command(&args);
    // The wait comes before the result check, so even a failed power-up takes 10 ms.
    tTime::sleep(10);
    dab_log::print(dab_log::LOG_INFO, "start up: set radio mode to dab");
    if (r != SUCCESS) return r;

    r = _load_firmware__host_load(RADIO_MODE_DAB, true);
    if (r != SUCCESS) {
        dab_log::print(dab_log::LOG_ERR, "start up: load firmware to SI from host failed");
        return r;
    }
    dab_log::print(dab_log::LOG_INFO, "start up: load firmware to SI from host successfull");

    r = _si4684_configure_properties(RADIO_MODE_DAB, recvMot, recvJournaline, recvDls);
    if (r != SUCCESS)
        dab_log::print(dab_log::LOG_ERR, "start up: configure properties failed");
    else
        dab_log::print(dab_log::LOG_INFO, "start up: configure properties successfull");
    return r;
}

// Each image is preceded by LOAD_INIT. A failed patch load is only left unlogged and does not stop
// the firmware load. The return value is the BOOT result alone, followed by a one-second wait in
// every case.
int cDabBandScan::_load_firmware__host_load(uint8_t mode, bool withPatch) {
    api_->load_init__command();
    if (withPatch) {
        if (_host_load(IMAGE_ROM_PATCH, mode) == SUCCESS) dab_log::print(dab_log::LOG_INFO, "patch successful");
        tTime::sleep(10);
        api_->load_init__command();
    }
    // A missing image does not stop the start-up: BOOT decides whether the
    // chip has something to run.
    _host_load(IMAGE_FIRMWARE, mode);
    const int r = api_->boot__command();
    if (r == SUCCESS) dab_log::print(dab_log::LOG_INFO, "boot successful");
    tTime::sleep(1000);
    return r;
}

// Only the patch and firmware images are sent; any other image value returns SUCCESS at once. A
// missing path or an unreadable file is logged and also returns SUCCESS.
int cDabBandScan::_host_load(uint8_t image, uint8_t) {
    const bool patch = image == IMAGE_ROM_PATCH;
    if (!patch && image != IMAGE_FIRMWARE) return SUCCESS;
    const tString& path = patch ? romPatchFile_ : firmwareFile_;
    const char* what = patch ? "rom patch file" : "si firmware file";
    if (path.empty()) {
        dab_log::print(dab_log::LOG_ERR, "startup: no %s registered", what);
        return SUCCESS;
    }
    tBlob content;
    if (!content.loadFromFile(path.c_str(), kMaxImageBytes)) {
        dab_log::print(dab_log::LOG_ERR, "startup: could not open %s: %s", what, path.c_str());
        return SUCCESS;
    }
    dab_log::print(dab_log::LOG_INFO, "startup: opened %s: %s", what, path.c_str());
    // The image goes out in chunks of at most kMaxHostLoad bytes, stopping at the first failed
    // send. For example, 10000 bytes go as 4092, 4092 and 1816.
    for (size_t sent = 0; sent < content.size();) {
        const size_t chunk = std::min(content.size() - sent, cApi_Command::kMaxHostLoad);
        const int r = api_->host_load__command(chunk, content.getBuf() + sent);
        if (r != SUCCESS) return r;
        sent += chunk;
    }
    return SUCCESS;
}

int cDabBandScan::_set_property(uint8_t group, uint8_t index, uint16_t value) {
    if (!api_) return COMMAND_ERROR;
    return api_->set_property__command(prop(group, index), value);
}

int cDabBandScan::_get_property(uint8_t group, uint8_t index, uint16_t* value) {
    if (!value) return INVALID_INPUT;
    if (!api_) return COMMAND_ERROR;
    return api_->getProperty(prop(group, index), value);
}

int cDabBandScan::_si4684_configure_properties(uint8_t mode, bool recvMot, bool recvJournaline, bool recvDls) {
    uint16_t varm = 0, varb = 0;
    uint8_t cfg = 0;
    // Only the last property write's result is returned; failures of the earlier writes are not
    // checked.
    if (calibrationGetFrontEndArgs(mode, &varm, &varb, &cfg) != SUCCESS) return INVALID_INPUT;
    _set_property(0x17, 0x10, varm);  // DAB_TUNE_FE_VARM
    _set_property(0x17, 0x11, varb);  // DAB_TUNE_FE_VARB
    _set_property(0x17, 0x12, cfg);   // DAB_TUNE_FE_CFG
    // Every later tune sends this antenna capacitance value.
    antcap_ = 1;
    // DLS sets bit 0, MOT bit 1 and Journaline bit 13, so DLS with MOT gives 0x0003.
    const uint16_t xpad = uint16_t((recvDls ? 0x0001 : 0) | (recvMot ? 0x0002 : 0) | (recvJournaline ? 0x2000 : 0));
    _set_property(0xB4, 0x00, xpad);    // DAB_XPAD_ENABLE
    _set_property(0xB3, 0x00, 0xC1);    // DAB_EVENT_INTERRUPT_SOURCE
    _set_property(0xB2, 0x01, 6);       // DAB_VALID_RSSI_THRESHOLD
    _set_property(0x81, 0x00, 1);       // DIGITAL_SERVICE_INT_SOURCE
    _set_property(0x00, 0x00, 0x2094);  // INT_CTL_ENABLE
    propertiesConfigured_ = true;
    _set_property(0x08, 0x00, 1);       // PIN_CONFIG_ENABLE
    return _set_property(0x81, 0x00, 1);
}

// --- Tuning and scanning ---

int cDabBandScan::SetFrequencyList_DAB(uint8_t count, const uint32_t* frequencies) {
    if (!api_) return COMMAND_ERROR;
    return api_->dab_set_freq_list__command(count, frequencies);
}

int cDabBandScan::GetFrequencyList_DAB(uint8_t max, uint8_t* count, uint32_t* frequencies) {
    // frequencies must hold max entries, and count is set to 0 before any chip access.
    if (!count || (max && !frequencies)) return INVALID_INPUT;
    *count = 0;
    if (!api_) return COMMAND_ERROR;
    int r = api_->dab_get_freq_list__command();
    if (r != SUCCESS) return r;
    _dab_get_freq_list__data list{};
    r = api_->dab_get_freq_list__reply(&list);
    if (r != SUCCESS) return r;
    // dab_get_freq_list__reply can succeed with a count but no data when its second read fails;
    // that case is turned into COMMAND_ERROR here.
    if (list.count && !list.frequencies) return COMMAND_ERROR;
    // The copy is capped at max, so a list of 40 with max 16 copies the first 16 entries.
    const uint8_t n = std::min(list.count, max);
    for (uint8_t i = 0; i < n; ++i) frequencies[i] = le32At(list.frequencies + 4 * size_t(i));
    *count = n;
    return SUCCESS;
}

int cDabBandScan::_DAB_tune(uint8_t index) {
    if (!api_) return COMMAND_ERROR;
    const int r = api_->dab_tune_freq__command(0, index, antcap_);
    // Metrics are cleared even when the tune command fails. frequencyIndex is set only on success,
    // which _DAB_start_service_worker compares against.
    setEmptyMetrics();
    if (r != SUCCESS) return r;
    metrics_.frequencyIndex = index;
    // Clearing listComplete_ makes the service-list wait treat this channel as unfinished.
    listComplete_ = false;
    _set_property(kGroupEvent, kMinServiceListPeriod, 10);
    return SUCCESS;
}

int cDabBandScan::_DAB_confirm_tune_complete() {
    if (!api_) return COMMAND_ERROR;
    tTime::sleep(1000);
    if (scanning_) {
        _status_bits status{};
        api_->read_status(&status);
        // While scanning, seek/tune completion is polled every 500 ms, giving up after five
        // pauses. The whole wait therefore lasts at most about 3.5 s including the first second. A
        // failed status read leaves STCINT clear and simply keeps the poll going.
        for (unsigned pauses = 0; !status.STCINT;) {
            tTime::sleep(500);
            if (++pauses == 5) return TIMEOUT;
            api_->read_status(&status);
        }
    }
    tTime::sleep(40);
    // Up to five status reads look for acquisition. A failed command retries at once, and only a
    // read without acquisition waits 10 ms.
    for (unsigned attempt = 0; attempt < 5; ++attempt) {
        if (api_->digRadioState(false, false, false, &metrics_) != SUCCESS) continue;
        if (acquired(metrics_)) {
            if (api_->dab_get_ensemble_info__command() != SUCCESS) continue;
            _dab_get_ensemble_info__data info{};
            const int r = api_->dab_get_ensemble_info__reply(&info);
            if (r != SUCCESS) {
                PrintRETURN_CODE(RETURN_CODE(r), "dab_get_ensemble_info__reply");
                return r;
            }
            ensembleId_ = info.EID;
            return SUCCESS;
        }
        tTime::sleep(10);
    }
    // BAD_FREQ means no ensemble was acquired. _DAB_tune_full_process returns it without logging.
    return BAD_FREQ;
}

int cDabBandScan::newServiceListAvailable(uint16_t* version) {
    if (!api_) return COMMAND_ERROR;
    _dab_get_event_status__data events{};
    int r = api_->getEventStatus(true, &events, 25);
    if (r != SUCCESS) return r;
    // A new list is reported only when both the interrupt bit and the list-available bit are set.
    // The version is passed out only then.
    if (events.SVRLISTINT && events.SVRLIST) {
        if (version) *version = events.SVRLIST_VER;
        r = kNewList;
    }
    // When a reconfiguration is flagged, the property write's result replaces the return value. A
    // reconfiguration warning returns its write's result at once.
    if (events.RECFGINT) r = _set_property(kGroupEvent, kMinServiceListPeriod, 10);
    if (events.RECFGWRNINT) return _set_property(kGroupEvent, kMinServiceListPeriod, 1);
    return r;
}

int cDabBandScan::_DAB_confirm_service_list_complete(bool) {
    tTime::sleep(1200);
    // Outside a scan, the fixed 1.2 s wait is the whole check.
    if (!scanning_) return SUCCESS;
    tTimeout deadline(tTimeout::MILLISECONDS);
    deadline.setTimeout(2500);
    while (!deadline.timeoutOccured()) {
        uint16_t version = 0;
        int r = newServiceListAvailable(&version);
        if (r != kNewList) {
            // A refused query comes back at once; do not spin on it.
            if (r != SUCCESS) tTime::sleep(25);
            continue;
        }
        UpdateMetrics();
        dab_log::print(dab_log::LOG_INFO, "new service list available (ver: %u)", version);
        r = updateServiceList(version, true);
        // The loop runs until listComplete_ is set after an update, or until 2.5 s have passed.
        if (listComplete_) return r;
    }
    return TIMEOUT;
}

int cDabBandScan::_DAB_tune_full_process(uint8_t index, bool option) {
    dab_log::print(dab_log::LOG_INFO, "tune to freqIdx %u", index);
    int r = _DAB_tune(index);
    if (r != SUCCESS) {
        PrintRETURN_CODE(RETURN_CODE(r), "_DAB_tune");
        return r;
    }
    r = _DAB_confirm_tune_complete();
    if (r == BAD_FREQ) return r;
    if (r != SUCCESS) {
        PrintRETURN_CODE(RETURN_CODE(r), "_DAB_confirm_tune_complete (freq idx: %d)", index);
        return r;
    }
    r = _DAB_confirm_service_list_complete(option);
    if (r != SUCCESS) PrintRETURN_CODE(RETURN_CODE(r), "_DAB_confirm_service_list_complete");
    return r;
}

int cDabBandScan::ScanBandAndTune_DAB(bool option) {
    if (!api_) return COMMAND_ERROR;
    scanning_ = true;
    // The service list is cleared before tuning, so each scan builds it from scratch.
    clearServiceList();
    unsigned count = 0;
    if (api_->dab_get_freq_list__command() == SUCCESS) {
        _dab_get_freq_list__data list{};
        const int r = api_->dab_get_freq_list__reply(&list);
        if (r != SUCCESS) {
            PrintRETURN_CODE(RETURN_CODE(r), "dab_get_freq_list__reply");
            return r;
        }
        // If the list command fails, count stays 0, no index is tuned, and the scan reports
        // kNothingFound.
        count = list.count;
    }
    int result = kNothingFound;
    for (unsigned index = 0; index < count && !cancelled(); ++index)
        if (_DAB_tune_full_process(uint8_t(index), option) == SUCCESS) result = SUCCESS;
    return result;
}

_status_bits cDabBandScan::GetSi4684Status() {
    const int r = api_ ? api_->read_status(&status_) : COMMAND_ERROR;
    if (r != SUCCESS) {
        PrintRETURN_CODE(RETURN_CODE(r), "GetSi4684Status failed");
        // After a failed read, the cached status_ is all zero, so STCINT reads as clear.
        status_ = _status_bits{};
    }
    return status_;
}

bool cDabBandScan::SeekTuneCompleteCheck() { return GetSi4684Status().STCINT != 0; }

// --- Services ---

int cDabBandScan::_DAB_start_service_from_list(uint32_t sid, uint32_t cid) {
    const tDabService* found = nullptr;
    for (const tDabService* s : list_.services)
        if (s->sid == sid && s->cid == cid) {
            found = s;
            break;
        }
    if (!found) {
        dab_log::print(dab_log::LOG_ERR, "cannot find service (sid: %u, cid: %u)", sid, cid);
        return INVALID_INPUT;
    }
    // The worker gets a copy, so it never reads through a pointer into list_.services.
    const tDabService service(*found);
    const int r = _DAB_start_service_worker(service);
    if (r != SUCCESS) {
        dab_log::print(dab_log::LOG_ERR, "cannot start service (sid: %u, cid: %u)", sid, cid);
        PrintRETURN_CODE(RETURN_CODE(r), "_DAB_start_service_worker");
    }
    return r;
}

int cDabBandScan::_DAB_start_service_worker(const tDabService& service) {
    int r;
    // The service's ensemble is tuned only when it lies at another frequency index. Acquisition is
    // confirmed in both cases, which takes at least one second.
    if (service.fIdx != metrics_.frequencyIndex) {
        dab_log::print(dab_log::LOG_ERR, "not tuned to ensemble of desired service, tune into (sid: %u, cid: %u)",
                       service.sid, service.cid);
        r = _DAB_tune(service.fIdx);
        if (r != SUCCESS) {
            PrintRETURN_CODE(RETURN_CODE(r), "_DAB_tune");
            return r;
        }
    }
    r = _DAB_confirm_tune_complete();
    if (r != SUCCESS) {
        dab_log::print(dab_log::LOG_ERR, "still not tuned to ensemble of desired service (sid: %u, cid: %u)",
                       service.sid, service.cid);
        PrintRETURN_CODE(RETURN_CODE(r), "_DAB_confirm_tune_complete");
        return r;
    }
    r = StartProcessingChannel(service.sid, service.cid);
    if (r != SUCCESS) {
        PrintRETURN_CODE(RETURN_CODE(r), "StartProcessingChannel");
        return r;
    }
    r = _DAB_confirm_service_list_complete(false);
    if (r != SUCCESS) {
        PrintRETURN_CODE(RETURN_CODE(r), "_DAB_confirm_service_list_complete");
        // Any failure of the list wait is reported as TIMEOUT.
        return TIMEOUT;
    }
    r = _DAB_update_metrics_for_current_service_in_list();
    if (r != SUCCESS) PrintRETURN_CODE(RETURN_CODE(r), "_DAB_update_metrics_for_current_service_in_list");
    return r;
}

int cDabBandScan::StartProcessingChannel(uint32_t sid, uint32_t cid) {
    if (!api_) return COMMAND_ERROR;
    // The chip refuses a start while it is still settling; two quick tries,
    // then up to 99 more 10 ms apart.
    constexpr unsigned kAttempts = 101;
    int r = COMMAND_ERROR;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        r = api_->start_digital_service__command(kServiceTypeData, sid, cid);
        if (r == SUCCESS) break;
        // The sleep follows each failed attempt except the first, so the first two attempts run
        // back to back.
        if (attempt > 0) tTime::sleep(10);
    }
    if (r != SUCCESS) return TIMEOUT;
    // Clearing scanning_ makes later tune and service-list waits skip their polling.
    scanning_ = false;
    serviceRunning_ = true;
    dab_log::print(dab_log::LOG_INFO, "desired service started (sid: %u, cid: %u)", sid, cid);
    bool marked = false;
    for (tDabService* s : list_.services) {
        // Only the first service matching both IDs is marked current, and every other one is
        // cleared.
        s->current = !marked && s->sid == sid && s->cid == cid;
        marked = marked || s->current;
    }
    if (!marked) dab_log::print(dab_log::LOG_INFO, "desired service started (sid: %u, cid: %u)", sid, cid);
    return _DAB_update_metrics_for_current_service_in_list();
}

int cDabBandScan::StopProcessingChannel() {
    int r = SUCCESS;
    // Only the first service marked current is stopped. With none marked, nothing is sent and the
    // result is SUCCESS.
    for (const tDabService* s : list_.services)
        if (s->current) {
            r = api_ ? api_->stop_digital_service__command(kServiceTypeData, s->sid, s->cid) : COMMAND_ERROR;
            break;
        }
    // Metrics are reset whether or not the stop command succeeds.
    setEmptyMetrics();
    serviceRunning_ = false;
    return r;
}

int cDabBandScan::_DAB_update_metrics_for_current_service_in_list() {
    for (const tDabService* s : list_.services)
        if (s->current) {
            // currentServiceIndex_ takes the service's frequency index, and 255 means no current
            // service.
            currentServiceIndex_ = s->fIdx;
            return SUCCESS;
        }
    currentServiceIndex_ = 255;
    return INVALID_INPUT;
}

// --- Measurements ---

int cDabBandScan::UpdateMetrics() {
    if (!api_) return COMMAND_ERROR;
    int r = api_->digRadioState(false, false, false, &metrics_);
    if (r != SUCCESS) {
        setEmptyMetrics();
        return r;
    }
    // A lost acquisition is detected as the interrupt bit set with the acquire bit clear. The
    // interrupt is acknowledged and the service stopped, which sets currentServiceIndex_ to 255 so
    // the audio query below is skipped.
    if (!(metrics_.flags & DAB_METRIC_ACQ) && (metrics_.flags & DAB_METRIC_ACQINT)) {
        r = api_->dab_digrad_status__command(true, false, false);
        StopProcessingChannel();
    }
    if (currentServiceIndex_ == 255) return r;
    _dab_get_audio_info__data audio{};
    const int a = api_->getAudioInfo(&audio);
    if (a != SUCCESS) return a;
    audioBitRate_ = audio.AUDIO_BIT_RATE;
    audioMode_ = audio.AUDIO_MODE;
    return SUCCESS;
}

int cDabBandScan::rssi() {
    UpdateMetrics();
    int16_t value = 0;
    // Returns -1 when the high-resolution reading fails.
    if (!api_ || api_->getHighResolutionRssi(&value) != SUCCESS) return -1;
    return value;
}

void cDabBandScan::PrintCurrentDabMetrics() {
    UpdateMetrics();
    const auto line = [](const char* name, unsigned value) {
        dab_log::print(dab_log::LOG_ALWAYS, "current metrics: %s: %u", name, value);
    };
    line("ACQ", (metrics_.flags & DAB_METRIC_ACQ) ? 1 : 0);
    line("CNR", metrics_.cnr);
    line("CURRENT_AUDIO_INFO__BIT_RATE", audioBitRate_);
    line("CURRENT_AUDIO_INFO__MODE", audioMode_);
    line("EID", ensembleId_);
    line("FREQUENCY_INDEX", metrics_.frequencyIndex);
    dab_log::print(dab_log::LOG_ALWAYS, "current metrics: RSSI: %i", int(metrics_.rssi));
    line("SNR", metrics_.snr);
    line("VALID", (metrics_.valid & DAB_METRIC_VALID) ? 1 : 0);
}

int cDabBandScan::initBerMeasurement(uint8_t pattern) {
    // Writes 0 first, then the pattern with bit 8 set.
    const int r = _set_property(0xE8, 0x00, 0);
    if (r != SUCCESS) return r;
    return _set_property(0xE8, 0x00, uint16_t(pattern | 0x100));
}

int cDabBandScan::getBER(uint32_t* errors, uint32_t* total) {
    // Unlike Test_GetBER_DAB, missing arguments return COMMAND_ERROR here.
    if (!errors || !total || !api_) return COMMAND_ERROR;
    _dab_test_get_ber_info__data ber{};
    const int r = api_->getBerInfo(&ber);
    if (r != SUCCESS) return r;
    *errors = ber.ERR_BITS;
    *total = ber.TOTAL_BITS;
    return SUCCESS;
}

int cDabBandScan::Test_GetBER_DAB(uint8_t pattern, uint32_t* errors, uint32_t* total, bool* passed) {
    if (!errors || !total || !passed || !api_) return INVALID_INPUT;
    *passed = false;
    _set_property(0xE8, 0x00, 0);
    _set_property(0xE8, 0x00, uint16_t(pattern | 0x100));
    _dab_test_get_ber_info__data ber{};
    int r = SUCCESS;
    // Reads every 100 ms. Once bits are counted, it stops after more than 999999 bits or at the
    // 100th read. If no bits are counted by the 11th read, it times out.
    for (unsigned reads = 1;; ++reads) {
        tTime::sleep(100);
        r = api_->getBerInfo(&ber);
        *total = r == SUCCESS ? ber.TOTAL_BITS : 0;
        if (*total != 0) {
            if (*total > 999999 || reads >= 100) break;
        } else if (reads >= 11) {
            *errors = 0;
            return TIMEOUT;
        }
    }
    *errors = r == SUCCESS ? ber.ERR_BITS : 0;
    // Bit error rate below 1e-4.
    *passed = *errors <= 429495 && uint64_t(*errors) * 10000 < *total;
    return r;
}

int cDabBandScan::GetCurrentTime_DAB(uint8_t type, _dab_time* time) {
    if (!time || !api_) return INVALID_INPUT;
    time->year = 0;
    // Up to ten tries, each 10 ms apart. year 0 is left as the mark of failure.
    for (unsigned attempt = 0; attempt < 10; ++attempt) {
        tTime::sleep(10);
        _dab_get_time__data t{};
        if (api_->getTime(type, &t) == SUCCESS) {
            time->year = t.YEAR;
            time->month = t.MONTH;
            time->day = t.DAYS;
            time->hour = t.HOURS;
            time->minute = t.MINUTES;
            time->second = t.SECONDS;
            return SUCCESS;
        }
    }
    return TIMEOUT;
}

_dab_time cDabBandScan::getCurrentDabTime() {
    _dab_time time;
    const int r = GetCurrentTime_DAB(0, &time);
    if (r != SUCCESS) {
        PrintRETURN_CODE(RETURN_CODE(r), "getCurrentDabTime");
        time.year = 0;
    }
    return time;
}

int cDabBandScan::GetCurrentEnsembleNameString_DAB(uint8_t* dst) {
    if (!dst) return INVALID_INPUT;
    if (!api_) return COMMAND_ERROR;
    int r = api_->dab_get_ensemble_info__command();
    if (r != SUCCESS) return r;
    _dab_get_ensemble_info__data info{};
    r = api_->dab_get_ensemble_info__reply(&info);
    if (r != SUCCESS) return r;
    // dst must hold 16 bytes. A full 16-byte label fills it with no terminating zero.
    memset(dst, 0, 16);
    if (info.label) memcpy(dst, info.label, std::min<size_t>(info.labelLength, 16));
    return SUCCESS;
}

tString cDabBandScan::GetPartInfo() {
    _get_part_info__data info{};
    if (!api_ || api_->getPartinfo(&info) != SUCCESS) return "part info: invalid";
    return tString::sprintfmt("part info: CHIPREV: %u PART: %u ROMID: %u", info.CHIPREV, info.PART, info.ROMID);
}

tString cDabBandScan::GetSysState() {
    _get_sys_state__data state{};
    if (!api_ || api_->getSysState(&state) != SUCCESS) return "device state: invalid";
    return tString::sprintfmt("device state: %u", state.IMAGE);
}

int cDabBandScan::AudioLevel(uint16_t level) {
    if (level >= 64) return INVALID_INPUT;
    return _set_property(0x03, 0x00, level);  // AUDIO_ANALOG_VOLUME
}

int cDabBandScan::AudioLevelPercent(unsigned percent) {
    // The percentage is capped at 100 and scaled to 0..63; for example, 50 gives 31 and 100 gives
    // 63.
    return AudioLevel(uint16_t(std::min(percent, 100u) * 63 / 100));
}

int cDabBandScan::AudioMute(uint8_t mode) {
    // Modes above 3 are refused before any property write.
    if (mode > 3) return INVALID_INPUT;
    return _set_property(0x03, 0x01, mode);  // AUDIO_MUTE
}
