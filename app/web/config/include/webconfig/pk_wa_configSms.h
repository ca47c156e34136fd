#pragma once
// The mobile communication form's action "/config/sms.act": takes the form
// by the rules of mobile_form.h, hands a PUK to the modem control, saves,
// and stops the mobile connection so that it comes up with the new
// settings.  The PUK is withdrawn only when the form showed its field and
// it came back empty: without the field the modem control keeps its PUK.
#include "core/system_state.h"
#include "web/tWebServer.h"
#include "webconfig/config_page_calls.h"

class pk_wa_configSms : public tWebAction {
public:
    static constexpr const char* kPath = "/config/sms.act";

    // methods outlives the action.
    pk_wa_configSms(tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : tWebAction(kPath, "/config.html#idAncMobile"), methods_(methods), calls_(calls) {}
    bool isAllowed(mg_connection* conn) override;
    void handleAction(const char* query) override;

private:
    tstPkGeneralMethods* methods_;  // the controller's table
    webconfig::tConfigPageCalls calls_;
};
