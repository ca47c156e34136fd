#pragma once
// The base of the configuration page's form actions that need the
// configuration right: the right check, the footer message and the save.
// Sections use it for their actions; the handler gets the query of a GET
// form and the browser is sent to the action's target afterwards.
#include "core/system_state.h"
#include "web/tWebQuery.h"
#include "web/tWebServer.h"

class tConfigRightAction : public tWebAction {
public:
    bool isAllowed(mg_connection* conn) override;
    bool allowedFor(int user) const;

protected:
    // methods outlives the action (the controller's table).
    tConfigRightAction(const char* path, const char* target, tstPkGeneralMethods* methods)
        : tWebAction(path, target), methods_(methods) {}
    void footer(const tString& text) const;
    void save(const char* reason) const;

    tstPkGeneralMethods* methods_;  // the controller's table; outlives the action
};

namespace webconfig {

// The images of a section's per-display drop-downs (fields prefix + 0, 1,
// ...): a submitted name replaces its entry when it is empty or one of the
// available images; a missing field (a disabled drop-down) keeps it.
// False when a submitted name was refused.
bool takeImages(const tWebQuery& query, const char* prefix, unsigned frames, tStringList (*available)(bool),
                tStringList* images);

// The time of day an hour-and-minute selector (fields "cfgHour" and
// "cfgMinute" + suffix) submits.  The selector shows minutes in steps of
// five, so a submitted time equal to what it showed for stored keeps
// stored (07:03 stays 07:03); a missing hour or minute field keeps it too.
uint32_t submittedDayTime(const tWebQuery& query, const tString& suffix, uint32_t stored);

} // namespace webconfig
