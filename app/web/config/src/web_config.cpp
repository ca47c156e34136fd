#include "webconfig/web_config.h"

#include "web/tWebServer.h"
#include "webconfig/pk_wa_configDevice.h"
#include "webconfig/pk_wa_configUsers.h"
#include "webconfig/pk_wp_config.h"
#include "webconfig/pk_wp_configPassword.h"
#include "webconfig/pk_wjx_frames.h"

namespace webconfig {

void registerPages(tWebServer& server, pk_proxy* owner, tstPkGeneralMethods* methods,
                   const tConfigPageCalls& calls) {
    // the configuration page
    server.addPage(new pk_wp_config(owner, methods, calls));
    // users and passwords
    server.addPage(new pk_wp_configPassword(methods));
    server.addAction(new pk_wa_configUserChangePassword(owner, methods));
    server.addAction(new pk_wa_configUserAdd(owner, methods, calls));
    server.addAction(new pk_wa_configUserRemove(owner, methods, calls));
    server.addAction(new pk_wa_configUserChange(owner, methods, calls));
    // device sections
    server.addAction(new pk_wa_configChangeKelos(owner, methods, calls));
    server.addAction(new pk_wa_configDisplay(owner, methods, calls));
    server.addAjax(new pk_wjx_frames(owner, methods, calls));
    server.addAction(new pk_wa_configEpdc(owner, methods, calls));
    server.addAction(new pk_wa_configLuRadio(owner, methods, calls));
    server.addAction(new pk_wa_configImageConversion(owner, methods, calls));
    server.addAction(new pk_wa_configPcdi(owner, methods, calls));
}

} // namespace webconfig
