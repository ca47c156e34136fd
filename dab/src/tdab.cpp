/*
 * Runs the DAB receiver engine on a worker thread. Public setters store their parameters under
 * taskMutex_ and queue a task code. Direct queries take radioLock_ and call the engine. Each pass
 * of loop() refreshes metrics every kMetricsPeriod_s seconds. A pass runs a BER step when BER is
 * enabled; otherwise it runs at most one queued task and then takes data blocks, with finished MOT
 * files handed to the file callback. Metrics and the service count are copied under stateMutex_ so
 * readers do not need the radio lock. The destructor raises stopping_, which the engine also
 * watches, and waits for the thread before freeing the engine.
 */
#include "dab/tDAB.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "band_scan.h"
#include "dab_log.h"
#include "kt/tTime.h"
#include "mot_block.h"

namespace {
// Measured in the seconds returned by tTime::nowUncritical.
constexpr int64_t kMetricsPeriod_s = 7;
constexpr int kIdlePause_ms = 10;
constexpr int kPausedPause_ms = 1000;
constexpr int kBerPause_ms = 250;
// The number of passes StartDABu32 makes; a pass spent scanning counts as one of them.
constexpr unsigned kStartAttempts = 8;
// Blocks taken in one pass before the loop looks at its tasks again.
constexpr unsigned kMaxBlocksPerPass = 200;
// The worker ends at its next check of the stop flag: between frequencies of
// a scan, between start attempts, or after a chip wait of at most seconds.
constexpr int kStopWait_ms = 60000;
}  // namespace

tDAB::tDAB(tString serviceListFile, LogCallback log, FileCallback file, MotErrorCallback motError,
           JournalineCallback journaline)
    : tThread(false, "libDab"), log_(new dab_log(log)), fileCallback_(file), motErrorCallback_(motError),
      journalineCallback_(journaline), motFiles_(new dab_mot_files) {
    dab_log::print(dab_log::LOG_ALWAYS, "start libDab");
    engine_ = new cDabBandScan();
    // The engine polls the same stopping_ flag, so the destructor can stop a scan that is already
    // running.
    engine_->setCancelFlag(&stopping_);
    serviceListFile_ = serviceListFile;
    // Publishing before start() means metrics() and serviceCount() return engine values from the
    // first call.
    publishState();
    start();
    dab_log::print(dab_log::LOG_ALWAYS, "start libDab ... o.k.");
}

tDAB::~tDAB() {
    // The thread may be deep in a scan; it sees the flag between frequencies
    // and must be gone before the engine is freed under it.
    stopping_ = true;
    // Waits at most kStopWait_ms for the thread. The engine, the MOT file list and the log are
    // deleted only after that wait.
    stopAndWaitForExit(kStopWait_ms);
    delete engine_;
    delete motFiles_;
    delete log_;
}

bool tDAB::openPort() {
    tLockGuard l(radioLock_, "openPort");
    return engine_->openPort();
}

bool tDAB::portIsOpen() {
    tLockGuard l(radioLock_, "portIsOpen");
    return engine_->portIsOpen();
}

void tDAB::closePort() {
    tLockGuard l(radioLock_, "closePort");
    engine_->closePort();
}

void tDAB::setRomPatchFile(tString path) {
    tLockGuard l(radioLock_, "setRomPatchFile");
    engine_->dab_su_registerRomPatchFile(path.c_str());
}

void tDAB::setSiFirmwareFile(tString path) {
    tLockGuard l(radioLock_, "setSiFirmwareFile");
    engine_->dab_su_registerSiFirmwareFile(path.c_str());
}

void tDAB::loadFirmware(bool recvMot, bool recvJournaline, bool recvDls) {
    {
        std::lock_guard<std::mutex> l(taskMutex_);
        recvMot_ = recvMot;
        recvJournaline_ = recvJournaline;
        recvDls_ = recvDls;
    }
    // ready drops at once, so serviceCount() returns 0 until a later scan succeeds.
    ready = false;
    firmwareLoaded = false;
    // addTask ignores a code that is already queued. Two calls before the worker runs therefore
    // load firmware once, using the options from the later call.
    addTask(TASK_LOAD_FIRMWARE);
}

void tDAB::scan(unsigned frequency_kHz) {
    {
        std::lock_guard<std::mutex> l(taskMutex_);
        scanFrequency_ = frequency_kHz;
        // A frequency of 0 selects option 0, a scan of the whole Band III list. Any other value
        // selects option 3, a scan of that single frequency.
        scanOption_ = frequency_kHz ? 3 : 0;
    }
    ready = false;
    addTask(TASK_SCAN);
}

void tDAB::startService(unsigned sid, unsigned cid) {
    // A zero sid or cid keeps the ids stored earlier, but a start task is still queued.
    if (sid && cid) {
        std::lock_guard<std::mutex> l(taskMutex_);
        serviceId_ = sid;
        componentId_ = cid;
    }
    serviceStarted = false;
    addTask(TASK_START_SERVICE);
}

void tDAB::pause(bool stop) {
    // exchange returns the previous state, so only a real change is logged.
    if (paused_.exchange(stop) == stop) return;
    dab_log::print(dab_log::LOG_ALWAYS, stop ? "stop receiving data" : "start receiving data");
}

dab_metrics_digital tDAB::metrics() const {
    std::lock_guard<std::mutex> l(stateMutex_);
    return metrics_;
}

unsigned tDAB::serviceCount() const {
    // Reports 0 while no scan has succeeded, even if a count is stored.
    if (!ready) return 0;
    std::lock_guard<std::mutex> l(stateMutex_);
    return serviceCount_;
}

void tDAB::publishState() {
    std::lock_guard<std::mutex> l(stateMutex_);
    metrics_ = *engine_->currentDigitalMetrics();
    serviceCount_ = engine_->dab_srvLst_serviceCount();
}

void tDAB::noteServiceStopped() {
    // Reports a lost service once: the flag is cleared when the engine no longer runs a service
    // after a start.
    if (serviceStarted && !engine_->serviceRunning()) {
        serviceStarted = false;
        dab_log::print(dab_log::LOG_WARN, "service stopped, acquisition lost");
    }
}

bool tDAB::getServiceList(tDabServiceList* list) {
    if (!list) return false;
    tLockGuard l(radioLock_, "getServiceList");
    return engine_->getServiceList(list);
}

bool tDAB::saveServiceList(tString path) {
    tLockGuard l(radioLock_, "saveServiceList");
    return engine_->SaveServiceList_DAB(path.c_str()) == SUCCESS;
}

// The path is ignored; this only logs the stored list and returns true.
bool tDAB::loadServiceList(tString) {
    tLockGuard l(radioLock_, "loadServiceList");
    engine_->PrintServiceListStorage();
    return true;
}

unsigned tDAB::currentDABTime() {
    tLockGuard l(radioLock_, "currentDABTime");
    const _dab_time t = engine_->getCurrentDabTime();
    // A year of 0 means the engine has no time yet, and the method returns 0.
    if (t.year == 0) return 0;
    struct tm fields {};
    fields.tm_year = t.year - 1900;
    fields.tm_mon = t.month - 1;
    fields.tm_mday = t.day;
    fields.tm_hour = t.hour;
    fields.tm_min = t.minute;
    fields.tm_sec = t.second;
    // timegm reads the fields as UTC, so 2000-01-01 00:00:00 gives 946684800. A negative result
    // gives 0.
    const time_t seconds = timegm(&fields);
    return seconds < 0 ? 0 : unsigned(seconds);
}

tString tDAB::GetPartInfo() {
    tLockGuard l(radioLock_, "GetPartInfo");
    return engine_->GetPartInfo();
}

tString tDAB::GetSysState() {
    tLockGuard l(radioLock_, "GetSysState");
    return engine_->GetSysState();
}

void tDAB::updateMetrics_ts() {
    tLockGuard l(radioLock_, "updateMetrics");
    // Does nothing until a scan has succeeded.
    if (!ready) return;
    if (engine_->UpdateMetrics() != SUCCESS) dab_log::print(dab_log::LOG_WARN, "update metrics failed");
    publishState();
    noteServiceStopped();
}

void tDAB::logMax() { log_->setLevel(dab_log::LOG_MAX); }

void tDAB::setLogLevel(int level) { log_->setLevel(level); }

void tDAB::enableBERMeasurement(bool enable, unsigned char pattern) {
    tLockGuard l(berLock_, "enableBER");
    berEnabled_ = enable;
    berPattern_ = pattern;
    // Changing the setting drops collected entries and makes the next berTest start a fresh
    // measurement.
    berInitialised_ = false;
    berEntries_.clear();
}

std::vector<tDAB::tstBerEntry> tDAB::getBerData() {
    tLockGuard l(berLock_, "getBerData");
    std::vector<tstBerEntry> out;
    // Swapping hands the collected entries to the caller and leaves the stored list empty.
    out.swap(berEntries_);
    return out;
}

// Returns true whenever BER is enabled, so loop() skips tasks and data reception during that pass.
// The radio lock is taken before the BER lock, the same order getBerData and enableBERMeasurement
// rely on by taking only the second.
bool tDAB::berTest() {
    if (!berEnabled_) return false;
    tLockGuard radio(radioLock_, "berTest");
    tLockGuard ber(berLock_, "berTest");
    if (!berInitialised_) {
        berEntries_.clear();
        berInitialised_ = engine_->initBerMeasurement(berPattern_) == SUCCESS;
        if (!berInitialised_) dab_log::print(dab_log::LOG_ERR, "initBerMeasurement failed\r\n");
        // The first call after enabling only starts the measurement; readings begin on the next
        // pass.
        return true;
    }
    if (engine_->UpdateMetrics() != SUCCESS) dab_log::print(dab_log::LOG_WARN, "update metrics failed\r\n");
    publishState();
    uint32_t errors = 0, total = 0;
    if (engine_->getBER(&errors, &total) != SUCCESS) {
        berInitialised_ = false;
        dab_log::print(dab_log::LOG_ERR, "getBER failed\r\n");
        berEntries_.clear();
        return true;
    }
    berEntries_.push_back({berSequence_++, errors, total, uint32_t(tTime::sysTime_ms())});
    // Going past kMaxBerEntries empties the whole list rather than dropping the oldest entries.
    if (berEntries_.size() > kMaxBerEntries) berEntries_.clear();
    return true;
}

void tDAB::addTask(unsigned short code) {
    std::lock_guard<std::mutex> l(taskMutex_);
    if (std::find(tasks_.begin(), tasks_.end(), code) == tasks_.end()) tasks_.push_back(code);
}

void tDAB::handleAddidionalTask() {
    unsigned short code;
    uint32_t sid, cid, option, frequency;
    bool mot, journaline, dls;
    {
        // All parameters are copied under one lock, so a task runs with a consistent set even if a
        // setter changes them meanwhile.
        std::lock_guard<std::mutex> l(taskMutex_);
        if (tasks_.empty()) return;
        code = tasks_.front();
        tasks_.erase(tasks_.begin());
        sid = serviceId_;
        cid = componentId_;
        option = scanOption_;
        frequency = scanFrequency_;
        mot = recvMot_;
        journaline = recvJournaline_;
        dls = recvDls_;
    }
    switch (code) {
    case TASK_LOAD_FIRMWARE: {
        dab_log::print(dab_log::LOG_INFO, "load firmware ...");
        tTime::sleep(100);
        ready = false;
        serviceStarted = false;
        tLockGuard l(radioLock_, "loadFirmware");
        const bool ok = engine_->StartUp(mot, journaline, dls) == SUCCESS;
        firmwareLoaded = ok;
        if (!ok) {
            dab_log::print(dab_log::LOG_ERR, "load firmware failed");
        } else {
            dab_log::print(dab_log::LOG_ALWAYS, "load firmware o.k., reset services");
            // A successful load empties the service list, so a scan must follow before a service
            // can start.
            engine_->clearServiceList();
        }
        publishState();
        break;
    }
    case TASK_SCAN: {
        const int64_t started = tTime::nowUncritical();
        ready = false;
        serviceStarted = false;
        int r;
        {
            tLockGuard l(radioLock_, "scan");
            r = ScanDAB(option, frequency);
            publishState();
        }
        // Only SUCCESS sets ready. BAD_FREQ is logged with its duration and still refreshes
        // metrics. Any other error stops here.
        ready = r == SUCCESS;
        if (r != SUCCESS && r != BAD_FREQ) {
            dab_log::print(dab_log::LOG_ERR, "scan failed (o%u)", option);
            break;
        }
        dab_log::print(dab_log::LOG_INFO, r == SUCCESS ? "scan finished (o%u), took %u seconds"
                                                       : "scan failed (o%u), took %u seconds",
                       option, unsigned(tTime::nowUncritical() - started));
        updateMetrics_ts();
        break;
    }
    case TASK_START_SERVICE: {
        serviceStarted = false;
        // Without a successful scan or with a zero id, serviceStarted stays false and the engine
        // is not touched.
        if (!ready || sid == 0 || cid == 0) break;
        int r;
        {
            tLockGuard l(radioLock_, "startService");
            r = StartDABu32(sid, cid);
            publishState();
        }
        serviceStarted = r == SUCCESS;
        if (r != SUCCESS) dab_log::print(dab_log::LOG_ERR, "addTask: start service failed");
        updateMetrics_ts();
        break;
    }
    default:
        break;
    }
}

int tDAB::ScanDAB(unsigned option, unsigned frequency) {
    tLockGuard l(radioLock_, "ScanDAB");
    int r;
    // Option 0 loads the Band III list and scans without saving. Option 1 scans the current
    // frequency list and saves the list file. Option 3 scans one frequency. Any other option
    // returns SUCCESS without scanning.
    switch (option) {
    case 0:
        dab_log::print(dab_log::LOG_INFO, "scan dab and tune");
        r = engine_->SetFrequencyList_DAB(cDabBandScan::kBandIIICount, cDabBandScan::kBandIII_kHz);
        if (r != SUCCESS) {
            PrintRETURN_CODE(RETURN_CODE(r), "SetFrequencyList_DAB");
            return r;
        }
        r = engine_->ScanBandAndTune_DAB(false);
        engine_->PrintServiceListStorage();
        return r;
    case 1:
        dab_log::print(dab_log::LOG_INFO, "scan dab and tune, save service list");
        r = engine_->ScanBandAndTune_DAB(true);
        // BAD_FREQ still goes on to save the list file.
        if (r != SUCCESS && r != BAD_FREQ) {
            PrintRETURN_CODE(RETURN_CODE(r), "ScanDAB: ScanBandAndTune_DAB");
            return r;
        }
        r = engine_->SaveServiceList_DAB(serviceListFile_.c_str());
        if (r != SUCCESS) PrintRETURN_CODE(RETURN_CODE(r), "ScanDAB: SaveServiceList_DAB");
        return r;
    case 3: {
        dab_log::print(dab_log::LOG_INFO, "set single frequency, scan it and tune, save service list");
        const uint32_t single = frequency;
        r = engine_->SetFrequencyList_DAB(1, &single);
        if (r != SUCCESS) {
            PrintRETURN_CODE(RETURN_CODE(r), "SetFrequencyList_DAB");
            return r;
        }
        r = engine_->ScanBandAndTune_DAB(true);
        engine_->PrintServiceListStorage();
        return r;
    }
    default:
        dab_log::print(dab_log::LOG_INFO, "scan dab invalid option (%u)", option);
        return SUCCESS;
    }
}

int tDAB::StartDABu32(unsigned sid, unsigned cid) {
    tLockGuard l(radioLock_, "StartDABu32");
    dab_log::print(dab_log::LOG_INFO,
                   "try to start service (0x%08x|0x%08x), we assume that scanning allready happend\r\n", sid, cid);
    int r = ERROR;
    bool started = false;
    // Ends early once stopping_ is set.
    for (unsigned attempt = 1; attempt <= kStartAttempts && !stopping_; ++attempt) {
        if (engine_->dab_srvLst_serviceCount() == 0) {
            // Without a list there is nothing to start yet: scan, keep the
            // list, and start in the next attempt.
            r = engine_->ScanBandAndTune_DAB(true);
            const int saved = engine_->SaveServiceList_DAB(serviceListFile_.c_str());
            // The save result replaces the scan result only when the scan itself succeeded.
            if (r == SUCCESS) r = saved;
            continue;
        }
        r = engine_->_DAB_start_service_from_list(sid, cid);
        if (r == SUCCESS) {
            started = true;
            break;
        }
        // BAD_FREQ is retried until the last attempt. Any other error, or BAD_FREQ on the last
        // attempt, is logged and returned.
        if (r == BAD_FREQ && attempt < kStartAttempts) continue;
        PrintRETURN_CODE(RETURN_CODE(r), "_DAB_start_service_from_list");
        return r;
    }
    // No start happens when every attempt was spent scanning or stopping_ was set before the first
    // try. In that case a non-SUCCESS result is returned, and a scan that last returned SUCCESS
    // gives ERROR.
    if (!started) return r != SUCCESS ? r : ERROR;
    r = engine_->UpdateMetrics();
    if (r != SUCCESS) PrintRETURN_CODE(RETURN_CODE(r), "UpdateMetrics");
    return r;
}

int tDAB::StartDABhex(const char* sid, const char* cid) {
    if (!sid || !cid) return INVALID_INPUT;
    // Both ids are read as hex; a string with no hex digits gives 0.
    return StartDABu32(unsigned(strtoul(sid, nullptr, 16)), unsigned(strtoul(cid, nullptr, 16)));
}

int tDAB::loop() {
    if (stopping_) return 1;
    const int64_t now = tTime::nowUncritical();
    if (now > nextMetricsRefresh_) {
        nextMetricsRefresh_ = now + kMetricsPeriod_s;
        updateMetrics_ts();
    }
    // In BER mode a pass sleeps kBerPause_ms and skips tasks and data.
    if (berTest()) {
        stayIdle(kBerPause_ms);
        return 1;
    }
    handleAddidionalTask();
    // Pausing stops only data reception; queued tasks still run and the idle time grows to
    // kPausedPause_ms.
    if (!paused_) receiveData();
    stayIdle(paused_ ? kPausedPause_ms : kIdlePause_ms);
    return 1;
}

void tDAB::receiveData() {
    tLockGuard l(radioLock_, "receiveData");
    unsigned blocks = 0;
    // Takes blocks until the engine reports none, kMaxBlocksPerPass is reached, or stopping_ is
    // set.
    while (!stopping_ && blocks++ < kMaxBlocksPerPass &&
           engine_->receiveData(motFiles_, fileCallback_, motErrorCallback_, journalineCallback_)) {
    }
    // Runs after every pass, even one with no blocks, so files past kMotFileTimeoutSeconds are
    // dropped while the feed is quiet.
    deliverMotFiles(motFiles_, fileCallback_);
}

void tDAB::setDataFeed(const tString& address, uint16_t port, const tString& directory) {
    tLockGuard l(radioLock_, "setDataFeed");
    engine_->dataFeed().setAddress(address);
    engine_->dataFeed().setPort(port);
    engine_->dataFeed().setDirectory(directory);
}
