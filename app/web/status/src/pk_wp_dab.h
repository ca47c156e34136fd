#pragma once
// "/dab.html": the DAB+ receiver's state, signal metrics, configured service
// and the services of the last band scan.  The page brings an empty metrics
// table; its script polls "/ajaxDAB" every 10 s for the live values and
// carries the user's scan request and service choice there.
#include "core/pk_generic.h"
#include "core/system_state.h"
#include "web/tWebServer.h"
#include "webstatus/dab_calls.h"

class pk_wp_dab : public tWebPage, public pk_generic {
public:
    // methods: the controller's table, which outlives the server.
    pk_wp_dab(tstPkGeneralMethods* methods, pk_proxy* proxy, const webstatus::tDabCalls& calls);

    tString page(mg_connection* conn, const char* query) override;
    // The content between the frame's head and tail.
    tString getPageContent() const;
    // One table row per service the receiver knows now.
    tString serviceList() const;

private:
    tstPkGeneralMethods* methods_;  // the controller's table; outlives this object
    webstatus::tDabCalls calls_;
};
