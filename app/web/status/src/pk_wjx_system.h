#pragma once
// "/ajaxSystem": the live figures the system page polls every two seconds:
// the threads (users holding every right), CPU load, free and application
// RAM, power and the motion values, as members of an object literal.
#include "core/pk_generic.h"
#include "core/system_state.h"
#include "web/tWebServer.h"

class pk_wjx_system : public tWebAjax, public pk_generic {
public:
    // methods: the controller's table, which outlives the server.
    pk_wjx_system(pk_proxy* proxy, tstPkGeneralMethods* methods)
        : tWebAjax("/ajaxSystem", true), pk_generic(proxy), methods_(methods) {}
    tString handleAjax(const char* query, mg_connection* conn) override;

    // The members for a user with or without every right.
    tString answer(bool everyRight) const;

private:
    tstPkGeneralMethods* methods_;
};
