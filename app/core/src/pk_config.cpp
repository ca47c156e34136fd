/*
 * Holds the sign's configuration values and keeps them in an XML file, while the inherited
 * pk_boardId part (the bid_ methods) keeps hardware data in its own file. The constructor sets
 * defaults. read loads the board data first and then the XML, section by section in readStep
 * order. saveConfig_ writes every section, parses the text back and replaces the file atomically.
 * savingConfigRequired and configChanged each return a flag and reset it. Several getters refresh
 * their record from the board data before copying it out.
 */
#include "core/pk_config.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "config/cfg_section.h"
#include "core/dfi_ovra_log.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"
#include "kt/tTime.h"
#include "kt/tXML.h"

namespace {

constexpr int PROTOCOL_VERSION = 4;
constexpr int KEY_COUNT = tCfgValues::KEY_COUNT;
// The analog inputs sit a few levels below /sys; a walk that sees more
// entries than this, or runs longer, is looking in the wrong place.
constexpr int64_t ANALOG_SEARCH_TIMEOUT_MS = 17000;
constexpr long ANALOG_SEARCH_MAX_ENTRIES = 200000;

// Sends board-data log lines to the journal with a "bid: " prefix; a null line is dropped.
void boardLog(const char* line) {
    if (line) dfi_ovra_log("bid: %s", line);
}

// An explicit board directory wins. Otherwise the result is what cutFilePath returns for cfgFile,
// passed through completePath, or "./" when that is empty.
tString boardDirectoryFor(const tString& cfgFile, const tString& boardDirectory) {
    if (!boardDirectory.empty()) return boardDirectory;
    const tString dir = cfgFile.cutFilePath();
    return dir.empty() ? tString("./") : dir.completePath();
}

} // namespace

// These free accessors hand out references to the internal record, the display model, its lock and
// the schedule name; the class's own code takes this lock around each use of the model.
tCfgValues& cfgValues(pk_config& c) { return c.v_; }
tDisplayConfig& cfgDisplayModel(pk_config& c) { return *c.display_; }
tCriticalSection& cfgDisplayLock(pk_config& c) { return c.displayLock_; }
tString& cfgCurrentSchedule(pk_config& c) { return c.currentSchedule_; }

pk_config::pk_config(const tString& cfgFile, const tString& boardDirectory)
    : pk_messageSetConfigReq(PROTOCOL_VERSION),
      pk_boardId(false, boardLog, boardDirectoryFor(cfgFile, boardDirectory)),
      cfgFile_(cfgFile),
      updateScript_("/mnt/data/lu/showImage.sh"),
      display_(std::make_unique<tDisplayConfig>()) {
    // Defaults for a configuration that has not been read yet.
    setMinUpdateTemp(-20);
    setBalanceTime(3);
    setUpdateTemp(5);
    setSlideShowInterval_s(5);
    cfgOptionsInitial(v_);
    v_.timezone = "Europe/Berlin";
    v_.ttsTestText = "Das ist ein Test.";
    setPcdiInitialValues();
    setUsersInitialValues_ts();
    // The journal takes every category until cfg.xml says otherwise, so a
    // sign whose file is missing or unreadable still keeps its journal.
    for (bool& selected : v_.log.categoryFlags) selected = true;
}

// The display model is dropped while its lock is held, so the _ts accessors that come later find
// it null and take their fallback values.
pk_config::~pk_config() {
    users_clear_ts();
    tLockGuard lock(displayLock_, "~pk_config");
    display_.reset();
}

// The board data is read before the XML because the section loop below fills in board defaults.
// boardRead reports that read separately, because the return value covers only cfg.xml.
bool pk_config::read(const tString& workDir, bool* boardRead) {
    workDir_ = workDir;
    vhcm_setWorkDirectory_ts(workDir);
    const bool bid = bid_read();
    if (boardRead) *boardRead = bid;

    tXML xml;
    // A file that is unreadable or has no /ovra root is copied to "<cfgFile>.readErr" with mode
    // 0600, so its content is kept. No section is read and the method returns false.
    if (!xml.openFile(cfgFile_.c_str()) || !xml.first("/ovra")) {
        dfi_ovra_log("cfg: cannot read %s", cfgFile_.c_str());
        tString content;
        if (content.loadFromFile(cfgFile_.c_str())) {
            const tString copy = cfgFile_ + ".readErr";
            tFile::writeFileAtomic(copy.c_str(), content.data(), content.size(), 0600);
        }
        return false;
    }

    // stable_sort keeps table order among sections with equal readStep. For example, steps 2, 1, 2
    // are read as 1, then the first 2, then the second 2.
    size_t count = 0;
    const tCfgSection* const* all = cfgSections(&count);
    std::vector<const tCfgSection*> order(all, all + count);
    std::stable_sort(order.begin(), order.end(),
                     [](const tCfgSection* a, const tCfgSection* b) { return a->readStep < b->readStep; });
    bool boardDefaultsDone = false;
    for (const tCfgSection* s : order) {
        // The mobile config file and the test interface get their board defaults once, just before
        // the first section whose readStep is above 3, and only where the board data left them
        // empty. If no section has a step above 3, these defaults are never set.
        if (!boardDefaultsDone && s->readStep > 3) {
            if (bid_getMobileConfigFile().empty()) bid_setMobileConfigFile("/etc/wvdial.conf");
            if (bid_getTestIface().empty()) bid_setTestIface("/dev/ttyO1");
            boardDefaultsDone = true;
        }
        // A section either has its own reader or is read attribute by attribute from its table.
        if (s->read)
            s->read(*this, xml, *s);
        else
            cfgReadAttrs(*this, xml, s->attrs, s->attrCount);
    }
    discoverAnalogInput();
    return true;
}

bool pk_config::saveConfig_() {
    if (!savingAllowed_) return false;
    // Sections are written in table order, not in readStep order. Each one uses its own writer or
    // has its attributes written from its table.
    tXML doc;
    doc.createRoot("ovra");
    const tXMLNode root = doc.first("/ovra");
    size_t count = 0;
    const tCfgSection* const* all = cfgSections(&count);
    for (size_t i = 0; i < count; ++i) {
        const tCfgSection& s = *all[i];
        if (s.write)
            s.write(*this, root, s);
        else
            cfgWriteAttrs(*this, root, s.attrs, s.attrCount);
    }
    // The text is parsed back before it replaces the file, so a document that would not read again
    // leaves the old file as it was.
    const tString text = doc.toText();
    tXML check;
    if (!check.parseText(text) || !check.first("/ovra")) {
        dfi_ovra_log("cfg: written configuration does not parse, %s kept", cfgFile_.c_str());
        return false;
    }
    // The digests are compared without regard to case. Only a difference sets changeTimeStamp_ and
    // contentChanged_, so saving identical content reports no change.
    const tString oldDigest = tFileInfo::sha1(cfgFile_.c_str());
    const tString newDigest = text.sha1();
    if (!tFile::writeFileAtomic(cfgFile_.c_str(), text.data(), text.size(), 0600)) {
        dfi_ovra_log("cfg: saving %s failed", cfgFile_.c_str());
        return false;
    }
    // The digests are kept only after the write has succeeded.
    oldDigest_ = oldDigest;
    newDigest_ = newDigest;
    if (!equalsNoCase(oldDigest_, newDigest_)) {
        changeTimeStamp_ = tTime::now().format("%Y-%m-%d %H:%M:%S");
        contentChanged_ = true;
    }
    return true;
}

// Read-and-reset: after a changed save the first call returns true, and later calls return false
// until the next change.
bool pk_config::configChanged() {
    const bool r = contentChanged_;
    contentChanged_ = false;
    return r;
}

// users_takeSaveRequired_ts is evaluated first on every call, so its flag is taken even when
// saveRequired_ is already set.
bool pk_config::savingConfigRequired() {
    const bool r = users_takeSaveRequired_ts() || saveRequired_;
    saveRequired_ = false;
    return r;
}

void pk_config::setCurrentSchedule(const tString& name) {
    // An empty name clears the schedule. A non-empty name that kt::isSafeBaseName rejects is
    // logged and ignored. saveRequired_ is set only when change() reports a new value.
    if (!name.empty() && !kt::isSafeBaseName(name)) {
        dfi_ovra_log("cfg: schedule name \"%s\" is no plain file name, refused", name.c_str());
        return;
    }
    if (change(currentSchedule_, name)) saveRequired_ = true;
}

bool pk_config::get_globalBool(teCfgValueBool index) const {
    // An index outside the table reads as false, and the setter ignores it.
    return index >= 0 && index < CFG_BOOL_COUNT && v_.optionBool[index];
}

void pk_config::set_globalBool(teCfgValueBool index, bool value) {
    if (index >= 0 && index < CFG_BOOL_COUNT) v_.optionBool[index] = value;
}

int pk_config::get_globalInt(teCfgVlaueInt index) const {
    return index >= 0 && index < CFG_INT_COUNT ? v_.optionInt[index].value : -1;
}

// The index must lie within the table, and the value within that option's own min..max. For
// example, with min 0 and max 10, a value of 11 returns false and leaves the option unchanged.
bool pk_config::set_globalInt(teCfgVlaueInt index, int value) {
    if (index < 0 || index >= CFG_INT_COUNT) return false;
    tCfgOptionInt& o = v_.optionInt[index];
    if (value < o.min || value > o.max) return false;
    o.value = value;
    return true;
}

bool pk_config::get_globalIntBoundaries(teCfgVlaueInt index, int* min, int* max) const {
    if (index < 0 || index >= CFG_INT_COUNT) return false;
    if (min) *min = v_.optionInt[index].min;
    if (max) *max = v_.optionInt[index].max;
    return true;
}

const tString& pk_config::get_globalString(teCfgVlaueString) const {
    static const tString empty;
    return empty;
}

const char* pk_config::get_globalStringDefault(teCfgVlaueString) const { return ""; }

bool pk_config::set_globalString(teCfgVlaueString, const tString&) { return false; }

// Record copies: null is refused; the store's own record copies nothing.
#define CFG_COPY_OUT(field) \
    if (!out) return false; \
    if (out != &v_.field) *out = v_.field; \
    return true
#define CFG_COPY_IN(field) \
    if (!in) return false; \
    if (in != &v_.field) v_.field = *in; \
    return true

bool pk_config::getBasicConfig(tBasicConfig* out) const { CFG_COPY_OUT(basic); }
bool pk_config::setBasicConfig(tBasicConfig* in) { CFG_COPY_IN(basic); }
bool pk_config::getDabCfg(tDabConfig* out) const { CFG_COPY_OUT(dab); }
bool pk_config::setDabCfg(tDabConfig* in) { CFG_COPY_IN(dab); }
// Unlike the CFG_COPY accessors, these ones ignore a null pointer without reporting it.
void pk_config::auxCntrl_getCfg(tAuxControl* out) const { if (out && out != &v_.aux) *out = v_.aux; }
void pk_config::auxCntrl_setCfg(tAuxControl* in) { if (in && in != &v_.aux) v_.aux = *in; }
void pk_config::getMobileConfig(tMobileConfig* out) const { if (out && out != &v_.mobile) *out = v_.mobile; }
void pk_config::setMobileConfig(tMobileConfig* in) { if (in && in != &v_.mobile) v_.mobile = *in; }
void pk_config::getLogConfig(tLogConfig* out) const { if (out && out != &v_.log) *out = v_.log; }
void pk_config::setLogConfig(tLogConfig* in) { if (in && in != &v_.log) v_.log = *in; }
void pk_config::getFallbackConfig(tFallbackConfig* out) const { if (out && out != &v_.fallback) *out = v_.fallback; }
void pk_config::setFallbackConfig(tFallbackConfig* in) { if (in && in != &v_.fallback) v_.fallback = *in; }
bool pk_config::getEpdcOpCfg(tEpdcOpCfg* out) const { CFG_COPY_OUT(epdcOp); }
bool pk_config::setEpdcOpCfg(tEpdcOpCfg* in) { CFG_COPY_IN(epdcOp); }
bool pk_config::getCalamityModeConfig(tCalamityModeConfig* out) const { CFG_COPY_OUT(calamity); }
bool pk_config::setCalamityModeConfig(tCalamityModeConfig* in) { CFG_COPY_IN(calamity); }
bool pk_config::getImageChainList(tImageChainList* out) const { CFG_COPY_OUT(imageChains); }
bool pk_config::setImageChainList(tImageChainList* in) { CFG_COPY_IN(imageChains); }
void pk_config::srvConn_get(tServerConn* out) const { if (out && out != &v_.server) *out = v_.server; }
void pk_config::srvConn_set(tServerConn* in) { if (in && in != &v_.server) v_.server = *in; }

// The copy handed out has its volume capped at 100, so a stored 150 comes out as 100. The stored
// record changes only when out points at it.
bool pk_config::audio_getConfig(tAudio* out) const {
    if (!out) return false;
    if (out != &v_.audio) *out = v_.audio;
    if (out->volume > 100) out->volume = 100;
    return true;
}

bool pk_config::audio_setConfig(tAudio* in) {
    if (!in) return false;
    if (in != &v_.audio) v_.audio = *in;
    if (v_.audio.volume > 100) v_.audio.volume = 100;
    return true;
}

void pk_config::position_get(tGlobalPosition* out) const {
    if (out) *out = v_.position;
}

// Only a change in latitude or longitude counts as a change; the other fields are stored without
// affecting the result.
bool pk_config::position_set(const tGlobalPosition& in) {
    const bool changed = in.latitude != v_.position.latitude || in.longitude != v_.position.longitude;
    v_.position = in;
    return changed;
}

// Before copying, the base revision is refreshed from the board data. The heating type is
// refreshed only when the board reports 0..2; any other value leaves the stored type as it was.
bool pk_config::getHwCfg(tHwConfig* out) {
    if (!out) return false;
    v_.hw.baseRevision = bid_getLuvornBaseRevision();
    const int32_t heating = bid_getHeatingType();
    if (heating >= 0 && heating <= 2) v_.hw.heatingType = heating;
    if (out != &v_.hw) *out = v_.hw;
    return true;
}

// The revision is truncated to uint8_t for the board data. The result is bid_changed(), not
// whether the copy happened.
bool pk_config::setHwCfg(tHwConfig* in) {
    if (!in) return false;
    if (in != &v_.hw) v_.hw = *in;
    bid_setLuvornBaseRevision(uint8_t(v_.hw.baseRevision));
    bid_setHeatingType(v_.hw.heatingType);
    return bid_changed();
}

// Every port is rebuilt from the board data and the display model on each call, so the stored
// record is refreshed even when out is null.
void pk_config::getEpdcConfig(tEpdcConfig* out) {
    for (uint8_t p = 0; p < tEpdcConfig::PORT_COUNT; ++p) {
        tEpdcConfig::tPort& port = v_.epdc.port[p];
        port.displayId = bid_getDisplayId(p);
        port.vcom = bid_getVcom(p);
        port.waveform = bid_getEpdcWaveformName(p);
        port.wtwfWaveform = bid_getEpdcWaveformWtwfName(p);
        port.active = dispCfg_portActive_ts(p);
        port.epdcSerial = bid_getEpdcSerial(p);
    }
    if (out && out != &v_.epdc) *out = v_.epdc;
}

// For each port, the waveform names go through epdc_setWaveformFile, which may pick another file.
// Vcom, display id and serial go straight into the board data.
void pk_config::bid_setEpdcConfig(const tString& workDir, tEpdcConfig* in) {
    if (!in) return;
    if (in != &v_.epdc) v_.epdc = *in;
    for (uint8_t p = 0; p < tEpdcConfig::PORT_COUNT; ++p) {
        const tEpdcConfig::tPort& port = v_.epdc.port[p];
        epdc_setWaveformFile(p, workDir, port.waveform, false);
        epdc_setWaveformFile(p, workDir, port.wtwfWaveform, true);
        bid_setVcom(p, port.vcom);
        bid_setDisplayId(p, port.displayId);
        bid_setEpdcSerial(p, port.epdcSerial);
    }
}

// Only the base name of name is used, looked up under "<workDir>/epson/". If that base name passes
// kt::isSafeBaseName and the file exists there, its path is set. Otherwise the first entry of the
// ".wbf" listing is used, and with an empty listing the board value stays unchanged. For example,
// "x/a.wbf" becomes ".../epson/a.wbf" when that file exists.
void pk_config::epdc_setWaveformFile(uint8_t port, const tString& workDir, tString name, bool wtwf) {
    const tString dir = tString(workDir.completePath() + "epson").completePath();
    const tString base = name.fileName();
    tString path;
    if (kt::isSafeBaseName(base) && tFileInfo::exists((dir + base).c_str())) {
        path = dir + base;
    } else {
        const tStringList found = tFileInfo::getFileList(dir.c_str(), false, ".wbf");
        if (found.empty()) return;
        path = dir + found.front();
    }
    if (wtwf)
        bid_setEpdcWaveformWtwfName(port, path);
    else
        bid_setEpdcWaveformName(port, path);
}

// The selected hardware index is copied while the display lock is held. bid_write runs after the
// lock is released.
bool pk_config::bid_writeBid() {
    {
        tLockGuard lock(displayLock_, "bid_writeBid");
        if (display_) bid_setHardwareConfigIndex(uint8_t(display_->selectedHwConfig_Idx()));
    }
    return bid_write();
}

bool pk_config::lang_setCurrentLang(tePkLang lang) {
    // Returns true only for a valid language that differs from the current one, so the result
    // means "changed".
    if (!pk_lang::valid(lang) || lang == v_.lang) return false;
    v_.lang = lang;
    return true;
}

tePkKeyUsage pk_config::key_getUsage(int key) const {
    // A key outside 0..KEY_COUNT-1 reads as the invalid value. The setters ignore such keys, as
    // well as values above the maximum.
    return key >= 0 && key < KEY_COUNT ? tePkKeyUsage(v_.keys[key].usage) : PK_KEY_USAGE_INVALID;
}

void pk_config::key_setUsage(int key, int usage) {
    if (key >= 0 && key < KEY_COUNT && usage <= PK_KEY_USAGE_MAX) v_.keys[key].usage = usage;
}

tePkKeyEvent pk_config::key_getEvent(int key) const {
    return key >= 0 && key < KEY_COUNT ? tePkKeyEvent(v_.keys[key].event) : PK_KEY_EVENT_INVALID;
}

void pk_config::key_setEvent(int key, int event) {
    if (key >= 0 && key < KEY_COUNT && event <= PK_KEY_EVENT_UP) v_.keys[key].event = event;
}

uint16_t pk_config::key_getLogicalDisplay(int key) const {
    return key >= 0 && key < KEY_COUNT ? v_.keys[key].logDisp : 0;
}

void pk_config::key_setLogicalDisplay(int key, uint16_t logicalDisplay) {
    if (key >= 0 && key < KEY_COUNT) v_.keys[key].logDisp = logicalDisplay;
}

void pk_config::gesture_setProxyApproachTriggerValue(uint16_t value) {
    // The value is clamped to 80..32000: 50 becomes 80, and 40000 becomes 32000.
    v_.gestureApproach = std::min<uint16_t>(std::max<uint16_t>(value, 80), 32000);
}

void pk_config::updateValues(int8_t minTemp, uint32_t updateTime, uint8_t balanceTime, int8_t updateTemp) {
    // Only the lower bound of minTemp and the upper bound of updateTemp are clamped: -30 becomes
    // -25, and 30 becomes 25.
    setMinUpdateTemp(minTemp < -25 ? int8_t(-25) : minTemp);
    setUpdateTime_s(updateTime);
    setBalanceTime(balanceTime);
    setUpdateTemp(updateTemp > 25 ? int8_t(25) : updateTemp);
}

bool pk_config::dispCfg_portActive_ts(uint8_t port) {
    tLockGuard lock(displayLock_, "dispCfg_portActive_ts");
    return display_ && display_->portActive(port);
}

// An index the model refuses falls back to configuration 0, and the index actually selected is the
// one stored.
void pk_config::dispCfg_selectSwConfig_ts(uint16_t index) {
    tLockGuard lock(displayLock_, "dispCfg_selectSwConfig_ts");
    if (!display_) return;
    if (!display_->selectSwConfigByIndex(index)) display_->selectSwConfigByIndex(0);
    setDisplaySwConfiguration(display_->selectedSwConfig_Idx());
}

// If there is no model, only the default logical display is set. The rotation the model accepted
// is compared with the earlier one, and frm_clear runs after the lock is released, only when the
// rotation differs and clearing was asked for.
void pk_config::dispCfg_selectSwConfigAndDeviceRotation_ts(uint16_t defaultLogicalDisplay, uint16_t swIndex,
                                                           int8_t rotation, bool clearFramesOnRotationChange) {
    setDefaultLogicalDisplay(defaultLogicalDisplay);
    const int8_t before = v_.deviceRotation;
    {
        tLockGuard lock(displayLock_, "dispCfg_selectSwConfigAndDeviceRotation_ts");
        if (!display_) return;
        if (!display_->selectSwConfigByIndex(swIndex)) display_->selectSwConfigByIndex(0);
        setDisplaySwConfiguration(display_->selectedSwConfig_Idx());
        display_->_setDeviceRotation(rotation);
        v_.deviceRotation = display_->_getDeviceRotation();
    }
    if (v_.deviceRotation != before && clearFramesOnRotationChange) frm_clear();
}

bool pk_config::dispCfg_getCopy_ts(tDisplayConfig* out) {
    tLockGuard lock(displayLock_, "dispCfg_getCopy_ts");
    return out && display_ && display_->getCopy(out);
}

// The first configuration with exactly this name is selected. An empty name or a name that is not
// found returns false.
bool pk_config::dispCfg_selectHwConfigByName_ts(const tString& name) {
    tLockGuard lock(displayLock_, "dispCfg_selectHwConfigByName_ts");
    if (!display_ || name.empty()) return false;
    for (uint16_t i = 0; i < display_->count(); ++i)
        if (display_->get(i)->name() == name) return display_->selectHwConfig(i);
    return false;
}

bool pk_config::dispCfg_getDisplayArrayByLogicalDisplayIdx_ts(tDisplayUnitArray* out, uint8_t index) {
    tLockGuard lock(displayLock_, "dispCfg_getDisplayArrayByLogicalDisplayIdx_ts");
    return out && display_ && display_->getDisplayArrayByLogicalDisplayIdx(out, index);
}

bool pk_config::dispCfg_getDisplayArrayForDefaultLogicalDisplay_ts(tDisplayUnitArray* out) {
    return dispCfg_getDisplayArrayByLogicalDisplayIdx_ts(out, uint8_t(getDefaultLogicalDisplay()));
}

// Returns 3 when there is no model or no selected hardware configuration.
uint8_t pk_config::dispCfg_getMaxSpiFreq_MHz_ts() {
    tLockGuard lock(displayLock_, "dispCfg_getMaxSpiFreq_MHz_ts");
    const tDisplayHardwareConfiguration* hw = display_ ? display_->selectedHwConfig() : nullptr;
    return hw ? hw->maxSpiFreq_MHz() : 3;
}

int pk_config::dispCfg_logDispCount_ts() {
    tLockGuard lock(displayLock_, "dispCfg_logDispCount_ts");
    return display_ ? display_->logicalDisplayCount() : 0;
}

// Software frame sets are collected under the lock, numbered by their index. User frames are added
// after the lock is released, so frm_ calls never run while displayLock_ is held.
void pk_config::getFrameList(tFrameList* list, bool withUserFrames) {
    std::vector<std::pair<tString, uint32_t>> sets;
    {
        tLockGuard lock(displayLock_, "getFrameList");
        tDisplaySoftwareConfiguration* sw = display_ ? display_->selectedSwConfig() : nullptr;
        for (uint16_t i = 0; sw && i < sw->count(); ++i) sets.emplace_back(sw->get(i)->name(), i);
    }
    if (withUserFrames)
        for (unsigned i = 0, n = frm_count(); i < n; ++i) {
            const tFrame f = frm_get(i);
            sets.emplace_back(f.name, f.id);
        }
    if (!list) return;
    list->clear();
    for (const auto& s : sets) list->add(s.first, s.second);
}

// One bounded walk instead of a find over the whole of /sys on every read.
void pk_config::discoverAnalogInput() {
    // The flag is set before the walk, so a walk that stopped or failed is not tried again for
    // this object.
    if (analogSearched_) return;
    analogSearched_ = true;
    namespace fs = std::filesystem;
    std::error_code ec;
    // Directories that deny permission are skipped. Any iterator error ends the walk without a log
    // line, because ec is checked before each step.
    fs::recursive_directory_iterator it(analogRoot_.c_str(), fs::directory_options::skip_permission_denied, ec);
    const int64_t start = tTime::sysTime_ms();
    tString voltageDir;
    long seen = 0;
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // The walk stops after 200000 entries or 17 s, whichever comes first, and keeps any
        // voltage directory it has already found.
        if (++seen > ANALOG_SEARCH_MAX_ENTRIES || tTime::sysTime_ms() - start > ANALOG_SEARCH_TIMEOUT_MS) {
            dfi_ovra_log("cfg: analog input search in %s stopped", analogRoot_.c_str());
            break;
        }
        const tString name = it->path().filename().string();
        // A name containing "AIN" wins at once. An in_voltage*raw file only records the first
        // directory seen, and that directory is used when no AIN entry turns up.
        if (name.contains("AIN")) {
            analogDirectory_ = tString(it->path().parent_path().string()).completePath();
            analogPrefix_ = "AIN";
            return;
        }
        if (voltageDir.empty() && name.startsWith("in_voltage") && name.endsWith("raw"))
            voltageDir = tString(it->path().parent_path().string()).completePath();
    }
    if (!voltageDir.empty()) {
        analogDirectory_ = voltageDir;
        analogPrefix_ = "in_voltage";
    }
}

uint16_t pk_config::getAnalogInValue(uint8_t channel) {
    // Only channels 0..7 are read. An AIN file "AIN<n>" is scaled by 4096/1800, so raw 900 gives
    // 2048. An "in_voltage<n>_raw" value is returned as read. A missing or unreadable file, or
    // text that does not parse, gives 0, and only the low 16 bits are kept.
    if (channel > 7 || analogPrefix_.empty()) return 0;
    const bool ain = analogPrefix_ == "AIN";
    const tString path = analogDirectory_ + analogPrefix_ + tString::fromInt(channel) + (ain ? "" : "_raw");
    tString content;
    if (!tFileInfo::exists(path.c_str()) || !content.loadFromFile(path.c_str(), 64)) return 0;
    const int64_t raw = content.toInt64Def(0);
    const uint64_t value = ain ? uint64_t(double(raw) * 4096.0 / 1800.0) : uint64_t(raw);
    return uint16_t(value & 0xFFFF);
}

bool pk_config::timeSlot_featureActive_ts(tTimeSlot::teActivity activity) const {
    // With energy saving off, or sleep not enabled by the user, every feature counts as active.
    if (!v_.basic.saveEnergyEna || !sleep_getUserEnabled()) return true;
    return timeSlot_activeAt_ts(tTime::now(), activity);
}

int pk_config::timeSlot_durationToNextTimeSlot_sec_ts() const {
    // Returns 0 whenever energy saving is not in force.
    if (!v_.basic.saveEnergyEna || !sleep_getUserEnabled()) return 0;
    return int(timeSlot_durationToNextTimeSlotFromTime_sec_ts(tTime::now()));
}
