#include "webstatus/web_status.h"

#include "web/tWebServer.h"

namespace webstatus {

void registerPages(tWebServer& server, pk_proxy* owner, tstPkGeneralMethods* methods) {
    (void)server;
    (void)owner;
    (void)methods;
}

} // namespace webstatus
