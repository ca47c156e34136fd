#pragma once
// The six forms of the schedule page: the current schedule, one entry
// rewritten, a schedule renamed, an entry added, a schedule or an entry
// removed.  Each needs the schedule right and returns to the page; numbers
// are the 1-based ones the page prints, and numbers that name nothing,
// missing keys and refused values change nothing (a log line says why).
#include "core/system_state.h"
#include "web/tWebServer.h"
#include "webstatus/schedule_calls.h"

// The base of the family: the right, the return page and what the actions
// reach the scheduler and the configuration through.
class pk_wa_scheduleAction : public tWebAction {
public:
    bool isAllowed(mg_connection* conn) override;

protected:
    pk_wa_scheduleAction(const char* path, tstPkGeneralMethods* methods, const webstatus::tScheduleCalls& calls)
        : tWebAction(path, "/schedule.html"), methods_(methods), calls_(calls) {}

    tstPkGeneralMethods* methods_;  // the controller's table; outlives this action
    webstatus::tScheduleCalls calls_;
};

// "currentSchedule": a schedule's file name; stored and saved only when
// that schedule exists.
class pk_wa_scheduleSetCurrentSchedule : public pk_wa_scheduleAction {
public:
    pk_wa_scheduleSetCurrentSchedule(tstPkGeneralMethods* methods, const webstatus::tScheduleCalls& calls)
        : pk_wa_scheduleAction("/sched/currentSchedule.act", methods, calls) {}
    void handleAction(const char* query) override;
};

// "idSched", "idEntry" and the entry form; a rewritten entry raises the
// schedules-changed event.
class pk_wa_scheduleChange : public pk_wa_scheduleAction {
public:
    pk_wa_scheduleChange(tstPkGeneralMethods* methods, const webstatus::tScheduleCalls& calls)
        : pk_wa_scheduleAction("/sched/change.act", methods, calls) {}
    void handleAction(const char* query) override;
};

// "id" and "name", a plain name with or without ".txt".
class pk_wa_scheduleChangeName : public pk_wa_scheduleAction {
public:
    pk_wa_scheduleChangeName(tstPkGeneralMethods* methods, const webstatus::tScheduleCalls& calls)
        : pk_wa_scheduleAction("/sched/changeName.act", methods, calls) {}
    void handleAction(const char* query) override;
};

// "idSched": a new entry at 04:00 today on the default logical display.
class pk_wa_scheduleAddNewEntry : public pk_wa_scheduleAction {
public:
    pk_wa_scheduleAddNewEntry(tstPkGeneralMethods* methods, const webstatus::tScheduleCalls& calls)
        : pk_wa_scheduleAction("/sched/addEntryNew.act", methods, calls) {}
    void handleAction(const char* query) override;
};

// "idSched".
class pk_wa_scheduleRemove : public pk_wa_scheduleAction {
public:
    pk_wa_scheduleRemove(tstPkGeneralMethods* methods, const webstatus::tScheduleCalls& calls)
        : pk_wa_scheduleAction("/sched/remove.act", methods, calls) {}
    void handleAction(const char* query) override;
};

// "idSched" and "idEntry".
class pk_wa_scheduleRemoveEntry : public pk_wa_scheduleAction {
public:
    pk_wa_scheduleRemoveEntry(tstPkGeneralMethods* methods, const webstatus::tScheduleCalls& calls)
        : pk_wa_scheduleAction("/sched/entryRemove.act", methods, calls) {}
    void handleAction(const char* query) override;
};
