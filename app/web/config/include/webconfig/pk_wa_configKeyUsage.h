#pragma once
// The key usage section's form action "/config/ttsKeyUsage.act".  A field
// the form does not send keeps its setting: the event drop-downs are shown
// disabled (a browser never sends them), the threshold exists only with a
// gesture sensor and the mode for visually handicapped users only when it
// is switched on.  Values the store does not know leave it unchanged.
#include "core/system_state.h"
#include "web/tWebServer.h"
#include "webconfig/config_page_calls.h"

class pk_wa_configKeyUsage : public tWebAction {
public:
    static constexpr const char* kPath = "/config/ttsKeyUsage.act";

    // methods outlives the action.
    pk_wa_configKeyUsage(tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : tWebAction(kPath, "/config.html#idAncKeyUsage"), methods_(methods), calls_(calls) {}
    bool isAllowed(mg_connection* conn) override;
    void handleAction(const char* query) override;

private:
    tstPkGeneralMethods* methods_;  // the controller's table
    webconfig::tConfigPageCalls calls_;
};
