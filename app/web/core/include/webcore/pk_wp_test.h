#pragma once
// "/test.html": the developer's and test technician's bench.  Its controls
// act at once, through the JSON commands of "/ajaxLuVorn" or through
// "/ajaxTest"; the script "test.js" keeps the heating form in step with
// the sign.  Only users with the test right see it.
#include "core/pk_generic.h"
#include "core/system_state.h"
#include "web/tWebServer.h"
#include "webcore/web_test_calls.h"

class pk_wp_test : public tWebPage, public pk_generic {
public:
    // methods: the controller's table, which outlives the server.
    pk_wp_test(pk_proxy* owner, tstPkGeneralMethods* methods, const tWebTestCalls& calls);

    bool isAllowed(mg_connection* conn) override;
    tString page(mg_connection* conn, const char* query) override;
    // The content between the frame's head and tail.
    tString getPageContent() const;

private:
    tString controls() const;

    tstPkGeneralMethods* methods_;  // the controller's table; outlives this object
    tWebTestCalls calls_;
};
