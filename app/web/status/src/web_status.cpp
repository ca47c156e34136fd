#include "webstatus/web_status.h"

#include "web/tWebServer.h"
#include "webstatus/pk_wa_network.h"
#include "webstatus/pk_wp_network.h"

namespace webstatus {

void registerPages(tWebServer& server, pk_proxy* owner, tstPkGeneralMethods* methods, const tNetworkCalls& network) {
    (void)owner;
    // network page and its actions
    server.addPage(new pk_wp_network(methods, network));
    server.addAction(new pk_wa_configNetworkIfaceEthernet0(methods, network));
    server.addAction(new pk_wa_configNetworkIfaceUsb0(methods, network));
    server.addAction(new pk_wa_configNetworkIfaceWlan0(methods, network));
    server.addAction(new pk_wa_configNetworkRestart(methods, network));
}

} // namespace webstatus
