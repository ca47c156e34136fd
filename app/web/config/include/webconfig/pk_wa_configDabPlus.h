#pragma once
// The DAB+ section's form action "/config/dabPlus.act": takes the form by
// the rules of dab_form.h, stores it and saves the configuration; a refused
// form changes nothing and says why in the footer.
#include "core/system_state.h"
#include "web/tWebServer.h"

class pk_wa_configDabPlus : public tWebAction {
public:
    static constexpr const char* kPath = "/config/dabPlus.act";

    // methods outlives the action.
    explicit pk_wa_configDabPlus(tstPkGeneralMethods* methods)
        : tWebAction(kPath, "/config.html#idAncDabPlus"), methods_(methods) {}
    bool isAllowed(mg_connection* conn) override;
    void handleAction(const char* query) override;

private:
    tstPkGeneralMethods* methods_;  // the controller's table
};
