#pragma once
// "/schedule.html": upload of schedules and images, the choice of the
// current local schedule, one edit form per entry of every local schedule
// with the forms that add and remove entries and schedules and rename
// schedules, and the central schedules the server sent.  The page only
// shows; the forms go to the schedule actions.  Names and images come from
// files and the server and are escaped where they land.
#include "core/system_state.h"
#include "web/tWebServer.h"
#include "webstatus/schedule_calls.h"

class tFrameList;

class pk_wp_schedule : public tWebPage {
public:
    pk_wp_schedule(tstPkGeneralMethods* methods, const webstatus::tScheduleCalls& calls)
        : tWebPage("/schedule.html"), methods_(methods), calls_(calls) {}

    bool isAllowed(mg_connection* conn) override;
    // Frame, content and tail as separate pieces; false without the
    // schedule right.
    bool pageContentList(mg_connection* conn, tStringList& list) override;

    // The local part (only with a scheduler), then the central table.
    void getPageContent(tStringList& list) const;
    // The image selection of an entry: an empty choice, then the supported
    // images of the work directory; entry may be null (no options).
    tString getImageDropDown(const webstatus::tScheduleEntryRecord* entry) const;
    void listCentralSchedules_lockSchdCent(tStringList& list) const;

private:
    void localSchedules(const std::vector<webstatus::tScheduleRecord>& schedules, tStringList& list) const;
    tString entryForm(unsigned schedule, unsigned entry, const webstatus::tScheduleEntryRecord& e,
                      const tFrameList& frames) const;
    tString imageCell(const webstatus::tScheduleEntryRecord& e) const;

    tstPkGeneralMethods* methods_;  // the controller's table; outlives the page
    webstatus::tScheduleCalls calls_;
};
