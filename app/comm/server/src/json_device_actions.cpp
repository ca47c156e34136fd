// JSON telegrams about the device itself: information, the shown content,
// restarts, the modem, the network, storage, speech and the journal.
#include <algorithm>

#include "core/cfg_structs.h"
#include "core/dfi_ovra_log.h"
#include "core/mmc_info.h"
#include "core/mobile_state.h"
#include "core/pk_sys.h"
#include "core/tParam.h"
#include "json/tJson.h"
#include "masked_secret.h"
#include "protocol/pk_messageEvents.h"
#include "server/pk_protocolSlave.h"
#include "tNetworkInterface.h"

namespace {

// Scales a byte count in steps of 1024, up to TB. For example, 1536 gives "1.5 KB" and 1000 stays
// "1000 bytes" with no decimal. 2^50 bytes gives "1024.0 TB", because the loop stops at the last
// unit.
tString sizeText(uint64_t bytes) {
    const char* units[] = {"bytes", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    unsigned unit = 0;
    while (value >= 1024.0 && unit + 1 < sizeof units / sizeof units[0]) {
        value /= 1024.0;
        ++unit;
    }
    return unit == 0 ? tString::fromUInt(bytes) + " bytes" : tString::sprintfmt("%.1f %s", value, units[unit]);
}

tJson mobileDevice(const tMobileState& state) {
    tJson device;
    device.set("manufacturer", state.device.manufacturer);
    device.set("product", state.device.product);
    device.set("imei", state.device.imei);
    return device;
}

} // namespace

// Gathers mobile, SIM and cell data, supply voltage, board settings and e-paper port settings into
// one "info" object. The answer is built on the request itself: "result" and "info" are added to
// it and it is copied into response, so any other fields the peer sent come back unchanged.
bool pk_protocolSlave::jsonGetInfo(tJson& request, tJson& response) {
    dfi_ovra_log("prtS: get info");
    tMobileState mobile;
    methods_->getMobileState(&mobile);
    tJson sim, operation, mobileInfo;
    sim.set("number", mobile.sim.number);
    sim.set("ccid", mobile.sim.ccid);
    sim.set("imsi", mobile.sim.imsi);
    operation.set("lac", static_cast<int64_t>(mobile.lac));
    operation.set("cid", static_cast<int64_t>(mobile.cid));
    mobileInfo.set("device", mobileDevice(mobile));
    mobileInfo.set("sim", sim);
    mobileInfo.set("operation", operation);

    tSystemState state;
    methods_->getSystemState(&state);
    tHwConfig hw;
    methods_->getHwCfg(&hw);
    tEpdcConfig epdc;
    methods_->getEpdcConfig(&epdc);
    tJson system;
    system.set("sysVolt", static_cast<int64_t>(state.voltage1_mV));
    system.set("baseRev", static_cast<int64_t>(hw.baseRevision));
    system.set("heatType", static_cast<int64_t>(hw.heatingType));
    tJson ports = tJson::array();
    // The loop below writes one object per port. If PORT_COUNT changes, this stops the build so
    // the answer's layout gets checked again.
    static_assert(tEpdcConfig::PORT_COUNT == 4, "one object per e-paper port");
    for (int p = 0; p < tEpdcConfig::PORT_COUNT; ++p) {
        tJson port;
        port.set("active", epdc.port[p].active);
        port.set("vcom", static_cast<int64_t>(epdc.port[p].vcom));
        // The display id is sent as a decimal string, not as a number.
        port.set("did", tString::fromUInt(epdc.port[p].displayId));
        port.set("wf", epdc.port[p].waveform.fileName());
        ports.addToArray(nullptr, port);
    }
    system.set("epdc", ports);

    tJson info;
    info.set("mobile", mobileInfo);
    info.set("system", system);
    request.set("result", true);
    request.set("info", info);
    response = request;
    return true;
}

// Only PNG is offered, and a missing "mimeType" defaults to it. Every path returns true, so the
// peer always gets an answer: errorCode 9 for another type, 10 when the frame buffer cannot be
// read, and 0 with the content otherwise. "mimeType" is echoed in all three.
bool pk_protocolSlave::jsonRetrieveFramebufferContent(tJson& request, tJson& response) {
    tString mime = "image/png";
    request.getString("mimeType", mime);
    response.set("mimeType", mime);
    if (mime != "image/png") {
        dfi_ovra_log("prtS: retrieveFramebufferContent: invalid mime type: %s", mime.c_str());
        response.set("errorCode", 9);
        return true;
    }
    dfi_ovra_log("prtS: retrieve frame buffer content");
    // Set before the fetch, so an errorCode 10 answer carries it as well.
    response.set("method", "base64");
    tBlob png;
    if (!methods_->retrieveFbContent(&png, 0)) {
        dfi_ovra_log("prtS: retrieveFramebufferContent: retrieving fbc FAILED");
        response.set("errorCode", 10);
        return true;
    }
    response.setBinary("content", png.getBuf(), png.size());
    response.set("errorCode", 0);
    return true;
}

// Turns the requested mode into a device event, queued at once or after a delay in seconds.
bool pk_protocolSlave::jsonRestartSystem(tJson& request, tJson& response) {
    int64_t delay = 0, offTime = 60;
    request.getInt("delay", delay);
    request.getInt("offTime", offTime);
    // Both values are held to range: a delay of 45 becomes 20 and an offTime of 2 becomes 5. An
    // absent offTime stays 60.
    delay = std::clamp<int64_t>(delay, 0, 20);
    offTime = std::clamp<int64_t>(offTime, 5, 300);
    tString mode;
    if (request.getString("mode", mode)) {
        dfi_ovra_log("prtS: restartSystem: mode: %s", mode.c_str());
    } else {
        mode = "app";
        dfi_ovra_log("prtS: restartSystem: mode not determined, set to default mode: %s", mode.c_str());
    }
    // Modes match regardless of case, so "Reboot" and "REBOOT" both select reboot. The log lines
    // keep the spelling as sent.
    std::string lower = mode;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    tePkEvent event;
    tStringList args;
    if (lower == "app") {
        event = PK_EVENT_RESTART_PROGRAM;
    } else if (lower == "soft") {
        event = PK_EVENT_SOFT_EXIT;
    } else if (lower == "reboot") {
        event = PK_EVENT_REBOOT;
    } else if (lower == "powerdown") {
        event = PK_EVENT_FORCE_POWER_NAP;
        // offTime is passed only with powerdown, as a decimal string; the other events get no
        // arguments.
        args.push_back(tString::fromInt(offTime));
    } else {
        // An unknown mode queues nothing and answers errorCode 9, the same code used for an
        // unsupported mime type.
        dfi_ovra_log("prtS: restartSystem: unsupported mode: %s", mode.c_str());
        response.set("errorCode", 9);
        return true;
    }
    // The uint16_t cast cannot truncate, since delay is at most 20 here.
    if (delay > 0)
        methods_->addDeviceEventDelayed(event, args, static_cast<uint16_t>(delay));
    else
        methods_->addDeviceEvent(event, args);
    response.set("errorCode", 0);
    return true;
}

// The device, SIM and APN sections appear only when their request flag reads true; the cell
// section and errorCode are always sent. The PIN and the APN password go through maskedSecret, so
// the peer learns only whether one is set.
bool pk_protocolSlave::jsonGetMobileState(tJson& request, tJson& response) {
    tMobileState state;
    methods_->getMobileState(&state);
    tMobileConfig config;
    methods_->getMobileConfig(&config);
    if (request.getBool("deviceInfo")) response.set("device", mobileDevice(state));
    if (request.getBool("simInfo")) {
        tJson sim;
        sim.set("number", state.sim.number);
        sim.set("ccid", state.sim.ccid);
        sim.set("imsi", state.sim.imsi);
        sim.set("PIN", ovra::maskedSecret(config.pin));
        response.set("sim", sim);
    }
    if (request.getBool("apnInfo")) {
        tJson apn;
        apn.set("domain", config.umtsControl.providerDomain);
        apn.set("username", config.umtsControl.username);
        apn.set("password", ovra::maskedSecret(config.umtsControl.password));
        apn.set("dialString", config.umtsControl.atdDialString);
        response.set("apn", apn);
    }
    tJson operation;
    operation.set("lac", static_cast<int64_t>(state.lac));
    operation.set("cid", static_cast<int64_t>(state.cid));
    operation.set("rssi", state.rssi_dbm());
    operation.set("ranType", state.mode_str());
    response.set("operation", operation);
    response.set("errorCode", 0);
    return true;
}

bool pk_protocolSlave::jsonGetNetworkState(tJson&, tJson& response) {
    tJson list = tJson::array();
    tNetworkInterface iface;
    // Indices are asked for in turn until getNetworkInterface fails. Loopback is left out of the
    // list but still uses up its index, and iface is reused for each one.
    for (uint32_t i = 0; methods_->getNetworkInterface(i, &iface); ++i) {
        if (iface.name() == "lo") continue;
        tJson item;
        item.set("name", iface.name());
        item.set("address", iface.address());
        item.set("mac", iface.hwAddress());
        item.set("netmask", iface.netmask());
        item.set("broadcast", iface.broadcast());
        item.set("p-t-p", iface.pointToPoint());
        list.addToArray(nullptr, item);
    }
    response.set("networkInterfaces", list);
    response.set("errorCode", 0);
    return true;
}

// Lists the MMC cards found by probing mmcblk0, mmcblk1 and so on, followed by the heating type
// and whether mains power was detected.
bool pk_protocolSlave::jsonGetDeviceInfo(tJson&, tJson& response) {
    tJson storage = tJson::array();
    tMmcInfo card;
    // Probing stops at the first index that fails. With mmcblk0 and mmcblk2 present but no
    // mmcblk1, only mmcblk0 is listed. The limit of 256 matches the unsigned char index.
    for (unsigned j = 0; j < 256 && pk_sys::getMmcCid(static_cast<unsigned char>(j), card); ++j) {
        tJson item;
        item.set("devName", "mmcblk" + tString::fromUInt(j));
        item.set("vendor", card.manufacturer_str());
        item.set("name", card.productName);
        item.set("serial", tString::fromUInt(card.serialNumber));
        item.set("size", sizeText(card.size));
        storage.addToArray(nullptr, item);
    }
    response.set("storage", storage);
    tHwConfig hw;
    methods_->getHwCfg(&hw);
    tSystemState state;
    methods_->getSystemState(&state);
    tJson power;
    // The same hw.heatingType value that jsonGetInfo sends as "heatType".
    power.set("hwType", static_cast<int64_t>(hw.heatingType));
    power.set("detected230V", state.mainsDetected);
    response.set("powerSupply", power);
    response.set("errorCode", 0);
    return true;
}

// The text is stored for the "ttsOnce" image before the speak event is queued, so it is already in
// place when that event is added.
bool pk_protocolSlave::jsonPlayTts(tJson& request, tJson& response) {
    const tString text = request.getString("text");
    methods_->tts_updateTtsTextForImage("ttsOnce", text, true, true);
    methods_->addDeviceEvent(PK_EVENT_SPEAK_TEXT, tStringList{text, "ttsOnce"});
    response.set("errorCode", 0);
    return true;
}

// Has the same effect as the binary events request with TASK_REMOVE.
bool pk_protocolSlave::jsonClearEvents(tJson&, tJson& response) {
    methods_->clearEvents();
    response.set("errorCode", 0);
    return true;
}

// Fills the same journal object that the binary events request sends with TASK_SEND, built for the
// negotiated version_. Each entry is then converted to JSON with short keys.
bool pk_protocolSlave::jsonGetEvents(tJson&, tJson& response) {
    pk_messageEventsRsp journal(version_, nullptr, nullptr);
    methods_->getEventList(&journal);
    tJson events = tJson::array();
    for (unsigned i = 0; i < journal.count(); ++i) {
        const pk_messageEvent* e = journal.getEvent(i);
        tJson item;
        item.set("cat", static_cast<int64_t>(e->cat));
        item.set("type", pk_messageEvent::typeName(e->type));
        item.set("msg", e->text);
        item.set("id", static_cast<int64_t>(e->id));
        item.set("occ", static_cast<int64_t>(e->occ));
        item.set("fo", static_cast<int64_t>(e->first));
        item.set("lo", static_cast<int64_t>(e->last));
        // When an entry has no sub-events, "subs" is left out entirely rather than sent as an
        // empty array.
        if (!e->subEvents.empty()) {
            tJson subs = tJson::array();
            for (const tString& s : e->subEvents) subs.addToArray(nullptr, s.c_str());
            item.set("subs", subs);
        }
        events.addToArray(nullptr, item);
    }
    response.set("events", events);
    response.set("errorCode", 0);
    return true;
}
