/*
 * Registers the configuration page, the password page, their form actions and one Ajax handler
 * with the web server. Before that it writes the browser scripts the pages load. Every object is
 * created with new and handed to the server; most receive the device callbacks, and many also
 * receive the owner proxy and the page calls.
 */
#include "webconfig/web_config.h"

#include "web/tWebServer.h"
#include "webconfig/pk_wa_configOpMode.h"
#include "webconfig/pk_wa_configRestart.h"
#include "webconfig/pk_wa_configSleep.h"
#include "webconfig/pk_wa_configDabPlus.h"
#include "webconfig/pk_wa_configKeyUsage.h"
#include "webconfig/pk_wa_configOpenVpn.h"
#include "webconfig/pk_wa_configSms.h"
#include "webconfig/pk_wa_configTtsTest.h"
#include "webconfig/pk_wa_configUsers.h"
#include "webconfig/pk_wp_config.h"
#include "webconfig/pk_wp_configPassword.h"
#include "webconfig/script_files.h"
#include "webconfig/pk_wa_configDevice.h"
#include "webconfig/pk_wa_configUsers.h"
#include "webconfig/pk_wp_config.h"
#include "webconfig/pk_wp_configPassword.h"
#include "webconfig/pk_wjx_frames.h"

namespace webconfig {

void registerPages(tWebServer& server, pk_proxy* owner, tstPkGeneralMethods* methods,
                   const tConfigPageCalls& calls) {
    // the configuration page
    if (methods->workDir) writeScriptFiles(tString(methods->workDir()).completePath() + "web/");
    // The page gets the calls it needs to decide reseller rights and the LCD state for each
    // viewer.
    server.addPage(new pk_wp_config(owner, methods, calls));
    // users and passwords
    server.addPage(new pk_wp_configPassword(methods));
    // Takes the form that userManagementChPwDialog renders on both the password page and the
    // configuration page.
    server.addAction(new pk_wa_configUserChangePassword(owner, methods));
    server.addAction(new pk_wa_configUserAdd(owner, methods, calls));
    server.addAction(new pk_wa_configUserRemove(owner, methods, calls));
    server.addAction(new pk_wa_configUserChange(owner, methods, calls));
    // restart and power fail
    server.addAction(new pk_wa_configReboot(methods));
    server.addAction(new pk_wa_configPowerFail(methods));
    // sleep and awake time slots
    server.addAction(new pk_wa_configSleep(methods));
    // Time slot add, remove and change get the page calls as well as the device callbacks.
    server.addAction(new pk_wa_configTimeSlot_Add(methods, calls));
    server.addAction(new pk_wa_configTimeSlot_Remove(methods, calls));
    server.addAction(new pk_wa_configTimeSlot_Change(methods, calls));
    // operation mode and image-update parameters
    server.addAction(new pk_wa_configOperationMode(methods, calls));
    server.addAction(new pk_wa_configUpdateParameter(methods, calls));
    // DAB+, calamity mode, mobile, OpenVPN, speech and keys
    server.addAction(new pk_wa_configDabPlus(methods));
    server.addAction(new pk_wa_configSms(methods, calls));
    server.addAction(new pk_wa_configOpenVpnAdd(methods, calls));
    server.addAction(new pk_wa_configOpenVpnRemove(methods, calls));
    server.addAction(new pk_wa_configOpenVpnSubmit(methods, calls));
    server.addAction(new pk_wa_configKeyUsage(methods, calls));
    server.addAction(new pk_wa_configTtsTest(methods, calls));
    // device sections
    server.addAction(new pk_wa_configChangeKelos(owner, methods, calls));
    server.addAction(new pk_wa_configChangeLcd(owner, methods, calls));
    server.addAction(new pk_wa_configDisplay(owner, methods, calls));
    // The only Ajax handler registered here.
    server.addAjax(new pk_wjx_frames(owner, methods, calls));
    server.addAction(new pk_wa_configEpdc(owner, methods, calls));
    server.addAction(new pk_wa_configLuRadio(owner, methods, calls));
    server.addAction(new pk_wa_configImageConversion(owner, methods, calls));
    server.addAction(new pk_wa_configPcdi(owner, methods, calls));
}

} // namespace webconfig
