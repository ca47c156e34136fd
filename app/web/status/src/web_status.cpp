#include "webstatus/web_status.h"

#include "web/tWebServer.h"
#include "webstatus/pk_wa_imageVhcm.h"
#include "webstatus/pk_wp_images.h"
#include "webstatus/pk_wp_index.h"

namespace webstatus {

void registerPages(tWebServer& server, pk_proxy* owner, tstPkGeneralMethods* methods) {
    // overview and images pages, VHCM assignment actions
    server.addPage(new pk_wp_index(owner, methods));
    server.addPage(new pk_wp_images(owner, methods));
    server.addAction(new pk_wa_imageAssignVhcmImg(methods));
    server.addAction(new pk_wa_imageRemoveVhcmAssignement(methods));
}

} // namespace webstatus
