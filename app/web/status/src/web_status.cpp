#include "webstatus/web_status.h"

#include "web/tWebServer.h"
#include "webstatus/pk_wa_imageVhcm.h"
#include "webstatus/pk_wp_images.h"
#include "webstatus/pk_wp_index.h"

// System, events, info, log and update pages.
#include "pk_wa_events_configEvents.h"
#include "pk_wjx_system.h"
#include "pk_wp_events.h"
#include "pk_wp_info.h"
#include "pk_wp_log.h"
#include "pk_wp_system.h"
#include "pk_wp_update.h"

// DAB receiver page and its poll.
#include "pk_wjx_dab.h"
#include "pk_wp_dab.h"
// Network page and its actions.
#include "webstatus/pk_wa_network.h"
#include "webstatus/pk_wp_network.h"
// Schedule page and its actions; the DAB rendering test.
#include "pk_wa_configDabTest.h"
#include "pk_wa_schedule.h"
#include "pk_wp_schedule.h"

namespace webstatus {

void registerPages(tWebServer& server, pk_proxy* owner, tstPkGeneralMethods* methods, const tStatusCalls& calls,
                   const tDabCalls& dab) {
    // System, events, info, log and update pages.
    server.addPage(new pk_wp_system(owner, methods, calls));
    server.addAjax(new pk_wjx_system(owner, methods));
    const tString workDir = methods->workDir ? methods->workDir() : tString();
    server.addPage(new pk_wp_events(methods, methods->getEventList, calls.eventLogSelected, workDir));
    server.addAction(new pk_wa_events_configEvents(owner, methods, calls.setEventLogSelected));
    server.addPage(new pk_wp_info(methods, methods->getDeviceSerial));
    server.addPage(new pk_wp_log(owner, methods, calls.tmpDir));
    server.addPage(new pk_wp_update(methods));

    // overview and images pages, VHCM assignment actions
    server.addPage(new pk_wp_index(owner, methods));
    server.addPage(new pk_wp_images(owner, methods));
    server.addAction(new pk_wa_imageAssignVhcmImg(methods));
    server.addAction(new pk_wa_imageRemoveVhcmAssignement(methods));

    // DAB receiver page and its poll.
    server.addPage(new pk_wp_dab(methods, owner, dab));
    server.addAjax(new pk_wjx_dab(owner, methods, dab));

    // Network page and its actions.
    server.addPage(new pk_wp_network(methods, calls.network));
    server.addAction(new pk_wa_configNetworkIfaceEthernet0(methods, calls.network));
    server.addAction(new pk_wa_configNetworkIfaceUsb0(methods, calls.network));
    server.addAction(new pk_wa_configNetworkIfaceWlan0(methods, calls.network));
    server.addAction(new pk_wa_configNetworkRestart(methods, calls.network));

    // Schedule page and its actions; the DAB rendering test.
    server.addPage(new pk_wp_schedule(methods, calls.schedules));
    server.addAction(new pk_wa_scheduleSetCurrentSchedule(methods, calls.schedules));
    server.addAction(new pk_wa_scheduleChange(methods, calls.schedules));
    server.addAction(new pk_wa_scheduleChangeName(methods, calls.schedules));
    server.addAction(new pk_wa_scheduleAddNewEntry(methods, calls.schedules));
    server.addAction(new pk_wa_scheduleRemove(methods, calls.schedules));
    server.addAction(new pk_wa_scheduleRemoveEntry(methods, calls.schedules));
    server.addAction(new pk_wa_configDabTest(dab));
}

} // namespace webstatus
