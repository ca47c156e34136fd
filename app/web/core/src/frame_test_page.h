#pragma once
// "/frametest.html": a page holding nothing but the frame, for the browser
// tests of the frame's scripts.  Registered only when ovra runs for them.
#include "core/system_state.h"
#include "web/tWebServer.h"

class pk_wp_frameTest : public tWebPage {
public:
    // methods: the controller's table, which outlives the server.
    explicit pk_wp_frameTest(tstPkGeneralMethods* methods) : tWebPage("/frametest.html"), methods_(methods) {}
    tString page(mg_connection* conn, const char* query) override;

private:
    tstPkGeneralMethods* methods_;
};
