/*
 * Handles the DAB+ settings form. The form's fields are applied to the stored DAB config through
 * applyDabForm, and the result is stored and saved only when no refusal text comes back. A refusal
 * is logged and shown in the page footer instead.
 */
#include "webconfig/pk_wa_configDabPlus.h"

#include "core/device_events.h"
#include "core/dfi_ovra_log.h"
#include "core/tParam.h"
#include "web/mg_session.h"
#include "web/tWebQuery.h"
#include "webconfig/dab_form.h"

// Denies access when the rights callback is missing.
bool pk_wa_configDabPlus::isAllowed(mg_connection* conn) {
    return methods_->user_hasRight && methods_->user_hasRight(mg_session_getUserId(conn), rightConfig);
}

void pk_wa_configDabPlus::handleAction(const char* query) {
    const tstPkGeneralMethods& m = *methods_;
    tDabConfig dab;
    // Returns without a message when the query is null, a callback is missing, or the stored
    // config cannot be read.
    if (!query || !m.getDabConfig || !m.setDabConfig || !m.getDabConfig(&dab)) return;
    const tString workDir = m.workDir ? m.workDir() : tString();
    // applyDabForm edits dab in place. A non-empty result means the form was refused.
    const tString refusal = webconfig::applyDabForm(tWebQuery(query), workDir, dab);
    if (!refusal.empty()) {
        dfi_ovra_log("wCnf: dab settings refused: %s", refusal.c_str());
        if (m.addDeviceEvent) m.addDeviceEvent(PK_EVENT_WEB_FOOTER_MESSAGE, {"dab settings not stored: " + refusal});
        return;
    }
    m.setDabConfig(&dab);
    if (m.saveConfig) m.saveConfig("dab cfg");
}
