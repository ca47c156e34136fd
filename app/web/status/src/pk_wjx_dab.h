#pragma once
// "/ajaxDAB": the DAB page's poll.  Each request may carry a band scan
// request and a service choice (both need the configuration right); each
// answer holds the receiver's metrics, state, configured service and, on
// request, the service list.
#include "core/pk_generic.h"
#include "core/system_state.h"
#include "web/tWebServer.h"
#include "webstatus/dab_calls.h"

class tWebQuery;

class pk_wjx_dab : public tWebAjax, public pk_generic {
public:
    pk_wjx_dab(pk_proxy* proxy, tstPkGeneralMethods* methods, const webstatus::tDabCalls& calls);

    tString handleAjax(const char* query, mg_connection* conn) override;
    // mayChange: the user holds the configuration right.
    tString answer(const char* query, bool mayChange);

private:
    // Scan and selection as the query asks; refused without the right.
    void change(const tWebQuery& q, bool allowed, const tDabServiceList& list);

    tstPkGeneralMethods* methods_;  // the controller's table; outlives this object
    webstatus::tDabCalls calls_;
};
