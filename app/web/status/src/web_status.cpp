#include "webstatus/web_status.h"

#include "web/tWebServer.h"

// DAB receiver page and its poll.
#include "pk_wjx_dab.h"
#include "pk_wp_dab.h"

namespace webstatus {

void registerPages(tWebServer& server, pk_proxy* owner, tstPkGeneralMethods* methods, const tDabCalls& dab) {
    // DAB receiver page and its poll.
    server.addPage(new pk_wp_dab(methods, owner, dab));
    server.addAjax(new pk_wjx_dab(owner, methods, dab));
}

} // namespace webstatus
