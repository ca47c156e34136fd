// The controller's side of the content scheduler: its creation and start,
// the facades of its schedules and state, and the DAB settings it reads.
#include "controller/pk_proxy.h"
#include "core/dfi_ovra_log.h"
#include "core/tParam.h"
#include "facade.h"
#include "file_types.h"
#include "scheduler/pk_scheduler.h"

// Every callback is a static pk_proxy function. The scheduler is built under scheduler_.lock,
// replaces any scheduler created before, and receives the work directory, the callbacks and
// methods_.
void pk_proxy::createScheduler() {
    pk_scheduler::tCallbacks callbacks;
    callbacks.showImageByIndexNotCurrent = &pk_proxy::showImageByIndexNotCurrent;
    callbacks.opMode = &pk_proxy::opMode;
    callbacks.slideshowInterval = &pk_proxy::slideshowInterval;
    callbacks.setCurrentSchedule = &pk_proxy::setCurrentSchedule;
    callbacks.dab_renderEngineTimeout = &pk_proxy::dab_renderEngineTimeout;
    callbacks.dab_renderEngineIntervall_sec = &pk_proxy::dab_renderEngineIntervall_sec;
    callbacks.dab_renderEngineOutputFileWithPath = &pk_proxy::dab_renderEngineOutputFileWithPath;
    callbacks.addAndConvertFile = &pk_proxy::addAndConvertFile;
    callbacks.getCurrentImageForLogDisp = &pk_proxy::getCurrentImageForLogDisp;
    callbacks.getDefaultLogicalDisplay = &pk_proxy::getDefaultLogicalDisplay;
    callbacks.logicalDisplayCount_ts = &pk_proxy::logicalDisplayCount_ts;
    // Image support is judged by the library's own check, not by a controller method.
    callbacks.img_isSupported = &ovra::img_isSupported;
    tLockGuard guard(scheduler_.lock, "");
    scheduler_.object = std::make_unique<pk_scheduler>(s_sWorkDirectory, callbacks, &methods_);
}

// Does nothing until createScheduler has run. Local schedules are loaded before start, both under
// the same lock, so the first run already has them.
void pk_proxy::startScheduler() {
    tLockGuard guard(scheduler_.lock, "");
    if (!scheduler_.object) return;
    scheduler_.object->localSchedules().load_ts();
    scheduler_.object->start();
}

bool pk_proxy::instantMessageActiveForFrame(uint16_t frame) {
    return reach(&pk_proxy::scheduler_, false, [&](pk_scheduler& s) {
        return s.centralSchedules().instantMessageActiveForFrame(frame);
    });
}

bool pk_proxy::sched_addNewLocalSchedulEntry(uint32_t scheduleIndex) {
    // Read before the scheduler is reached. The narrowing to uint8_t keeps only the low byte, so
    // display 300 would become 44.
    const uint16_t display = getDefaultLogicalDisplay();
    return reach(&pk_proxy::scheduler_, false, [&](pk_scheduler& s) {
        return s.localSchedules().addNewLocalSchedulEntry(scheduleIndex, static_cast<uint8_t>(display));
    });
}

bool pk_proxy::sched_removeLocalSchedule_ts(uint32_t index) {
    return reach(&pk_proxy::scheduler_, false,
                 [&](pk_scheduler& s) { return s.localSchedules().removeLocalSchedule_ts(index); });
}

bool pk_proxy::sched_removeLocalScheduleEntry_ts(uint32_t scheduleIndex, uint32_t entryIndex) {
    return reach(&pk_proxy::scheduler_, false, [&](pk_scheduler& s) {
        return s.localSchedules().removeLocalScheduleEntry_ts(scheduleIndex, entryIndex);
    });
}

void pk_proxy::sched_loadLocalSchedules_ts() {
    reachVoid(&pk_proxy::scheduler_, [](pk_scheduler& s) { s.localSchedules().load_ts(); });
}

tString pk_proxy::sched_addNewLocalSchedule() {
    // The current schedule's name is read first, outside the scheduler access.
    const tString current = getCurrentSchedule();
    tString created;
    bool currentPresent = false;
    reachVoid(&pk_proxy::scheduler_, [&](pk_scheduler& s) {
        created = s.localSchedules().addNewLocalSchedule();
        currentPresent = s.localSchedules().localSchedulePresent(current);
    });
    // When the current schedule is not a local one, the new schedule becomes current. This runs
    // after the scheduler access has ended.
    if (!currentPresent) setCurrentSchedule(created, "web-new schedule");
    return created;
}

void pk_proxy::setCentralSchedules_ts(const pk_messageSetSchedulesReq* request) {
    // A null request returns at once.
    if (!request) return;
    reachVoid(&pk_proxy::scheduler_, [&](pk_scheduler& s) { s.centralSchedules().setCentralSchedules_ts(request); });
}

tString pk_proxy::checksumSchedules_lockSchdCent(unsigned version) {
    return reach(&pk_proxy::scheduler_, tString(), [&](pk_scheduler& s) {
        return s.centralSchedules().checksum_centralSchedules_ts(version);
    });
}

bool pk_proxy::fileIsUsedByASchedule(const tString& file) {
    return reach(&pk_proxy::scheduler_, false,
                 [&](pk_scheduler& s) { return s.centralSchedules().fileIsUsedByASchedule(file); });
}

// The default-constructed state is the answer when the scheduler is not reached.
tstSchedulerState pk_proxy::getSchedulerState() {
    return reach(&pk_proxy::scheduler_, tstSchedulerState(), [](pk_scheduler& s) {
        tstSchedulerState state;
        state.nextRenderEngineTime = s.nextRenderTime();
        state.nextScheduledImageUpdate = s.nextScheduledImageUpdateTime();
        return state;
    });
}

tString pk_proxy::scheduler_state() {
    return reach(&pk_proxy::scheduler_, tString(), [](pk_scheduler& s) { return s.state(); });
}

void pk_proxy::dab_receivedNewFile(const tBlob* blob, const tString& name) {
    reachVoid(&pk_proxy::scheduler_, [&](pk_scheduler& s) { s.newDabFile(blob, name); });
}

// The directory's path followed by the output file's name. Empty when the DAB settings cannot be
// read.
tString pk_proxy::dab_renderEngineOutputFileWithPath() {
    tDabConfig dab;
    if (!getDabConfig(&dab)) return tString();
    return dab.directory.completePath() + dab.outFile.fileName();
}

int64_t pk_proxy::dab_renderEngineIntervall_sec() {
    tDabConfig dab;
    // 60 seconds when the DAB settings cannot be read; the timeout below uses the same fallback.
    return getDabConfig(&dab) ? static_cast<int64_t>(dab.interval) : 60;
}

uint16_t pk_proxy::dab_renderEngineTimeout() {
    tDabConfig dab;
    return getDabConfig(&dab) ? dab.timeout : 60;
}

void pk_proxy::dab_Test() {
    tDabConfig dab;
    // A missing configuration and an empty test name are treated alike: journalled, and nothing
    // runs.
    if (!getDabConfig(&dab) || dab.test.empty()) {
        dfi_ovra_log("prxy: no dab test file configured");
        return;
    }
    reachVoid(&pk_proxy::scheduler_, [&](pk_scheduler& s) { s.dabTest(dab.test); });
}
