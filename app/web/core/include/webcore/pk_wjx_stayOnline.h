#pragma once
// "/stayOnline": pages that must keep the sign awake while they are open
// poll it.
#include "core/system_state.h"
#include "web/tWebServer.h"

class pk_wjx_stayOnline : public tWebAjax {
public:
    // methods: the controller's table, which outlives the server.
    explicit pk_wjx_stayOnline(tstPkGeneralMethods* methods) : tWebAjax("/stayOnline", true), methods_(methods) {}
    tString handleAjax(const char* query, mg_connection* conn) override;

private:
    tstPkGeneralMethods* methods_;
};
