#pragma once
// "/events.html": the journal selection (which types and levels are
// journaled) as a form, and the journal itself, sortable by its header's
// links, with unfoldable sub-events and the reference image.
#include <atomic>

#include "core/system_state.h"
#include "webstatus/status_calls.h"
#include "web/tWebServer.h"

class pk_messageEventsRsp;

class pk_wp_events : public tWebPage {
public:
    using tJournal = bool (*)(pk_messageEventsRsp* out);
    using tSelected = bool (*)(uint16_t type, uint8_t level);

    // methods: the controller's table, which outlives the server.
    pk_wp_events(tstPkGeneralMethods* methods, tJournal journal, tSelected selected, const tString& workDir);

    bool isAllowed(mg_connection* conn) override;
    tString page(mg_connection* conn, const char* query) override;

    // Takes a valid "sort" value of the query; anything else keeps the choice.
    void checkSorting(const char* query);
    int sortSelection() const { return sorting_.load(); }
    // The journal's criterion for the sort choice; -1 keeps its own order.
    static int criterion(int selection);
    tString getPageContent() const;
    static tString eventTableHeader();

private:
    tstPkGeneralMethods* methods_;  // the controller's table; outlives this page
    tJournal journal_;
    tSelected selected_;
    tString workDir_;
    // Shared by every user: the last valid choice stays until another.
    std::atomic<int> sorting_{0};
};
