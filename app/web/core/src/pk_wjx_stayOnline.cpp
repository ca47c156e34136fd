/*
 * Posts a stay-online device event on each call and answers o.k. or n.auth by the session's
 * authorization, with the login paths exempt.
 */
#include "webcore/pk_wjx_stayOnline.h"

#include "web/mg_session.h"

tString pk_wjx_stayOnline::handleAjax(const char*, mg_connection* conn) {
    methods_->addDeviceEvent(PK_EVENT_STAY_ONLINE, tStringList{"1"});
    static const char* const kExempt[] = {"/login.html", "/sessionauthorize"};
    return tString("result : \"") + (mg_session_is_authorized(conn, kExempt, 2) ? "o.k." : "n.auth") + "\"";
}
