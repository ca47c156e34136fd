#pragma once
// "/update.html": one form that uploads a file to the sign (a firmware
// package, a cfg.xml or any file the sign acts on), sent in the background
// with a progress bar where the browser can.
#include "core/system_state.h"
#include "web/tWebServer.h"

class pk_wp_update : public tWebPage {
public:
    // methods: the controller's table, which outlives the server.
    explicit pk_wp_update(tstPkGeneralMethods* methods) : tWebPage("/update.html"), methods_(methods) {}

    bool isAllowed(mg_connection* conn) override;
    tString page(mg_connection* conn, const char* query) override;
    static tString getPageContent();

private:
    tstPkGeneralMethods* methods_;
};
