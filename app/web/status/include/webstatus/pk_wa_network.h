#pragma once
// The network page's form actions: the stanzas of eth0, usb0 and wlan0 in
// the interfaces file, the access point's settings, and the networking
// restart.  Every action checks each value it writes before it writes
// anything (the files' lines run as root at the next network start); a
// refused value leaves both files as they were and says why in the footer.
#include "core/pk_user.h"
#include "core/system_state.h"
#include "web/tWebServer.h"
#include "webstatus/network_calls.h"

class tWebQuery;

class tNetworkAction : public tWebAction {
public:
    bool isAllowed(mg_connection* conn) override;

protected:
    tNetworkAction(const char* path, teUserRight right, tstPkGeneralMethods* methods,
                   const webstatus::tNetworkCalls& calls)
        : tWebAction(path, "/network.html"), right_(right), methods_(methods), calls_(calls) {}
    void footer(const tString& text) const;
    // The four address fields, each a dotted quad or empty; false (with a
    // footer message) when one is not.
    bool addressesValid(const tWebQuery& query) const;

    teUserRight right_;
    tstPkGeneralMethods* methods_;  // the controller's table; outlives the action
    webstatus::tNetworkCalls calls_;
};

class pk_wa_configNetworkIfaceEthernet0 : public tNetworkAction {
public:
    pk_wa_configNetworkIfaceEthernet0(tstPkGeneralMethods* methods, const webstatus::tNetworkCalls& calls)
        : tNetworkAction("/config/cfgNetworkIfaceEth0.act", rightConfig, methods, calls) {}
    void handleAction(const char* query) override;
};

class pk_wa_configNetworkIfaceUsb0 : public tNetworkAction {
public:
    pk_wa_configNetworkIfaceUsb0(tstPkGeneralMethods* methods, const webstatus::tNetworkCalls& calls)
        : tNetworkAction("/config/cfgNetworkIfaceUsb0.act", rightAll, methods, calls) {}
    void handleAction(const char* query) override;
};

class pk_wa_configNetworkIfaceWlan0 : public tNetworkAction {
public:
    pk_wa_configNetworkIfaceWlan0(tstPkGeneralMethods* methods, const webstatus::tNetworkCalls& calls)
        : tNetworkAction("/config/cfgNetworkIfaceWlan0.act", rightConfig, methods, calls) {}
    void handleAction(const char* query) override;
};

class pk_wa_configNetworkRestart : public tNetworkAction {
public:
    pk_wa_configNetworkRestart(tstPkGeneralMethods* methods, const webstatus::tNetworkCalls& calls)
        : tNetworkAction("/config/cfgNetworkRestart.act", rightConfig, methods, calls) {}
    void handleAction(const char* query) override;
};
