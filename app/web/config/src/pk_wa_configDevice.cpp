#include "webconfig/pk_wa_configDevice.h"

#include "core/device_events.h"
#include "web/mg_session.h"
#include "web/tWebQuery.h"

// Shared base for the device configuration pages. Each instance is bound to one path, target page
// and required right, and handles form submissions.
pk_wa_configDeviceBase::pk_wa_configDeviceBase(const char* path, const char* target, teUserRight right,
                                               pk_proxy* owner, tstPkGeneralMethods* methods,
                                               const webconfig::tConfigPageCalls& calls)
    : tWebAction(path, target, GET_FORM), pk_generic(owner), methods_(methods), calls_(calls), right_(right) {}

bool pk_wa_configDeviceBase::isAllowed(mg_connection* conn) { return allowedFor(mg_session_getUserId(conn)); }

// A missing rights callback denies every user.
bool pk_wa_configDeviceBase::allowedFor(int user) const {
    return methods_->user_hasRight && methods_->user_hasRight(user, right_);
}

// Subclasses implement handle. They are only called with a non-empty, parsed query.
void pk_wa_configDeviceBase::handleAction(const char* query) {
    // An empty form would otherwise store every field's default.
    if (!query || !*query) return;
    handle(tWebQuery(query));
}

void pk_wa_configDeviceBase::save(const char* reason) const {
    if (methods_->saveConfig) methods_->saveConfig(reason);
}

void pk_wa_configDeviceBase::footer(const tString& text) const {
    if (methods_->addDeviceEvent) methods_->addDeviceEvent(PK_EVENT_WEB_FOOTER_MESSAGE, {text});
}
