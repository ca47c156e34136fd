#include "webconfig/web_config.h"

#include "web/tWebServer.h"

namespace webconfig {

void registerPages(tWebServer& server, pk_proxy* owner, tstPkGeneralMethods* methods) {
    (void)server;
    (void)owner;
    (void)methods;
}

} // namespace webconfig
