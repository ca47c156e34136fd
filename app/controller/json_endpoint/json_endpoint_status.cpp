// The endpoint's answers that only report: the footer poll of the page
// frame, the ping check, the index page's status and the time slots.
#include <cstdio>
#include <limits>

#include "core/dew_point.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "core/pk_log.h"
#include "core/pk_statistics.h"
#include "core/tImageChainList.h"
#include "facade.h"
#include "json_checks.h"
#include "kt/html_escape.h"
#include "json_endpoint.h"
#include "sync/pk_sync.h"
#include "kt/tTime.h"

namespace {

// Gives every fractional member as a string with two decimals, so 1.5 goes out as "1.50" and a
// zero share as "0.00".
tString twoDecimals(double value) { return tString::sprintfmt("%.2f", value); }

// Formats a seconds count with the pattern year-month-day hours:minutes:seconds; the index's time
// member and nextUpdateText both use it.
tString timeText(int64_t seconds) { return tTime(seconds).format("%Y-%m-%d %H:%M:%S"); }

// "-" while the scheduler knows no next update.
tString nextUpdateText(int64_t next) {
    if (next == std::numeric_limits<int64_t>::max()) return "-";
    // The largest int64 is the scheduler's value for no pending update. Otherwise the remaining
    // seconds follow the time: an update 90 s from now gives "... (in 90s)", and one already past
    // gives a negative count.
    return timeText(next) + " (in " + tString::fromInt(next - tTime::nowUncritical()) + "s)";
}

const char* proximityName(uint8_t type) {
    static const char* const names[] = {"undefined", "SI1143", "VL53L0X", "VL53L1X"};
    // The table is indexed directly by the state record's sensor type, so only 0 to 3 have names;
    // 4 or any larger value yields "invalid" instead of reading past the table.
    return type < 4 ? names[type] : "invalid";
}

} // namespace

// Answers the frame's footer poll and needs no log-in. Each call takes one queued footer message,
// so two queued messages come out over two polls in the order they were added. When the chain list
// can't be read, both chain ids go out as "-1".
void tJsonEndpoint::footerPoll(const tAjaxRequest& r, tJson& reply) {
    tImageChainList chains;
    if (!pk_proxy::getImageChainList(&chains)) chains.currentChainId = chains.currentEntryId = -1;
    // The flag only starts a credit query; nothing of its result goes into this reply.
    if (r.flag("getRemMobAmount")) pk_proxy::mobile_getRemainingCredit();
    const tString message = pk_proxy::getFooterMsg();
    // An empty queue gives noMsg=1 and no message member at all.
    if (message.empty())
        reply.set("noMsg", 1);
    else
        reply.set("message", message);
    reply.set("fuseNote", pk_proxy::fuseNote());
    reply.set("ic", tString::fromInt(chains.currentChainId));
    reply.set("ice", tString::fromInt(chains.currentEntryId));
    // The proxy pointer may be null; then boLogColProgress is false, as it is when the stored pid
    // is -1.
    pk_proxy* proxy = pk_proxy::pProxy_save.load();
    reply.set("boLogColProgress", proxy && proxy->logCollectionPid_.load() != -1);
}

// Only a text that passes isIpOrHostName reaches mobile_ping, so option-like or shell-like input
// never runs. A refused text is reported like a failed ping, with pingResult false.
void tJsonEndpoint::ping(const tAjaxRequest& r, tJson& reply) {
    const tString ip = r.text("ip");
    dfi_ovra_log("prxy: task: %s, ip: %s", r.text("task").c_str(), ip.c_str());
    bool result = false;
    if (!ovra::isIpOrHostName(ip))
        dfi_ovra_log("ajax: ping: '%s' is no address or host name", ip.c_str());
    else
        result = pk_proxy::mobile_ping(ip);
    reply.set("pingResult", result);
    // The footer message is added in every case. The ip comes straight from the request and the
    // footer text carries HTML tags, so the ip is HTML-escaped first.
    pk_proxy::onEv_addWebFooterMsg("ping test for ip <b>" + kt::htmlEscape(ip) +
                                   (result ? " successful" : " failed") + "</b>");
}

void tJsonEndpoint::index(const tAjaxRequest& r, tJson& reply) {
    // The web log goes only to a logged-in user (r.user not 0) who holds every right. Status
    // members are added only when the request carries the state flag, while time is always set.
    if (r.user != 0 && pk_proxy::userHasRight_ts(r.user, rightAll)) reply.set("console", pk_log::getWebLog());
    if (r.flag("state")) addStatusMembers(r.state, reply);
    reply.set("time", timeText(tTime::now().seconds()));
    // Each index answer returns only after a 250 ms pause.
    tTime::sleep(250);
}

// Builds the index status from the state record st plus live proxy queries. When pProxy_save is
// null, members read from the proxy object fall back to 0, 0.0 or an empty text, so those members
// are still present.
void tJsonEndpoint::addStatusMembers(const tSystemState& st, tJson& reply) {
    pk_proxy* proxy = pk_proxy::pProxy_save.load();
    reply.set("t1", static_cast<int>(st.caseTemperature));
    const char* displays[] = {"t2", "t3", "t4", "t5"};
    // t2 to t5 carry panelTemperature[0] to [3], in that order.
    for (int i = 0; i < 4; ++i) reply.set(displays[i], twoDecimals(st.panelTemperature[i]));
    reply.set("hum", static_cast<int>(st.humidity_percent));
    // The case temperature is narrowed to int8_t before the dew point is computed, and the result
    // is sent as a whole number.
    reply.set("dewPt", static_cast<int>(ovra::dewPoint(static_cast<int8_t>(st.caseTemperature), st.humidity_percent)));
    bool stage12 = false, stage34 = false;
    const bool heating = pk_proxy::heatingEnabled(&stage12, &stage34);
    reply.set("heatStateGlobal", heating ? "1" : "0");
    reply.set("heatState12", stage12 ? "1" : "0");
    reply.set("heatState34", stage34 ? "1" : "0");
    // Millivolts times milliamps over 1000 gives milliwatts per channel: 12000 mV at 500 mA is
    // 6000, and 6000 mV at 1000 mA is another 6000, so powOwn is "12000".
    const uint32_t own = st.voltage1_mV * st.current1_mA / 1000u + st.voltage2_mV * st.current2_mA / 1000u;
    reply.set("powOwn", tString::fromUInt(own));
    reply.set("powMean", tString::fromUInt(st.meanPower));
    const double heatW = proxy ? proxy->power_heat_W() : 0.0;
    const double heat_kWh = proxy ? proxy->energy_heat_kWh() : 0.0;
    reply.set("powHeat", twoDecimals(heatW));
    reply.set("energyOwn", twoDecimals(st.energyOwn_Wh));
    // Heat energy arrives in kWh and is scaled to Wh before the sum: 300 Wh own plus 0.7 kWh heat
    // is 1000 Wh, so energyOwnRel is "30.00". A zero total gives "0.00" instead of a division by
    // zero.
    const double total_Wh = st.energyOwn_Wh + heat_kWh * 1000.0;
    reply.set("energyOwnRel", twoDecimals(total_Wh != 0 ? st.energyOwn_Wh * 100.0 / total_Wh : 0.0));
    reply.set("energyHeat", twoDecimals(heat_kWh));
    // Operating minutes over 1440 give days: 1000 Wh over 2880 minutes is 2 days and yields
    // "500.00". Zero minutes gives "0.00".
    reply.set("energyConsPerDay",
              twoDecimals(st.operatingMinutes != 0 ? total_Wh / (st.operatingMinutes / 1440.0) : 0.0));
    reply.set("dabState", pk_proxy::dab_state());
    reply.set("calModeState", proxy ? proxy->calamityMode_state() : tString());
    reply.set("powerFailModeState", pk_proxy::powerFailMode_state());
    reply.set("epdcPower", pk_proxy::epdc_powerState() != 0);
    reply.set("cusSrvConn", pk_proxy::serverConnected());
    reply.set("mobileState", pk_proxy::mobile_state());
    reply.set("kelosAddr", static_cast<int>(pk_proxy::kelos_getAddr()));
    reply.set("kelosLastContact", pk_proxy::kelos_lastContact());
    reply.set("stateImgUpdCntrl", pk_proxy::platform_state());
    reply.set("stateScheduler", pk_proxy::scheduler_state());
    reply.set("stateVisHcMode", pk_proxy::visHc_state());
    reply.set("opTime", static_cast<int64_t>(st.operatingMinutes));
    reply.set("imgUpdCnt", static_cast<int64_t>(st.imageUpdates));
    // Counts are sent for these key indices only; index 8 goes out on its own as
    // vhcmActivationCnt.
    const int keys[] = {0, 7, 9, 10, 11};
    for (int key : keys)
        reply.set(tString::sprintfmt("key%dKeyStrokeCnt", key).c_str(), static_cast<int64_t>(st.keystrokes[key]));
    reply.set("vhcmActivationCnt", static_cast<int64_t>(st.keystrokes[8]));
    reply.set("currentImage", pk_proxy::getCurrentImage());
    reply.set("pwrState", st.powerGood);
    reply.set("illuminationState", st.illuminationActive);
    reply.set("trafficRx", tString::fromUInt(proxy ? proxy->statistics_getTrafficRx() : 0));
    reply.set("trafficTx", tString::fromUInt(proxy ? proxy->statistics_getTrafficTx() : 0));
    reply.set("highPowerActive", pk_proxy::reach(&pk_proxy::statistics_, 0.0, [](pk_statistics& s) {
                  return s.highPowerActiveRatio_percent();
              }));
    tJson sensor;
    sensor.set("name", proximityName(st.proximitySensorType));
    sensor.set("range", static_cast<int64_t>(st.proximityRange_mm));
    sensor.set("rate", static_cast<int64_t>(st.proximityRate));
    sensor.set("lum", static_cast<int64_t>(st.ambientLight));
    reply.set("proxy", sensor);
    reply.set("nextUpdate", nextUpdateText(pk_proxy::getSchedulerState().nextScheduledImageUpdate));
    tString wakeupSource;
    // nextWakeupTime returns seconds from now and fills wakeupSource. A value of 0 gives "-";
    // otherwise a value of 600, for example, shows the time ten minutes ahead followed by the
    // source in brackets.
    const int64_t wakeup = pk_proxy::nextWakeupTime(&wakeupSource);
    reply.set("nextWakeup", wakeup == 0 ? tString("-")
                                        : tTime(tTime::nowUncritical() + wakeup).format("%Y-%m-%d %H:%M:%S") + " (" +
                                              wakeupSource + ")");
    // voltage1 is sent in volts: 12000 mV gives "12.00".
    reply.set("sysVoltage", twoDecimals(st.voltage1_mV / 1000.0));
    reply.set("pcdiConnected", pk_proxy::pcdi_connected());
    // The sync member is set only inside the callback, so a reply can lack it.
    pk_proxy::reachVoid(&pk_proxy::sync_, [&](pk_sync& link) { reply.set("sync", link.getState()); });
    tJson tunnels = tJson::array();
    // Only enabled tunnels are listed, in config order, each with its error count. The first false
    // from openVpn_get_ts ends the list, and ovpn stays an empty array when no tunnel is enabled.
    pk_proxy::reachVoid(&pk_proxy::config_, [&](pk_config& c) {
        tOpenVpn connection;
        for (unsigned i = 0; c.openVpn_get_ts(i, &connection); ++i) {
            if (!connection.enabled) continue;
            tJson entry;
            entry.set("name", connection.name);
            entry.set("err", static_cast<int>(connection.errorCount));
            tunnels.addToArray(nullptr, entry);
        }
    });
    reply.set("ovpn", tunnels);
}

// Both members are set inside the config callback, so dabEna and timeslots either both appear or
// neither does. The basic config is read first, so dabEna comes from it and not from pk_config.
void tJsonEndpoint::timeslots(const tAjaxRequest&, tJson& reply) {
    tBasicConfig basic;
    pk_proxy::getBasicConfig(&basic);
    pk_proxy::reachVoid(&pk_proxy::config_, [&](pk_config& c) {
        reply.set("dabEna", basic.dabEna);
        tJson slots = tJson::array();
        tTimeSlot slot;
        // Slots are read by index until timeSlot_get_ts fails. Each slot's activity bits become
        // the separate dab and mobile flags.
        for (unsigned i = 0; c.timeSlot_get_ts(i, &slot); ++i) {
            tJson entry;
            entry.set("name", slot.name());
            entry.set("start", static_cast<int64_t>(slot.start()));
            entry.set("stop", static_cast<int64_t>(slot.stop()));
            entry.set("dab", (slot.activity() & tTimeSlot::ACT_DAB) != 0);
            entry.set("mobile", (slot.activity() & tTimeSlot::ACT_MOBILE) != 0);
            slots.addToArray(nullptr, entry);
        }
        reply.set("timeslots", slots);
    });
}
