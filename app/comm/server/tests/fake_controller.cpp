/*
 * Fills the controller method table with lambdas that answer from, and record into, the one live
 * FakeController. The lambdas capture nothing, so they reach it through the file-level pointer
 * that the constructor sets and the destructor clears. Only one fake may exist at a time, and the
 * table must not be called once it is gone. Slots used from the connection's threads (server
 * record, device events, journal) take lock, while the rest touch fields directly. Protocol slots
 * forward to slave when one is set.
 */
#include "fake_controller.h"

#include <chrono>
#include <thread>

#include "json/tJson.h"
#include "tNetworkInterface.h"
#include "protocol/pk_messageEvents.h"

namespace {

// The instance the captureless lambdas below reach; it is null outside a fake's lifetime.
FakeController* g_fake = nullptr;

} // namespace

FakeController::FakeController() {
    g_fake = this;
    // This is the record srvConn_get hands out, pointing at loopback.
    server.server = "127.0.0.1";
    tstPkGeneralMethods& m = methods;
    // Copies the server record under lock, since the connection reads it from its own threads.
    m.srvConn_get = [](tServerConn* out) {
        std::lock_guard<std::mutex> g(g_fake->lock);
        *out = g_fake->server;
    };
    // Without a slave, protocol messages are dropped and JSON telegrams report false.
    m.protHandler = [](uint32_t source, tBlob* message, void*) {
        if (g_fake->slave) g_fake->slave->protHandler(source, message);
    };
    m.handleJsonTelegram = [](tJson* request, tJson* response, teTlgSource_ source, void* context) {
        return g_fake->slave && g_fake->slave->handleJsonTelegram(*request, *response, source, context);
    };
    m.addDeviceEvent = [](tePkEvent code, const tStringList& args) {
        std::lock_guard<std::mutex> g(g_fake->lock);
        g_fake->events.push_back({code, args});
        return true;
    };
    // Journalling the connect text first sleeps for connectedJournalMs, outside the lock. This
    // lets tests lengthen this call while other threads run.
    m.events_addEvent_ = [](const tString& text, uint16_t, uint8_t, tStringList*, const tString&) {
        if (text == "connected to luvorn server")
            std::this_thread::sleep_for(std::chrono::milliseconds(g_fake->connectedJournalMs.load()));
        std::lock_guard<std::mutex> g(g_fake->lock);
        g_fake->journal.push_back(text);
    };
    m.getBasicConfig = [](tBasicConfig* out) {
        out->cus = "lu";
        return true;
    };
    m.getSystemState = [](tSystemState* out) {
        out->imageUpdates = 12;
        out->operatingMinutes = 2;
    };
    m.getMobileState = [](tMobileState* out) {
        out->ranType = MOBILE_RAN_E_UTRAN;
        out->enabled = true;
        return true;
    };
    // Fills name and position from the fake and leaves the language untouched;
    // setGeneralDeviceConfig stores the same three values.
    m.getGeneralDeviceConfig = [](tString* name, tePkLang*, float* latitude, float* longitude) {
        *name = g_fake->deviceName;
        *latitude = g_fake->latitude;
        *longitude = g_fake->longitude;
        return true;
    };
    m.setGeneralDeviceConfig = [](const tString& name, tePkLang, float latitude, float longitude) {
        g_fake->deviceName = name;
        g_fake->latitude = latitude;
        g_fake->longitude = longitude;
        return true;
    };
    // Records the event together with its delay.
    m.addDeviceEventDelayed = [](tePkEvent code, const tStringList& args, uint16_t delay) {
        g_fake->delayedEvents.push_back({{code, args}, delay});
        return true;
    };
    m.getHwCfg = [](tHwConfig* out) {
        *out = g_fake->hw;
        return true;
    };
    m.setHwCfg = [](tHwConfig* in, bool) {
        g_fake->hw = *in;
        return true;
    };
    m.getEpdcConfig = [](tEpdcConfig* out) { out->port[1].waveform = "/work/epson/panel.wbf"; };
    m.getMobileConfig = [](tMobileConfig* out) { *out = g_fake->mobile; };
    m.setMobileConfig = [](tMobileConfig* in) { g_fake->mobile = *in; };
    // Reports no interface at any index; tests replace this slot to supply some.
    m.getNetworkInterface = [](uint32_t, tNetworkInterface*) { return false; };
    m.tts_updateTtsTextForImage = [](const tString&, const tString& text, bool, bool) {
        g_fake->spoken.push_back(text);
        return true;
    };
    m.audio_getConfig = [](tAudio* out) {
        *out = g_fake->audio;
        return true;
    };
    m.audio_setConfig = [](tAudio* in) {
        g_fake->audio = *in;
        return true;
    };
    m.auxCntrl_getCfg = [](tAuxControl* out) { *out = g_fake->aux; };
    m.auxCntrl_setCfg = [](tAuxControl* in) { g_fake->aux = *in; };
    m.getUpdateParameter = [](tUpdateParameter* out) {
        *out = g_fake->update;
        return 1;
    };
    m.setUpdateParameter = [](tUpdateParameter* in) {
        g_fake->update = *in;
        return true;
    };
    // Every switch is recorded in globalBools, and the low-voltage sleep switch is also mirrored
    // into its own field.
    m.set_globalBool = [](teCfgValueBool index, bool value) {
        if (index == CFG_BOOL_PWR_SLEEP_ON_LOW_VOLTAGE) g_fake->sleepOnLowVoltage = value;
        g_fake->globalBools[index] = value;
    };
    m.getFallbackConfig = [](tFallbackConfig* out) { *out = g_fake->fallback; };
    m.setFallbackConfig = [](tFallbackConfig* in) { g_fake->fallback = *in; };
    m.timeslots_set = [](tTimeslots* in) {
        g_fake->timeslots = *in;
        return true;
    };
    m.selectSwConfigAndDeviceRotation = [](uint16_t logicalDisplay, uint16_t sw, int8_t rotation, bool) {
        g_fake->selectedLogicalDisplay = logicalDisplay;
        g_fake->selectedSw = sw;
        g_fake->selectedRotation = rotation;
        return true;
    };
    m.pcdi_getCfg = [](tPcdiParam* out) { *out = g_fake->pcdi; };
    m.pcdi_setCfg = [](tPcdiParam* in) { g_fake->pcdi = *in; };
    m.listSystemImages = []() { return g_fake->systemImages; };
    // Returns workDir, so system images share the work directory.
    m.sysImgDir = []() -> const tString& { return g_fake->workDir; };
    m.getAssignedVhcmImage = [](const tString&) { return tString(); };
    m.getDeviceSerial = []() { return 4711u; };
    m.getCurrentImage = []() { return tString("image_id5.png"); };
    // The checksum text is derived from the version; for example, version 3 gives cfg-v3.
    m.cfg_checksum = [](unsigned version) { return tString("cfg-v" + tString::fromUInt(version)); };
    m.checksumSchedules_lockSchdCent = [](unsigned) { return tString(); };
    m.getVersion = [](tePkVersion) { return tString("2.39.0.1933 - REL 94"); };
    m.events_count = []() { return 3u; };
    m.getImageUidList = []() { return std::vector<uint64_t>{5}; };
    m.getEventList = [](pk_messageEventsRsp* out) {
        // One canned event, carrying the same connect text the journal slot watches for.
        out->addEvent(1, 2, 3, 5, "connected to luvorn server", 2, nullptr, 1, "");
        return true;
    };
    m.workDir = []() -> const tString& { return g_fake->workDir; };
    m.retrieveFbContent = [](tBlob* out, uint8_t) {
        // Yields a 4-byte blob unless fbcReadable is cleared, which makes the read fail.
        if (!g_fake->fbcReadable) return false;
        const char png[] = "\x89PNG";
        out->setBlob(png, 4);
        return true;
    };
    m.listAvailableImages = [](bool) { return g_fake->images; };
    m.fileRemove = [](const tString& name, bool, const char*) {
        g_fake->removed.push_back(name);
        return true;
    };
    m.saveFile = [](tBlob* content, const tString& name, bool systemImage, teFileSource) {
        // Records name, kind and content size whatever the outcome; saveSucceeds picks the result.
        g_fake->saved.push_back({name, systemImage, content->size()});
        return g_fake->saveSucceeds;
    };
    m.addImageInfo = [](const tString& name, uint64_t id, const tString&) {
        g_fake->imageInfos.emplace_back(name, id);
    };
    m.getImageInfo = [](unsigned index, tString* name, uint64_t* id, tString* checksum) {
        // Indexes the infos in the order addImageInfo recorded them and returns false past the
        // end; the checksum is always "cs".
        if (index >= g_fake->imageInfos.size()) return false;
        *name = g_fake->imageInfos[index].first;
        *id = g_fake->imageInfos[index].second;
        *checksum = "cs";
        return true;
    };
    m.filePresent = [](const tString&, tString* sha1, bool) {
        *sha1 = g_fake->presentSha1;
        // An empty presentSha1 means the file is absent; otherwise the file is present with that
        // checksum.
        return !g_fake->presentSha1.empty();
    };
    m.getFileConfig = [](const tString& file, tImageInfo* out) {
        out->name = file;
        return true;
    };
    m.setFileConfig = [](tImageInfo*, bool, bool, bool) { return true; };
    m.showImageToDisplay = [](const tString& file, uint16_t ld, bool, bool, bool, bool realtime,
                              teUpdateSource source, const tString&) {
        // Records file, logical display, realtime flag and source; the other flags are ignored.
        g_fake->shown.push_back({file, ld, realtime, source});
        return true;
    };
    m.refreshLcd = [](const tString& file) {
        g_fake->lcdFiles.push_back(file);
        return true;
    };
    m.setGlobalPosistion = [](double longitude, double latitude) {
        // Stored longitude first, matching the pair order of positions.
        g_fake->positions.emplace_back(longitude, latitude);
    };
    // Asked along the way; their answers do not matter to the tests.
    m.saveImageInfo = [](bool, bool, bool) { return true; };
    m.refreshImgInfoList = [](bool) {};
    m.dispCfg_getCopy = [](tDisplayConfig*) { return false; };
    m.getDefaultLogicalDisplay = []() { return uint16_t(0); };
    m.cfg_deviceRotation = []() { return int8_t(0); };
    m.time_setFromExternalSource = [](uint16_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, const char*) {
        return true;
    };
    m.setCentralSchedules_ts = [](const pk_messageSetSchedulesReq*) {};
    m.clearEvents = []() {};
    m.cfg_takeServerConfig = [](const pk_messageSetConfigReq*) {};
    m.saveConfig = [](const char* reason) {
        // Keeps each save reason in call order.
        g_fake->saveReasons.push_back(reason);
        return true;
    };
    m.img_configChanged = []() {};
    m.statistics_getServerFigures = [](tstServerStatistics*) {};
    m.device_setName = [](const tString&) {};
}

// Detaches the table's lambdas from this fake.
FakeController::~FakeController() { g_fake = nullptr; }
