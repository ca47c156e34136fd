#pragma once
// The OpenVPN section's form actions: "/addOVPN.act" appends a tunnel,
// "/remOVPN.act" removes the one at position cfgOvpnIdx (later ones move
// up) and "/submitOVPN.act" overwrites it.  Each saves the configuration.
// A submitted certificate, key or ovpn file is a plain name of an existing
// file in the work directory (or empty); a form that names anything else,
// or a number that does not fit, changes nothing and says why in the footer.
#include "core/cfg_structs.h"
#include "core/system_state.h"
#include "web/tWebServer.h"
#include "webconfig/config_page_calls.h"

class tWebQuery;

class pk_wa_configOpenVpnBase : public tWebAction {
public:
    bool isAllowed(mg_connection* conn) override;

protected:
    // methods outlives the action.
    pk_wa_configOpenVpnBase(const char* path, tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : tWebAction(path, "/config.html#idAncOpenVpn"), methods_(methods), calls_(calls) {}
    void save(const char* reason) const;

    tstPkGeneralMethods* methods_;  // the controller's table
    webconfig::tConfigPageCalls calls_;
};

class pk_wa_configOpenVpnAdd : public pk_wa_configOpenVpnBase {
public:
    pk_wa_configOpenVpnAdd(tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : pk_wa_configOpenVpnBase("/addOVPN.act", methods, calls) {}
    void handleAction(const char* query) override;
};

class pk_wa_configOpenVpnRemove : public pk_wa_configOpenVpnBase {
public:
    pk_wa_configOpenVpnRemove(tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : pk_wa_configOpenVpnBase("/remOVPN.act", methods, calls) {}
    void handleAction(const char* query) override;
};

class pk_wa_configOpenVpnSubmit : public pk_wa_configOpenVpnBase {
public:
    pk_wa_configOpenVpnSubmit(tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : pk_wa_configOpenVpnBase("/submitOVPN.act", methods, calls) {}
    void handleAction(const char* query) override;

    // The tunnel settings the form names; the reason of a refusal, empty
    // when they are taken.
    static tString settingsOf(const tWebQuery& form, const tString& workDir, tOpenVpn& tunnel);
};
