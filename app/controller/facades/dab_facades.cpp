// The DAB receiver wrapper and calamity mode: how the controller creates
// them, the callbacks the wrapper is given and the facades that reach them.
#include <cstdlib>

#include "calamity/pk_calamityMode.h"
#include "controller/system_root.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "core/tParam.h"
#include "dab/pk_dab.h"
#include "facade.h"
#include "webstatus/dab_calls.h"

namespace {

// Tests and demos give the raw data feed a port of their own (0: a free one).
uint16_t dataFeedPort() {
    // The environment variable overrides the port. toIntDef falls back to 55510 for text that is
    // not a number, and the cast keeps only the low 16 bits, so 70000 becomes 4464.
    const char* port = getenv("OVRA_DAB_FEED_PORT");
    return port ? static_cast<uint16_t>(tString(port).toIntDef(55510)) : uint16_t(55510);
}

// Returns a fresh copy of the DAB configuration on each call. If the controller is not ready,
// getDabConfig leaves the default-constructed values, so the getters below report those.
tDabConfig dabSettings() {
    tDabConfig dab;
    pk_proxy::getDabConfig(&dab);
    return dab;
}

} // namespace

// Every callback is a static pk_proxy function, so the receiver reaches the controller only
// through these facades. The check under dab_.lock returns on a second call, keeping one receiver,
// and the receiver is started while the lock is still held.
void pk_proxy::initDab() {
    dfi_ovra_log("prxy: initing dab");
    pk_dab::tCallbacks callbacks;
    callbacks.serviceId = &pk_proxy::dab_getServiceId;
    callbacks.componentId = &pk_proxy::dab_getComponentId;
    callbacks.frequency_kHz = &pk_proxy::dab_getFrequency_kHz;
    callbacks.notify = &pk_proxy::notify;
    callbacks.enabled = &pk_proxy::dab_enabled;
    callbacks.newFile = &pk_proxy::dab_receivedNewFile;
    callbacks.journaline = &pk_proxy::dab_notifyJournaline;
    callbacks.setTime = &pk_proxy::time_setFromExternalSource;
    callbacks.timeSync = &pk_proxy::dab_timeSync;
    pk_dab::tDataFeed feed;
    feed.directory = ovra::systemPath("/tmp");
    feed.port = dataFeedPort();
    tLockGuard guard(dab_.lock, "");
    if (dab_.object) return;
    dab_.object = std::make_unique<pk_dab>(s_sWorkDirectory, callbacks, &methods_, feed);
    dab_.object->start();
}

// Unlike initDab, this does not check for an existing object: a second call replaces the calamity
// mode with a new one.
void pk_proxy::createCalamityMode() {
    tLockGuard guard(calamityMode_.lock, "");
    calamityMode_.object = std::make_unique<pk_calamityMode>(&methods_);
    calamityMode_.object->start();
}

// All three must hold: the basic config is readable with dabEna set, the user has enabled DAB, and
// the DAB time slot is active now. A missing controller or config store yields false.
bool pk_proxy::dab_enabled() {
    tBasicConfig basic;
    if (!getBasicConfig(&basic) || !basic.dabEna || !dabSettings().userEnabled) return false;
    return reach(&pk_proxy::config_, false,
                 [](pk_config& c) { return c.timeSlot_featureActive_ts(tTimeSlot::ACT_DAB); });
}

unsigned pk_proxy::dab_getServiceId() { return dabSettings().sid; }

unsigned pk_proxy::dab_getComponentId() { return dabSettings().cid; }

unsigned pk_proxy::dab_getFrequency_kHz() { return dabSettings().freq; }

bool pk_proxy::dab_timeSync() { return dabSettings().timeSync; }

// *out is first filled with fixed placeholder values. When there is no receiver, reach returns
// false and the caller still holds those placeholders.
bool pk_proxy::dab_getMetrics(dab_metrics_digital* out) {
    if (!out) return false;
    *out = dab_metrics_digital{};
    out->rssi = 127;
    out->snr = 255;
    out->ficQuality = 255;
    out->cnr = 255;
    out->fibErrorCount = 255;
    out->frequencyIndex = 255;
    out->fftOffset = 127;
    out->cuLevel = 65535;
    return reach(&pk_proxy::dab_, false, [&](pk_dab& d) { return d.dab_getMetrics(out); });
}

// The first argument is ignored; each Journaline item becomes a calamity-mode notification with
// its title and body.
void pk_proxy::dab_notifyJournaline(unsigned short, const tString& title, const tString& body) {
    calamityMode_addNotification(title, body);
}

void pk_proxy::calamityMode_addNotification(const tString& title, const tString& body) {
    reachVoid(&pk_proxy::calamityMode_, [&](pk_calamityMode& c) { c.addNotification(title, body); });
}

bool pk_proxy::dab_serviceList(tDabServiceList* out) {
    return reach(&pk_proxy::dab_, false, [&](pk_dab& d) { return d.serviceList(out); });
}

void pk_proxy::dab_scan() {
    dfi_ovra_log("dab : rescan advised");
    reachVoid(&pk_proxy::dab_, [](pk_dab& d) { d.scan(); });
}

// The first reach only tests that a receiver exists, so nothing is stored without one. The service
// is written to the configuration and saved, and only then is the receiver told to pick the stored
// service. Each step takes its own lock.
bool pk_proxy::dab_selectService(uint32_t sid, uint32_t cid, uint32_t frequency_kHz) {
    if (!reach(&pk_proxy::dab_, false, [](pk_dab&) { return true; })) return false;
    reachVoid(&pk_proxy::config_, [&](pk_config& c) {
        tDabConfig dab;
        c.getDabCfg(&dab);
        dab.sid = sid;
        dab.cid = cid;
        dab.freq = frequency_kHz;
        c.setDabCfg(&dab);
    });
    saveConfig("dab service selected");
    return reach(&pk_proxy::dab_, false, [](pk_dab& d) { return d.selectStoredService(); });
}

tString pk_proxy::dab_state() {
    return reach(&pk_proxy::dab_, tString(), [](pk_dab& d) { return d.state(); });
}

// The table of function pointers the DAB web page calls; each entry is a static facade above, or
// dab_Test for the render test.
webstatus::tDabCalls pk_proxy::dabPageCalls() {
    webstatus::tDabCalls calls;
    calls.serviceList = &pk_proxy::dab_serviceList;
    calls.scan = &pk_proxy::dab_scan;
    calls.selectService = &pk_proxy::dab_selectService;
    calls.state = &pk_proxy::dab_state;
    calls.renderTest = &pk_proxy::dab_Test;
    return calls;
}
