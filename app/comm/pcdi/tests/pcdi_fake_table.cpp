/*
 * Stands in for the controller. The constructor fills the callback table and the interface's own
 * call set with lambdas that reach this object only through the file-wide pointer g, so a single
 * instance must exist while the interface runs. The lambdas that touch shared state take lock.
 * Reads hand back copies of the fake's fields, while writes and notifications are stored as
 * entries in its record vectors, which tests compare as strings. Files live in two maps chosen by
 * the system flag, and the log helpers all work on a locked copy of logLines.
 */
#include "pcdi_fake_table.h"

#include "core/mobile_state.h"
#include "json/tJson.h"
#include "kt/tBlob.h"

namespace {

// Set by the constructor and cleared by the destructor; a second instance would take it over from
// the first.
FakePcdiController* g = nullptr;

// true selects systemFiles, false workFiles; the caller must already hold lock.
std::map<std::string, std::string>& dir(bool system) { return system ? g->systemFiles : g->workFiles; }

// Joins with commas, e.g. {"a","b"} gives "a,b" and no arguments give "".
std::string joined(const tStringList& args) {
    std::string out;
    for (const tString& a : args) out += (out.empty() ? "" : ",") + a;
    return out;
}

} // namespace

FakePcdiController::FakePcdiController() {
    g = this;
    // These names and the loopback server are the defaults the tests rely on, e.g. info2.png as
    // the realtime image the fall-back removes.
    pcdi.defaultImage = "info1.png";
    pcdi.realtimeImage = "info2.png";
    pcdi.server = "127.0.0.1";
    optionFlags[CFG_BOOL_REMOVE_RT_IMAGE_ON_FALLBACK] = true;
    tstPkGeneralMethods& m = table;
    m.pcdi_getCfg = [](tPcdiParam* out) {
        // Counted with an atomic before the lock, so tests can read it without taking lock.
        g->settingsReads.fetch_add(1);
        std::lock_guard<std::mutex> l(g->lock);
        *out = g->pcdi;
    };
    m.pcdi_setCfg = [](tPcdiParam* in) {
        std::lock_guard<std::mutex> l(g->lock);
        g->pcdi = *in;
    };
    m.saveConfig = [](const char* reason) {
        std::lock_guard<std::mutex> l(g->lock);
        g->saves.push_back(reason);
        return true;
    };
    m.get_globalBool = [](teCfgValueBool i) {
        std::lock_guard<std::mutex> l(g->lock);
        return g->optionFlags[i];
    };
    m.set_globalBool = [](teCfgValueBool i, bool v) {
        std::lock_guard<std::mutex> l(g->lock);
        g->optionFlags[i] = v;
    };
    m.addDeviceEvent = [](tePkEvent e, const tStringList& args) {
        std::lock_guard<std::mutex> l(g->lock);
        // Stored as "code:args"; an event with no arguments reads "code:", the form the fall-back
        // tests expect.
        g->events.push_back(std::to_string(static_cast<int>(e)) + ":" + joined(args));
        return true;
    };
    m.events_addEvent_ = [](const tString& text, uint16_t, uint8_t, tStringList*, const tString&) {
        std::lock_guard<std::mutex> l(g->lock);
        g->journal.push_back(text);
    };
    m.notifyTraffic = [](teTrafficDirection) {};
    m.filePresent = [](const tString& name, tString* sha1, bool system) {
        std::lock_guard<std::mutex> l(g->lock);
        auto it = dir(system).find(name);
        if (it == dir(system).end()) return false;
        // The hash is computed over the stored content on each call; a null sha1 asks only whether
        // the file exists.
        if (sha1) *sha1 = tString(it->second).sha1();
        return true;
    };
    m.getFileContent = [](const tString& name, tBlob* out, bool system) {
        std::lock_guard<std::mutex> l(g->lock);
        auto it = dir(system).find(name);
        // A name listed in unreadable fails even though it exists in the map.
        for (const std::string& u : g->unreadable)
            if (u == name) return false;
        if (it == dir(system).end()) return false;
        out->setBlob(it->second.data(), it->second.size());
        return true;
    };
    m.saveFile = [](tBlob* content, const tString& name, bool system, teFileSource) {
        std::lock_guard<std::mutex> l(g->lock);
        // Overwrites any file of the same name in the chosen map.
        dir(system)[name] = std::string(reinterpret_cast<const char*>(content->getBuf()), content->size());
        return true;
    };
    m.getFileConfig = [](const tString& name, tImageInfo* out) {
        std::lock_guard<std::mutex> l(g->lock);
        auto it = g->imageInfo.find(name);
        if (it == g->imageInfo.end()) return false;
        *out = it->second;
        return true;
    };
    m.setFileConfig = [](tImageInfo* info, bool, bool, bool) {
        std::lock_guard<std::mutex> l(g->lock);
        // Keyed by info->name, so later getFileConfig calls with that name return this copy.
        g->imageInfo[info->name] = *info;
        return true;
    };
    m.getSystemState = [](tSystemState* out) {
        std::lock_guard<std::mutex> l(g->lock);
        *out = g->systemState;
    };
    m.getMobileState = [](tMobileState*) { return true; };
    m.getHwCfg = [](tHwConfig* out) {
        std::lock_guard<std::mutex> l(g->lock);
        *out = g->hw;
        return true;
    };
    // Only the application version is answered; every other kind gets an empty string.
    m.getVersion = [](tePkVersion which) { return tString(which == PK_VERSION_APPLICATION ? "3.1.4" : ""); };
    m.getDeviceSerial = []() -> uint32_t { return 4711; };
    m.getFreeRam_percent = []() -> uint8_t { return 42; };
    m.getGeneralDeviceConfig = [](tString* name, tePkLang*, float*, float*) {
        std::lock_guard<std::mutex> l(g->lock);
        *name = g->deviceName;
        return true;
    };
    m.setGeneralDeviceConfig = [](const tString& name, tePkLang, float, float) {
        std::lock_guard<std::mutex> l(g->lock);
        g->deviceName = name;
        return true;
    };
    m.handleJsonTelegram = [](tJson* request, tJson* response, teTlgSource_ source, void*) {
        std::lock_guard<std::mutex> l(g->lock);
        // Every telegram is recorded as "action@source", even when it goes unanswered; with
        // telegramTakes false the response is left untouched and false is returned.
        g->telegrams.push_back(request->getString("action") + "@" + std::to_string(static_cast<int>(source)));
        if (!g->telegramTakes) return false;
        *response = tJson();
        response->set("answer", "yes");
        response->set("errorCode", 0);
        return true;
    };
    m.sysImgDir = []() -> const tString& {
        // A function-local static, so the returned reference stays valid after the call.
        static const tString nowhere("/nonexistent-ovra-pcdi/");
        return nowhere;
    };

    calls.log = [](const tString& text) {
        std::lock_guard<std::mutex> l(g->lock);
        g->logLines.push_back(text);
    };
    calls.fileRemove = [](const tString& name, bool system, const char*) {
        std::lock_guard<std::mutex> l(g->lock);
        // true only when a file of that name was actually erased.
        return dir(system).erase(name) == 1;
    };
    calls.removeTts = [](const tString& name, bool ofVhcmImage) {
        std::lock_guard<std::mutex> l(g->lock);
        // Recorded as "name:1" for the VHCM image's text and "name:0" otherwise.
        g->ttsRemoved.push_back(name + (ofVhcmImage ? ":1" : ":0"));
    };
    calls.setTime = [](uint16_t y, uint8_t mo, uint8_t d, uint8_t h, uint8_t mi, uint8_t s, const char* source) {
        std::lock_guard<std::mutex> l(g->lock);
        // Numbers are printed without padding, so a minute of 5 shows as "5", followed by the
        // source.
        g->times.push_back(std::to_string(y) + "-" + std::to_string(mo) + "-" + std::to_string(d) + " " +
                           std::to_string(h) + ":" + std::to_string(mi) + ":" + std::to_string(s) + " " + source);
        return true;
    };
    calls.includePart = [](tString& ref, const tString& part, tBlob&, int x, int y, bool) {
        std::lock_guard<std::mutex> l(g->lock);
        // Recorded as "ref:part@x,y"; the blob is ignored.
        g->includes.push_back(ref + ":" + part + "@" + std::to_string(x) + "," + std::to_string(y));
        return true;
    };
    calls.epdcState = [] { return true; };
    calls.vpnFiles = [] { return tStringList{"vpn/client.key", "ca.crt"}; };
}

// Cleared so g does not keep pointing at a destroyed object.
FakePcdiController::~FakePcdiController() { g = nullptr; }

bool FakePcdiController::logged(const std::string& part) {
    // Substring match on any single line.
    for (const std::string& line : logCopy())
        if (line.find(part) != std::string::npos) return true;
    return false;
}

std::vector<std::string> FakePcdiController::logFrom(const std::string& part) {
    std::vector<std::string> lines = logCopy();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(part) != std::string::npos) return std::vector<std::string>(lines.begin() + i, lines.end());
    return {};
}

std::vector<std::string> FakePcdiController::logCopy() {
    // Returned by copy so callers can search the log without holding lock while the interface
    // keeps logging.
    std::lock_guard<std::mutex> l(lock);
    return logLines;
}
