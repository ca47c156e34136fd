#pragma once
// The central schedules the server sends: the store under the lock "_cc",
// kept in "centralSchedules.xml" of the work directory, which entry is due
// on which logical display or frame (priority, instant messages over
// realtime pictures, loops), the check the scheduler thread runs each
// second and the take-over of a received set.
#include <cstdint>
#include <functional>

#include "core/system_state.h"
#include "kt/tCriticalSection.h"
#include "protocol/pk_messageSchedules.h"

class tCentralSchedules {
public:
    static constexpr unsigned kStoreVersion = 4;
    using currentImage_fn = std::function<tString(uint16_t id)>;
    using logicalDisplayCount_fn = std::function<uint16_t()>;

    // Loads the file of the work directory.
    tCentralSchedules(const tString& workDir, tstPkGeneralMethods* methods, currentImage_fn currentImage,
                      logicalDisplayCount_fn logicalDisplayCount);
    // Saves the store.
    ~tCentralSchedules();
    tCentralSchedules(const tCentralSchedules&) = delete;
    tCentralSchedules& operator=(const tCentralSchedules&) = delete;

    bool saveCentralSchedules_ts();
    void listScheduleContent();
    // Takes over a received set (null: nothing); what it drops from a
    // display gives way to the next active schedule or the dropped one's
    // last picture.
    void setCentralSchedules_ts(const pk_messageSetSchedulesReq* request);
    tString checksum_centralSchedules_ts(unsigned version);
    // Some entry is still to be shown, or some schedule loops.
    bool centralSchedulesPresent_ts();
    // Shows what is due on each frame; the next time an entry begins,
    // INT64_MAX when none.
    int64_t checkCentralSchedule_ts();
    bool instantMessageActiveForFrame(uint16_t id);
    bool fileIsUsedByASchedule(const tString& file);
    // The store as it is now, for the schedule page.
    pk_messageSetSchedulesReq copy_ts();

private:
    void loadCentralSchedules();
    // The following run under lock_.
    pk_messageSchedule* activeScheduleFor(uint16_t id, int64_t now);
    static pk_messageScheduleEntry* currentEntry(pk_messageSchedule& schedule, int64_t now);
    static int64_t nextEntryStart(const pk_messageSchedule& schedule, int64_t now);
    tString imageNameFor(uint64_t imageId);
    bool showImage(uint64_t imageId, uint16_t id, bool queueWhenBusy);

    tString path_;
    tstPkGeneralMethods* methods_;
    currentImage_fn currentImage_;
    logicalDisplayCount_fn logicalDisplayCount_;
    tCriticalSection lock_{"_cc"};
    pk_messageSetSchedulesReq store_{kStoreVersion};  // guarded by lock_
};
