#pragma once
// "/event/configEvents.act": stores which event types and levels are
// journaled, from the events page's check boxes, and saves.
#include "core/pk_generic.h"
#include "core/system_state.h"
#include "web/tWebServer.h"

class pk_wa_events_configEvents : public tWebAction, public pk_generic {
public:
    using tSetSelected = void (*)(uint16_t type, uint8_t level, bool selected);

    // methods: the controller's table, which outlives the server.
    pk_wa_events_configEvents(pk_proxy* proxy, tstPkGeneralMethods* methods, tSetSelected setSelected)
        : tWebAction("/event/configEvents.act", "/events.html"),
          pk_generic(proxy),
          methods_(methods),
          setSelected_(setSelected) {}

    bool isAllowed(mg_connection* conn) override;
    void handleAction(const char* query) override;

private:
    tstPkGeneralMethods* methods_;
    tSetSelected setSelected_;
};
