#pragma once
// "/wait.html" and "/ajaxStartup": after a commissioning commit the
// controller writes the board record in the background; the bare wait page
// polls until that is done, then forwards to the overview, or shows why
// the commit or the write failed and stays.
#include <functional>

#include "web/tWebServer.h"

class pk_wp_startupInfo : public tWebPage {
public:
    pk_wp_startupInfo() : tWebPage("/wait.html") {}
    bool isAllowed(mg_connection* conn) override;
    tString page(mg_connection* conn, const char* query) override;
};

class pk_wjx_startUp : public tWebAjax {
public:
    // saving: true while the board record is being written.  failure: what
    // went wrong with the latest commit, empty when nothing did.
    pk_wjx_startUp(bool (*saving)(), std::function<tString()> failure)
        : tWebAjax("/ajaxStartup", true), saving_(saving), failure_(std::move(failure)) {}
    tString handleAjax(const char* query, mg_connection* conn) override;

private:
    bool (*saving_)();
    std::function<tString()> failure_;
};
