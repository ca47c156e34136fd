#pragma once
// The start page "/index.html": a dashboard of the sign's state.  Values
// that change while the page is open are empty cells with fixed ids that
// the page scripts fill; only the counters come pre-filled.
#include "core/pk_generic.h"
#include "core/system_state.h"
#include "kt/tString.h"
#include "web/tWebServer.h"

class pk_wp_index : public tWebPage, public pk_generic {
public:
    pk_wp_index(pk_proxy* owner, tstPkGeneralMethods* methods);

    bool isAllowed(mg_connection*) override { return true; }
    tString page(mg_connection*, const char*) override { return tString(); }
    bool pageContentList(mg_connection* conn, tStringList& list) override;

    // The content chunks: three columns, the frame buffer links, the
    // closing of the layout and, for a user with every right, the console.
    void getPageContent(mg_connection* conn, tStringList& list);
    // The row of the customer device interface; empty while it is off.
    tString pcdiInfo();

private:
    tstPkGeneralMethods* methods_;  // the controller's table; outlives this page
};
