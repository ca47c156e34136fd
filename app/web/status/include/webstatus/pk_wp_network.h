#pragma once
// "/network.html": the interfaces file's stanzas of eth0, wlan0 and usb0 as
// forms (for users with the configuration right), the live interfaces and
// the radio network of the auxiliary controller.
#include "core/system_state.h"
#include "kt/tString.h"
#include "web/tWebServer.h"
#include "webstatus/network_calls.h"

class tNetworkInterface;

class pk_wp_network : public tWebPage {
public:
    pk_wp_network(tstPkGeneralMethods* methods, const webstatus::tNetworkCalls& calls)
        : tWebPage("/network.html"), methods_(methods), calls_(calls) {}

    tString page(mg_connection* conn, const char* query) override;

    // The content below the frame's head for a user who may configure
    // (right 2) and who holds every right.
    tString getPageContent(bool mayConfigure, bool allRights) const;
    tString getEthernetConfigTable(tNetworkInterface* iface) const;
    tString getUsb0ConfigTable(tNetworkInterface* iface) const;
    tString getWifiConfigTable(tNetworkInterface* iface) const;
    tString getluRadioNetwork() const;

private:
    tString liveInterfaces() const;

    tstPkGeneralMethods* methods_;  // the controller's table; outlives the page
    webstatus::tNetworkCalls calls_;
};
