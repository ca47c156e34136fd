#include "pk_wa_events_configEvents.h"

#include "webstatus/status_calls.h"
#include "web/tWebQuery.h"

bool pk_wa_events_configEvents::isAllowed(mg_connection* conn) {
    return webstatus::userHasRight(methods_, conn, 32);
}

// Every box of the form is set from the query: the browser sends only the
// ticked ones, so a missing name clears its flag.
void pk_wa_events_configEvents::handleAction(const char* query) {
    const tWebQuery q(query ? query : "");
    if (setSelected_) {
        for (uint16_t type = 1; type <= 6; ++type)
            for (uint8_t level = 0; level < 3; ++level) {
                const tString box = "evntCfgT" + tString::fromUInt(type) + "C" + tString::fromUInt(level);
                setSelected_(type, level, q.checkboxChecked(box.c_str()));
            }
    }
    if (methods_ && methods_->saveConfig) methods_->saveConfig("events cfg");
}
