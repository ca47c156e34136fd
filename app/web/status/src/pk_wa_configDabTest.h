#pragma once
// "/dab/test.act": the configuration page's DAB+ test form.  Hands the
// configured test file to the rendering engine as if it had been received;
// needs the configuration right and returns to the configuration page.
#include "web/tWebServer.h"
#include "webstatus/dab_calls.h"

class pk_wa_configDabTest : public tWebAction {
public:
    explicit pk_wa_configDabTest(const webstatus::tDabCalls& calls)
        : tWebAction("/dab/test.act", "/config.html"), calls_(calls) {}

    bool isAllowed(mg_connection* conn) override;
    // The query carries nothing the test reads.
    void handleAction(const char* query) override;

private:
    webstatus::tDabCalls calls_;
};
