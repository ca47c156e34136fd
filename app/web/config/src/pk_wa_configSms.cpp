/*
 * Handles the mobile and SMS form. The stored mobile config is loaded, applyMobileForm applies the
 * form and may refuse it, and the result is stored and saved. After a store, the mobile connection
 * is stopped and the page footer asks for a restart.
 */
#include "webconfig/pk_wa_configSms.h"

#include "core/device_events.h"
#include "core/dfi_ovra_log.h"
#include "core/tParam.h"
#include "web/mg_session.h"
#include "web/tWebQuery.h"
#include "webconfig/mobile_form.h"

bool pk_wa_configSms::isAllowed(mg_connection* conn) {
    return methods_->user_hasRight && methods_->user_hasRight(mg_session_getUserId(conn), rightConfig);
}

void pk_wa_configSms::handleAction(const char* query) {
    const tstPkGeneralMethods& m = *methods_;
    if (!query || !m.getMobileConfig || !m.setMobileConfig) return;
    tMobileConfig cfg;
    // The result of the read is not checked, so the form is applied to whatever cfg holds
    // afterwards.
    m.getMobileConfig(&cfg);
    const tWebQuery form(query);
    const tString refusal = webconfig::applyMobileForm(form, m.workDir ? m.workDir() : tString(), cfg);
    if (!refusal.empty()) {
        dfi_ovra_log("wCnf: mobile settings refused: %s", refusal.c_str());
        if (m.addDeviceEvent) m.addDeviceEvent(PK_EVENT_WEB_FOOTER_MESSAGE, {"mobile settings not stored: " + refusal});
        return;
    }
    // The PUK is only passed on, never stored in cfg. It is sent before the config is stored.
    if (form.valuePresent("cfgSmsPuk") && calls_.mobileSetPuk) calls_.mobileSetPuk(form.value("cfgSmsPuk"));
    m.setMobileConfig(&cfg);
    if (m.saveConfig) m.saveConfig("mobile cfg");
    // Stopping the connection makes the new settings take effect only on the next start.
    if (m.addDeviceEvent) {
        m.addDeviceEvent(PK_EVENT_STOP_MOBILE, {"configuration changed"});
        m.addDeviceEvent(PK_EVENT_WEB_FOOTER_MESSAGE, {"mobile control config saved, restart mobile connection"});
    }
}
