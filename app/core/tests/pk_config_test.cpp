// The configuration store: reading cfg.xml section by section, writing it
// back, the save protocol and the accessors' rules.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "boardinfo/board_record.h"
#include "core/pk_config.h"
#include "dfi_log_capture.h"
#include "kt/tFile.h"
#include "kt/tXML.h"
#include "testsupport/temp_dir.h"

namespace {

// Holds a temporary directory with cfg.xml and a pk_config bound to it. The analog input root is
// the directory's sys subdirectory, so analog values come only from files the tests put there.
class Store {
public:
    Store() : path_(dir_.name("cfg.xml")), cfg_(fresh()) {}

    // Every store made here gets the same path and analog root, so reread() sees exactly what cfg_
    // saved.
    std::unique_ptr<pk_config> fresh() {
        auto c = std::make_unique<pk_config>(path_);
        c->setAnalogInputRoot(dir_.dir("sys"));
        return c;
    }
    // Overwrites cfg.xml with the body inside the XML declaration and the ovra root, then reads it
    // into the existing store without asking for the board result.
    bool load(const std::string& body) {
        dir_.file("cfg.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ovra>" + body + "</ovra>");
        return cfg_->read(dir_.path(), nullptr);
    }
    // The saved file read by a new store.
    std::unique_ptr<pk_config> reread() {
        auto c = fresh();
        EXPECT_TRUE(c->read(dir_.path(), nullptr));
        return c;
    }
    std::string saved() const {
        tString text;
        text.loadFromFile(path_.c_str());
        return text;
    }
    pk_config& operator*() { return *cfg_; }
    pk_config* operator->() { return cfg_.get(); }
    const testsupport::TempDir& dir() const { return dir_; }
    const std::string& path() const { return path_; }
    // A file below the directory, its parents created.
    void put(const std::string& entry, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(dir_.name(entry)).parent_path());
        dir_.file(entry, text);
    }

private:
    testsupport::TempDir dir_;
    std::string path_;
    std::unique_ptr<pk_config> cfg_;
};

// One row per section of cfg.xml: the fragment to read and what must hold for it.
struct SectionCase {
    const char* title;
    const char* fragment;
    std::function<void(pk_config&)> check;  // after reading, and again after a save and a new read
    std::vector<const char*> written;       // texts of the saved file
};

// Copies out the illumination settings that the cases check field by field.
tAuxControl aux(pk_config& c) {
    tAuxControl a;
    c.auxCntrl_getCfg(&a);
    return a;
}

// The table is built once as a function-local static, so the parameter range and every instance
// index the same table.
const std::vector<SectionCase>& sectionCases() {
    static const std::vector<SectionCase> cases = {
        {"illumination clamps and the proxy rate's file default",
         R"(<illumination opMode="1" onTime_s="255" rangeOffset="0" minRange="9500" onVoltage="10000" offVoltage="70000" pwmRatio="120" considerProxyRate="true"/>)",
         [](pk_config& c) {
             // Out-of-range values are pulled in: onTime_s 255 to 254, rangeOffset 0 to 1,
             // minRange 9500 to 9000, pwmRatio 120 to 100, onVoltage 10000 to 11000, offVoltage
             // 70000 to 10500. The absent proxyRate takes the file default 100, not the initial
             // 10.
             const tAuxControl a = aux(c);
             EXPECT_EQ(a.opMode, 1u);
             EXPECT_EQ(a.onTime_s, 254);
             EXPECT_EQ(a.rangeOffset, 1);
             EXPECT_EQ(a.minRange, 9000);
             EXPECT_EQ(a.proxyRate, 100);
             EXPECT_EQ(a.onVoltage, 11000);
             EXPECT_EQ(a.offVoltage, 10500);
             EXPECT_EQ(a.pwmRatio, 100);
             EXPECT_TRUE(a.considerProxyRate);
         },
         {R"(<illumination opMode="1" onTime_s="254" rangeOffset="1" minRange="9000" proxyRate="100" considerProxyRate="true" offVoltage="10500" onVoltage="11000" fromDuskTillDawn="false" pwmRatio="100"/>)"}},
        {"speech volume keeps its lower 8 bits; speed takes its file default",
         R"(<tts pitch="70" volume="300" testText="Grüße" lang="4" trigger="2"/><tts_nuance><german voiceName="anna"/></tts_nuance><sound defaultDevice="hw:1"/><tts_general engineType="1"/>)",
         [](pk_config& c) {
             tAudio a;
             ASSERT_TRUE(c.audio_getConfig(&a));
             // Volume keeps its low byte, 300 - 256 = 44. The absent speed reads 90 and trigger 2
             // reads as key stroke, and the save adds sndHw and an empty tafo element.
             EXPECT_EQ(a.volume, 44);
             EXPECT_EQ(c.tts_getPitch(), 70);
             EXPECT_EQ(c.tts_getSpeed(), 90);
             EXPECT_EQ(c.tts_getTestText(), "Grüße");
             EXPECT_EQ(c.tts_getLang(), 4);
             EXPECT_EQ(c.tts_getTigger(), TTS_TRIGGER_KEY_STROKE);
             EXPECT_EQ(c.tts_nuance_getVoiceName(), "anna");
             EXPECT_EQ(c.tts_getDefaultDevice(), "hw:1");
             EXPECT_EQ(c.tts_getEngineType(), PK_TTS_ACAPELLA);
         },
         {R"(<tts_general engineType="1"/>)",
          R"(<tts pitch="70" speed="90" testText="Grüße" sndHw="0" volume="44" lang="4" trigger="2"/>)",
          R"(<german voiceName="anna"/>)", R"(<sound defaultDevice="hw:1"/>)", "<tafo/>"}},
        {"an unknown language becomes English", R"(<lang lang="9"/>)",
         [](pk_config& c) { EXPECT_EQ(c.lang_getCurrentLang(), PK_LANG_ENGLISH); }, {R"(<lang lang="1"/>)"}},
        {"a known language is kept", R"(<lang lang="2"/>)",
         [](pk_config& c) { EXPECT_EQ(c.lang_getCurrentLang(), PK_LANG_POLISH); }, {R"(<lang lang="2"/>)"}},
        {"a longitude without latitude: both defaults", R"(<device address="7" posLong="2.5" name="Haltestelle Süd"/>)",
         [](pk_config& c) {
             // Without posLat the position is dropped as a whole: both coordinates become 51 and
             // 13, and the saved element also gains the default time zone.
             tGlobalPosition p;
             c.position_get(&p);
             EXPECT_FLOAT_EQ(p.latitude, 51);
             EXPECT_FLOAT_EQ(p.longitude, 13);
             EXPECT_EQ(c.device_getName(), "Haltestelle Süd");
             EXPECT_EQ(c.device_getTimezone(), "Europe/Berlin");
         },
         {R"(<device address="7" timezone="Europe/Berlin" name="Haltestelle Süd" posLat="51" posLong="13"/>)"}},
        {"position and time zone", R"(<device posLat="52.520008" posLong="13.404954" timezone="Europe/Warsaw"/>)",
         [](pk_config& c) {
             tGlobalPosition p;
             c.position_get(&p);
             EXPECT_FLOAT_EQ(p.latitude, 52.520008f);
             EXPECT_FLOAT_EQ(p.longitude, 13.404954f);
             EXPECT_EQ(c.device_getTimezone(), "Europe/Warsaw");
         },
         {R"(timezone="Europe/Warsaw")"}},
        {"image conversion with its two children",
         R"(<image dithering="true" ditherColorDepth="0" ditherAlgorithmn="3" invertImage="true"><gammaCorrection enabled="true" value="2.2"/></image>)",
         [](pk_config& c) {
             // Attributes missing from image and its children take their defaults: no stretching,
             // and brightenLinear off with value 1. The saved gamma value is the float nearest 2.2
             // written with nine significant digits.
             EXPECT_TRUE(c.image_dither());
             EXPECT_FALSE(c.image_stretch());
             EXPECT_EQ(c.image_ditherColorDepth(), 0);
             EXPECT_EQ(c.image_ditherAlgorithmn(), 3);
             EXPECT_TRUE(c.image_gammaCorrection());
             EXPECT_FLOAT_EQ(c.image_gammaCorrectionValue(), 2.2f);
             EXPECT_FALSE(c.image_brightenLinear());
             EXPECT_FLOAT_EQ(c.image_brightenLinearValue(), 1.0f);
             EXPECT_TRUE(c.image_getInvertImage());
         },
         {R"(<image dithering="true" stretching="false" ditherColorDepth="0" ditherAlgorithmn="3" invertImage="true">)",
          R"(<gammaCorrection enabled="true" value="2.20000005"/>)", R"(<brightenLinear enabled="false" value="1"/>)"}},
        {"keys: usages and events out of range are kept as they stand",
         R"(<keys><key idx="3" usage="9" event="0" logDisp="2"/><key idx="4" usage="-1"/><key idx="5" usage="10" event="3"/><key idx="12" usage="1"/></keys>)",
         [](pk_config& c) {
             // Reading checks no range: usages 9, -1 and 10 and event 3 are kept, but idx 12 is
             // dropped. The save lists keys up to idx 11 and fills in event 1 and logDisp 0 where
             // they were missing.
             EXPECT_EQ(c.key_getUsage(3), 9);
             EXPECT_EQ(c.key_getEvent(3), PK_KEY_EVENT_DOWN);
             EXPECT_EQ(c.key_getLogicalDisplay(3), 2);
             EXPECT_EQ(c.key_getUsage(4), -1);
             EXPECT_EQ(c.key_getUsage(5), 10);
             EXPECT_EQ(c.key_getEvent(5), 3);
         },
         {R"(<key idx="3" usage="9" event="0" logDisp="2"/>)", R"(<key idx="4" usage="-1" event="1" logDisp="0"/>)",
          R"(<key idx="5" usage="10" event="3" logDisp="0"/>)", R"(<key idx="11" usage="0" event="1" logDisp="0"/>)"}},
        {"gesture threshold is taken as found", R"(<gesture proxyApproachTriggerValue="50"/>)",
         [](pk_config& c) { EXPECT_EQ(c.gesture_getProxyApproachTriggerValue(), 50); },
         {R"(<gesture proxyApproachTriggerValue="50"/>)"}},
        {"test settings", R"(<test echo="true"><epdcRegTest>0x0010=1</epdcRegTest></test>)",
         [](pk_config& c) {
             EXPECT_TRUE(c.test_getEcho());
             EXPECT_EQ(c.test_getEpdcRegTest(), "0x0010=1");
         },
         {R"(<test echo="true">)", "<epdcRegTest>0x0010=1</epdcRegTest>"}},
        {"options by name; unknown and unreadable values",
         R"(<options><optionBool name="simTemp" value="true"/><optionBool name="eth0Ena" value="no"/><optionBool name="bogus" value="true"/><optionInt group="epdc" name="imgBufferCount" value="500"/><optionInt name="testWfId" value="x"/></options>)",
         [](pk_config& c) {
             // Options are matched by name. "no" reads as false, the unknown name bogus is
             // ignored, and testWfId keeps -1 when its value cannot be parsed. Parallel update is
             // true without being listed, and the save writes each option with its group, even
             // ones never read.
             EXPECT_TRUE(c.get_globalBool(CFG_BOOL_SIM_TEMP));
             EXPECT_FALSE(c.get_globalBool(CFG_BOOL_ETH0_ENA));
             EXPECT_TRUE(c.get_globalBool(CFG_BOOL_EPDC_PARALLEL_UPDATE));
             EXPECT_EQ(c.get_globalInt(CFG_INT_IMG_BUFFER_COUNT), 500);
             EXPECT_EQ(c.get_globalInt(CFG_INT_TEST_WF_ID), -1);
         },
         {R"(<optionBool name="simTemp" value="true"/>)", R"(<optionInt group="epdc" name="imgBufferCount" value="500"/>)",
          R"(<optionInt group="test" name="testWfTempOffset" value="0"/>)"}},
        {"basic switches of a migrated file",
         R"(<basic bidMig="true" dabEna="true" useWtwf="true" cus="vbb"/>)",
         [](pk_config& c) {
             // With bidMig true the switches come only from the file, and the switches it leaves
             // out are saved as false.
             tBasicConfig b;
             ASSERT_TRUE(c.getBasicConfig(&b));
             EXPECT_TRUE(b.dabEna);
             EXPECT_TRUE(b.useWtwf);
             EXPECT_FALSE(b.audioEna);
             EXPECT_EQ(b.cus, "vbb");
         },
         {R"(<basic bidMig="true" pcdiEna="false" audioEna="false" dabEna="true")", R"(useWtwf="true" useMobileUart="false" cus="vbb"/>)"}},
        {"a wrong type takes the file default", R"(<illumination onTime_s="abc" proxyRate="5"/>)",
         [](pk_config& c) {
             // "abc" is not a number, so onTime_s takes its file default 20, while proxyRate 5
             // from the same element is kept.
             EXPECT_EQ(aux(c).onTime_s, 20);
             EXPECT_EQ(aux(c).proxyRate, 5);
         },
         {R"(onTime_s="20")"}},
    };
    return cases;
}

// The parameter is an index into sectionCases().
class ConfigSection : public ::testing::TestWithParam<size_t> {};

TEST_P(ConfigSection, ReadWriteRead) {
    const SectionCase& tc = sectionCases()[GetParam()];
    SCOPED_TRACE(tc.title);
    Store s;
    ASSERT_TRUE(s.load(tc.fragment));
    tc.check(*s);
    ASSERT_TRUE(s->saveConfig_());
    const std::string text = s.saved();
    // Each expected text must appear verbatim, so the order of attributes in the saved file
    // matters.
    for (const char* w : tc.written) EXPECT_NE(text.find(w), std::string::npos) << w << "\n" << text;
    // A new store reads the saved file and must pass the same check.
    auto again = s.reread();
    tc.check(*again);
}

// One instance per table row, with indices 0 to size-1.
INSTANTIATE_TEST_SUITE_P(Sections, ConfigSection, ::testing::Range<size_t>(0, sectionCases().size()));

TEST(Config, BadNumbersAreLogged) {
    DfiLogCapture log;
    Store s;
    ASSERT_TRUE(s.load(R"(<illumination onTime_s="abc" fromDuskTillDawn="yes"/><image><gammaCorrection value="1e300"/></image><options><optionInt name="imgBufferCount" value="lots"/></options>)"));
    // Each message quotes the path and the raw text.
    EXPECT_TRUE(log.contains("illumination/@onTime_s \"abc\" is no number"));
    EXPECT_TRUE(log.contains("illumination/@fromDuskTillDawn \"yes\" is no boolean"));
    // 1e300 overflows a float, so it is reported as not a number and the gamma value stays 1.
    EXPECT_TRUE(log.contains("image/gammaCorrection/@value \"1e300\" is no number"));
    EXPECT_FLOAT_EQ(s->image_gammaCorrectionValue(), 1.0f);
    EXPECT_FALSE(aux(*s).fromDuskTillDawn);
    EXPECT_TRUE(log.contains("option imgBufferCount \"lots\" is no number"));
    // The unparsable option keeps its default 50.
    EXPECT_EQ(s->get_globalInt(CFG_INT_IMG_BUFFER_COUNT), 50);
}

TEST(Config, InitialValuesAndRootOnlyDefaults) {
    Store s;
    // Before any read the store holds initial values.
    EXPECT_EQ(s->tts_getSpeed(), 85);
    EXPECT_EQ(aux(*s).proxyRate, 10);
    EXPECT_EQ(s->tts_getTestText(), "Das ist ein Test.");
    EXPECT_EQ(s->getMinUpdateTemp(), -20);
    EXPECT_EQ(s->getSlideShowInterval_s(), 5);
    EXPECT_EQ(s->updateScript(), "/mnt/data/lu/showImage.sh");
    // Reading a root with no sections replaces several initial values with file defaults: speed 85
    // becomes 90, proxyRate 10 becomes 100, and the test text becomes empty.
    ASSERT_TRUE(s.load(""));
    EXPECT_EQ(s->tts_getSpeed(), 90);
    EXPECT_EQ(aux(*s).proxyRate, 100);
    EXPECT_EQ(s->tts_getTestText(), "");
    EXPECT_TRUE(s->get_globalBool(CFG_BOOL_PCDI_USE_KEEP_ALIVE));
    EXPECT_EQ(s->bid_getMobileConfigFile(), "/etc/wvdial.conf");
    EXPECT_EQ(s->bid_getTestIface(), "/dev/ttyO1");
}

TEST(Config, MissingFileKeepsInitialValuesAndWritesNothing) {
    Store s;
    bool board = true;
    // Without cfg.xml the read fails, clears the board flag and leaves the initial values in
    // place.
    EXPECT_FALSE(s->read(s.dir().path(), &board));
    EXPECT_FALSE(board);
    EXPECT_EQ(s->tts_getSpeed(), 85);
    tLogConfig log;
    s->getLogConfig(&log);
    // Every log category stays selected.
    for (bool selected : log.categoryFlags) EXPECT_TRUE(selected) << "the journal keeps working";
    // A failed read does not create the file.
    EXPECT_FALSE(tFileInfo::exists(s.path().c_str()));
}

TEST(Config, UnreadableFileIsKeptAsReadErr) {
    // Three failing contents: text that is not XML, an unclosed element, and a wrong root element.
    for (const char* content : {"not xml at all", "<ovra><lang lang=\"2\"", "<other/>"}) {
        SCOPED_TRACE(content);
        DfiLogCapture log;
        Store s;
        s.dir().file("cfg.xml", content);
        EXPECT_FALSE(s->read(s.dir().path(), nullptr));
        EXPECT_EQ(s->lang_getCurrentLang(), PK_LANG_ENGLISH);
        tString copy;
        // The unreadable text is kept byte for byte beside the file, with the suffix .readErr.
        ASSERT_TRUE(copy.loadFromFile((s.path() + ".readErr").c_str()));
        EXPECT_EQ(copy, content);
        EXPECT_TRUE(log.contains("cfg: cannot read"));
    }
}

TEST(Config, BasicSwitchesMigrateFromTheBoardRecord) {
    Store s;
    boardinfo::tBoardRecord rec;
    rec.customer = "kvb";
    // The board record sets the DAB and energy saving bits and gives a customer.
    rec.deprecatedSwitches = (1u << boardinfo::DEP_DAB) | (1u << boardinfo::DEP_ENERGY_SAVING);
    const std::vector<uint8_t> bytes = boardinfo::encodeBoardRecord(rec);
    s.dir().file(pk_boardId::FILE_NAME, bytes);
    // Without bidMig the switches are migrated from the record. Its bits override the file's
    // false, audioEna true becomes false, powerDownCpu true is kept, and cus comes from the
    // record.
    ASSERT_TRUE(s.load(R"(<basic dabEna="false" saveEnergyEna="false" audioEna="true" powerDownCpu="true"/>)"));
    tBasicConfig b;
    s->getBasicConfig(&b);
    EXPECT_TRUE(b.dabEna);
    EXPECT_TRUE(b.saveEnergyEna);
    EXPECT_FALSE(b.audioEna);
    EXPECT_TRUE(b.powerDownCpu);
    EXPECT_EQ(b.cus, "kvb");
    ASSERT_TRUE(s->saveConfig_());
    // The save writes bidMig true, so the store that reads the file back keeps the migrated values
    // from the file itself.
    EXPECT_NE(s.saved().find(R"(<basic bidMig="true" pcdiEna="false" audioEna="false" dabEna="true")"), std::string::npos);
    auto again = s.reread();
    again->getBasicConfig(&b);
    EXPECT_TRUE(b.dabEna);
    EXPECT_EQ(b.cus, "kvb");
}

TEST(Config, SavedFileHasTheSectionsInOrderAndMode0600) {
    Store s;
    ASSERT_TRUE(s->saveConfig_());
    tXML xml;
    ASSERT_TRUE(xml.openFile(s.path().c_str()));
    std::vector<std::string> names;
    for (const tXMLNode& n : xml.select("/ovra/*")) names.push_back(n.name());
    // Even an untouched store saves every section in this fixed order, and comparing the whole
    // list also catches extra or missing sections.
    const std::vector<std::string> expected = {
        "options", "lang", "illumination", "displayConfig", "operation", "device", "timeSlots", "imgChains",
        "users", "vhcm", "log", "update", "schedule", "timestamps", "sleep", "platform", "measuring",
        "serverConnection", "mobileCommunication", "epdc", "dab", "heating", "kelos", "test", "wifi", "openVpn",
        "lcd", "tts_general", "tts", "tts_nuance", "sound", "tafo", "keys", "image", "gesture", "pcdi", "basic",
        "powerFail", "dispSync", "calamityMode", "images"};
    EXPECT_EQ(names, expected);
    struct stat st;
    ASSERT_EQ(::stat(s.path().c_str(), &st), 0);
    // Only the owner may read or write the saved file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Config, SecondSaveWithoutChangeKeepsTheChangeMark) {
    Store s;
    ASSERT_TRUE(s->saveConfig_());
    // configChanged reports the mark once and clears it.
    EXPECT_TRUE(s->configChanged());
    EXPECT_FALSE(s->configChanged());
    const tString stamp = s->configChanged_timeStamp();
    EXPECT_FALSE(stamp.empty());
    // Saving the same content sets no mark and keeps the stamp of the last real change.
    ASSERT_TRUE(s->saveConfig_());
    EXPECT_FALSE(s->configChanged());
    EXPECT_EQ(s->configChanged_timeStamp(), stamp);
    // A real change sets the mark again on the next save.
    s->tts_setPitch(60);
    ASSERT_TRUE(s->saveConfig_());
    EXPECT_TRUE(s->configChanged());
}

TEST(Config, FailedReplaceIsAFailure) {
    Store s;
    // A non-empty directory named cfg.xml makes replacing the file fail: the save returns false,
    // sets no mark and leaves the directory in place.
    s.dir().dir("cfg.xml");
    s.dir().file("cfg.xml/keep", "x");
    EXPECT_FALSE(s->saveConfig_());
    EXPECT_FALSE(s->configChanged());
    EXPECT_TRUE(tFileInfo::isDirectory(s.path().c_str()));
}

TEST(Config, SavingNotAllowed) {
    Store s;
    // With saving turned off nothing is written; turning it on again lets the next save succeed.
    s->setSavingAllowed(false);
    EXPECT_FALSE(s->saveConfig_());
    EXPECT_FALSE(tFileInfo::exists(s.path().c_str()));
    s->setSavingAllowed(true);
    EXPECT_TRUE(s->saveConfig_());
}

TEST(Config, CurrentScheduleAsksForASaveOnChangeOnly) {
    Store s;
    // savingConfigRequired clears itself when read, and it is raised only when the schedule name
    // differs from the current one.
    s->setCurrentSchedule("");
    EXPECT_FALSE(s->savingConfigRequired());
    s->setCurrentSchedule("plan.xml");
    EXPECT_TRUE(s->savingConfigRequired());
    EXPECT_FALSE(s->savingConfigRequired());
    s->setCurrentSchedule("plan.xml");
    EXPECT_FALSE(s->savingConfigRequired());
}

TEST(Config, OptionBounds) {
    Store s;
    // 9 lies below the allowed range, so it is refused and the default 50 stays.
    EXPECT_FALSE(s->set_globalInt(CFG_INT_IMG_BUFFER_COUNT, 9));
    EXPECT_EQ(s->get_globalInt(CFG_INT_IMG_BUFFER_COUNT), 50);
    EXPECT_TRUE(s->set_globalInt(CFG_INT_IMG_BUFFER_COUNT, 100));
    EXPECT_EQ(s->get_globalInt(CFG_INT_IMG_BUFFER_COUNT), 100);
    // testWfId refuses 8 but accepts -1.
    EXPECT_FALSE(s->set_globalInt(CFG_INT_TEST_WF_ID, 8));
    EXPECT_TRUE(s->set_globalInt(CFG_INT_TEST_WF_ID, -1));
    // Beyond the known options, bool 16 reads false and ignores a set. Int 15 reads -1, refuses a
    // set and has no bounds, and string 0 reads empty and refuses a set.
    EXPECT_FALSE(s->get_globalBool(teCfgValueBool(16)));
    s->set_globalBool(teCfgValueBool(16), true);
    EXPECT_EQ(s->get_globalInt(teCfgVlaueInt(15)), -1);
    EXPECT_FALSE(s->set_globalInt(teCfgVlaueInt(15), 0));
    int lo = 0, hi = 0;
    // TEST_TEMP_D1 spans -25 to 70.
    EXPECT_TRUE(s->get_globalIntBoundaries(CFG_INT_TEST_TEMP_D1, &lo, &hi));
    EXPECT_EQ(lo, -25);
    EXPECT_EQ(hi, 70);
    EXPECT_FALSE(s->get_globalIntBoundaries(teCfgVlaueInt(15), &lo, nullptr));
    EXPECT_EQ(s->get_globalString(teCfgVlaueString(0)), "");
    EXPECT_FALSE(s->set_globalString(teCfgVlaueString(0), "x"));
}

TEST(Config, SetterRules) {
    Store s;
    s->key_setUsage(3, 9);
    EXPECT_EQ(s->key_getUsage(3), 9);
    // Usage 10 and key 12 are refused, so the usage stays 9.
    s->key_setUsage(3, 10);
    s->key_setUsage(12, 1);
    EXPECT_EQ(s->key_getUsage(3), 9);
    // Compared as a signed number: a negative usage or event is stored.
    s->key_setUsage(3, -1);
    EXPECT_EQ(s->key_getUsage(3), -1);
    // Event 2 reads as PK_KEY_EVENT_UP.
    s->key_setEvent(3, 2);
    EXPECT_EQ(s->key_getEvent(3), PK_KEY_EVENT_UP);
    s->key_setEvent(3, -2);
    EXPECT_EQ(s->key_getEvent(3), -2);
    // Key 12 is past the table, so its getters return the invalid markers and display 0.
    EXPECT_EQ(s->key_getUsage(12), PK_KEY_USAGE_INVALID);
    EXPECT_EQ(s->key_getEvent(12), PK_KEY_EVENT_INVALID);
    EXPECT_EQ(s->key_getLogicalDisplay(12), 0);
    // The setter clamps to 80..32000, although reading the file took 50 unchanged.
    s->gesture_setProxyApproachTriggerValue(50);
    EXPECT_EQ(s->gesture_getProxyApproachTriggerValue(), 80);
    s->gesture_setProxyApproachTriggerValue(40000);
    EXPECT_EQ(s->gesture_getProxyApproachTriggerValue(), 32000);
    tAudio a;
    // Volume is clamped to 100.
    a.volume = 150;
    EXPECT_TRUE(s->audio_setConfig(&a));
    s->audio_getConfig(&a);
    EXPECT_EQ(a.volume, 100);
    EXPECT_FALSE(s->audio_setConfig(nullptr));
    // English and the unknown value 7 are refused, and German is taken.
    EXPECT_FALSE(s->lang_setCurrentLang(PK_LANG_ENGLISH));
    EXPECT_FALSE(s->lang_setCurrentLang(tePkLang(7)));
    EXPECT_TRUE(s->lang_setCurrentLang(PK_LANG_GERMAN));
    EXPECT_EQ(s->lang_getCurrentLang(), PK_LANG_GERMAN);
    // The setter reports whether the value changed, so repeating pitch 91 returns false; the
    // repeated position below does the same.
    EXPECT_TRUE(s->tts_setPitch(91));
    EXPECT_FALSE(s->tts_setPitch(91));
    // The minimum update temperature -40 is raised to -25, and the update temperature comes out as
    // 25.
    s->updateValues(-40, 3600, 4, 30);
    EXPECT_EQ(s->getMinUpdateTemp(), -25);
    EXPECT_EQ(s->getUpdateTemp(), 25);
    tGlobalPosition p;
    p.latitude = 1;
    EXPECT_TRUE(s->position_set(p));
    EXPECT_FALSE(s->position_set(p));
}

TEST(Config, FramesKeepTheirRealtimeTimeout) {
    Store s;
    ASSERT_TRUE(s.load(R"(<displayConfig hw="0" sw="1" rot="0" defaultDispArray="1"><frame name="Süd" left="1" top="2" width="300" height="400" id="7" logDisp="1" rtTo="30"/><frame name="b" id="8"/></displayConfig>)"));
    ASSERT_EQ(s->frm_count(), 2u);
    // A frame without rtTo gets 120 seconds.
    EXPECT_EQ(s->frm_get(0).realtimeTimeout_s, 30);
    EXPECT_EQ(s->frm_get(1).realtimeTimeout_s, 120);
    EXPECT_EQ(s->getDefaultLogicalDisplay(), 1);
    ASSERT_TRUE(s->saveConfig_());
    auto again = s.reread();
    ASSERT_EQ(again->frm_count(), 2u);
    const tFrame f = again->frm_get(0);
    EXPECT_EQ(f.name, "Süd");
    EXPECT_EQ(f.left, 1);
    EXPECT_EQ(f.top, 2);
    EXPECT_EQ(f.width, 300);
    EXPECT_EQ(f.height, 400);
    EXPECT_EQ(f.id, 7);
    EXPECT_EQ(f.logicalDisplay, 1);
    EXPECT_EQ(f.realtimeTimeout_s, 30);
    EXPECT_EQ(again->dispCfg_logDispCount_ts(), 2);
    EXPECT_EQ(again->getDefaultLogicalDisplay(), 1);

    // The configuration checksum the server compares covers the time-out
    // from protocol version 3 on: the restart must not change it.
    EXPECT_EQ(again->checksum(4), s->checksum(4));
    // Setting the time-out to 120 changes the version 4 checksum but leaves the version 2 checksum
    // as it was.
    ASSERT_TRUE(again->frm_change_ts(f.name, f.left, f.top, f.width, f.height, f.id, f.logicalDisplay, 120));
    EXPECT_NE(again->checksum(4), s->checksum(4));
    EXPECT_EQ(again->checksum(2), s->checksum(2));
}

TEST(Config, DisplaySelectionFallsBackToZero) {
    Store s;
    // hw 200, sw 40 and default array 5 point past their tables and fall back to 0.
    ASSERT_TRUE(s.load(R"(<displayConfig hw="200" sw="40" defaultDispArray="5"><frame name="a" id="1"/></displayConfig>)"));
    tDisplayConfig copy;
    ASSERT_TRUE(s->dispCfg_getCopy_ts(&copy));
    EXPECT_EQ(copy.selectedHwConfig_Idx(), 0);
    EXPECT_EQ(copy.selectedSwConfig_Idx(), 0);
    ASSERT_TRUE(s->saveConfig_());
    // The saved element carries only sw, rot and defaultDispArray, with no hw attribute.
    EXPECT_NE(s.saved().find(R"(<displayConfig sw="0" rot="0" defaultDispArray="0">)"), std::string::npos);

    // With false the frames stay and only the rotation is set; with true the frames are cleared
    // and sw configuration 1 is selected.
    s->dispCfg_selectSwConfigAndDeviceRotation_ts(0, 1, 2, false);
    EXPECT_EQ(s->frm_count(), 1u);
    EXPECT_EQ(s->deviceRotation(), 2);
    s->dispCfg_selectSwConfigAndDeviceRotation_ts(0, 1, 1, true);
    EXPECT_EQ(s->frm_count(), 0u);
    EXPECT_EQ(s->getDisplaySwConfiguration(), 1);
}

TEST(Config, FrameList) {
    Store s;
    tFrameList list;
    // getFrameList replaces the list's content, so the stale entry goes and, with no hardware
    // selected, the list ends up empty.
    list.add("old", 3);
    s->frm_change_ts("user", 0, 0, 10, 10, 9, 0, 120);
    s->getFrameList(&list, false);
    EXPECT_EQ(list.count(), 0u);
    EXPECT_TRUE(s->dispCfg_selectHwConfigByName_ts("luVorn_PL_tiled_portrait"));
    EXPECT_FALSE(s->dispCfg_selectHwConfigByName_ts("nope"));
    s->dispCfg_selectSwConfig_ts(1);
    s->getFrameList(&list, true);
    // The selected configuration's frames come first, and frames added with frm_change_ts follow
    // with their id 9 and time-out 120.
    ASSERT_EQ(list.count(), 3u);
    EXPECT_EQ(list.get(0)->name, "top");
    EXPECT_EQ(list.get(1)->id, 1u);
    EXPECT_EQ(list.get(2)->name, "user");
    EXPECT_EQ(list.get(2)->id, 9u);
    EXPECT_EQ(list.get(2)->timeout, 120);
}

TEST(Config, BoardRecordGetsTheHardwareIndex) {
    Store s;
    ASSERT_TRUE(s->dispCfg_selectHwConfigByName_ts("eInk_13.3"));
    ASSERT_TRUE(s->bid_writeBid());
    // A separate reader of the board record in the same directory, its path ending in a slash,
    // sees index 4 for eInk_13.3.
    pk_boardId board(true, nullptr, s.dir().path() + "/");
    ASSERT_TRUE(board.bid_read());
    EXPECT_EQ(board.bid_getHardwareConfigIndex(), 4);
}

// The display model changes under its lock while the board record is
// written and the frame list is taken from other threads.
TEST(Config, DisplayModelAcrossThreads) {
    Store s;
    // Only bid_writeBid's result is checked; selection and frame reading run alongside it on their
    // own threads.
    std::thread selector([&s] {
        for (int i = 0; i < 200; ++i) {
            s->dispCfg_selectHwConfigByName_ts(i % 2 ? "eInk_13.3" : "luVorn_PL_tiled_portrait");
            s->dispCfg_selectSwConfigAndDeviceRotation_ts(0, uint16_t(i % 3), int8_t(i % 4), false);
        }
    });
    std::thread reader([&s] {
        tFrameList list;
        for (int i = 0; i < 200; ++i) {
            s->getFrameList(&list, true);
            s->dispCfg_getMaxSpiFreq_MHz_ts();
        }
    });
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(s->bid_writeBid());
    selector.join();
    reader.join();
}

TEST(Config, WaveformLookupFallsBackToTheFirstWbf) {
    Store s;
    s.dir().dir("epson");
    // With an empty epson directory a missing waveform gives an empty name.
    s->epdc_setWaveformFile(0, s.dir().path(), "/x/missing.wbf", false);
    EXPECT_EQ(s->bid_getEpdcWaveformName(0), "");
    s.dir().file("epson/b.wbf", "w");
    s.dir().file("epson/a.wbf", "w");
    s.dir().file("epson/given.bin", "w");
    // For a missing file the first .wbf by name is used: a.wbf, not b.wbf, which was created
    // first.
    s->epdc_setWaveformFile(0, s.dir().path(), "/x/missing.wbf", false);
    EXPECT_EQ(s->bid_getEpdcWaveformName(0), s.dir().path() + "/epson/a.wbf");
    // The file name of the given path is looked up in epson, so given.bin is found there although
    // it is not a .wbf.
    s->epdc_setWaveformFile(1, s.dir().path(), "/elsewhere/given.bin", true);
    EXPECT_EQ(s->bid_getEpdcWaveformWtwfName(1), s.dir().path() + "/epson/given.bin");
    // ".." names no file and also falls back to a.wbf.
    s->epdc_setWaveformFile(2, s.dir().path(), "..", false);
    EXPECT_EQ(s->bid_getEpdcWaveformName(2), s.dir().path() + "/epson/a.wbf");
}

TEST(Config, PanelDataGoesThroughTheBoardRecord) {
    Store s;
    // Only the file name of the given waveform is used, so /media/usb/panel0.wbf resolves to
    // epson/panel0.wbf below the directory.
    s.put("epson/panel0.wbf", "w");
    tEpdcConfig in;
    in.measTempSource = tEpdcConfig::TEMP_SOURCE_IGNORE;
    in.port[0].vcom = -2450;
    in.port[0].displayId = 0x1122334455667788ull;
    in.port[0].waveform = "/media/usb/panel0.wbf";
    in.port[0].epdcSerial = 77;
    in.port[0].active = true;
    s->bid_setEpdcConfig(s.dir().path(), &in);
    EXPECT_EQ(s->bid_getVcom(0), -2450);
    EXPECT_EQ(s->bid_getDisplayId(0), 0x1122334455667788ull);
    EXPECT_EQ(s->bid_getEpdcWaveformName(0), s.dir().path() + "/epson/panel0.wbf");
    EXPECT_EQ(s->bid_getEpdcSerial(0), 77u);
    tEpdcConfig out;
    s->getEpdcConfig(&out);
    EXPECT_EQ(out.measTempSource, tEpdcConfig::TEMP_SOURCE_IGNORE);
    EXPECT_EQ(out.port[0].vcom, -2450);
    EXPECT_EQ(out.port[0].waveform, s.dir().path() + "/epson/panel0.wbf");
    EXPECT_FALSE(out.port[0].active);  // no display configuration selected
    // A null config must not crash.
    s->bid_setEpdcConfig(s.dir().path(), nullptr);
}

TEST(Config, RecordCopiesRefuseNull) {
    Store s;
    tBasicConfig b;
    // Every copy accessor returns false for a null target, and a real basic copy round-trips cus.
    EXPECT_FALSE(s->getBasicConfig(nullptr));
    EXPECT_FALSE(s->setBasicConfig(nullptr));
    b.cus = "abc";
    EXPECT_TRUE(s->setBasicConfig(&b));
    tBasicConfig back;
    EXPECT_TRUE(s->getBasicConfig(&back));
    EXPECT_EQ(back.cus, "abc");
    EXPECT_FALSE(s->getEpdcOpCfg(nullptr));
    EXPECT_FALSE(s->getCalamityModeConfig(nullptr));
    EXPECT_FALSE(s->getDabCfg(nullptr));
    EXPECT_FALSE(s->getHwCfg(nullptr));
    EXPECT_FALSE(s->setHwCfg(nullptr));
}

TEST(Config, HardwareSettingsGoThroughTheBoardRecord) {
    Store s;
    tHwConfig hw;
    hw.baseRevision = 7;
    hw.heatingType = 2;
    EXPECT_TRUE(s->setHwCfg(&hw));
    // 9 does not replace the heating type 2 set through setHwCfg.
    s->bid_setHeatingType(9);
    tHwConfig out;
    ASSERT_TRUE(s->getHwCfg(&out));
    EXPECT_EQ(out.baseRevision, 7);
    EXPECT_EQ(out.heatingType, 2);
    EXPECT_FALSE(s->getHwCfg(nullptr));
}

TEST(Config, AnalogInputs) {
    struct Case {
        const char* file;
        const char* content;
        uint8_t channel;
        uint16_t value;
    } cases[] = {
        {"devices/ocp/helper/AIN1", "900\n", 1, 2048},
        {"bus/iio/devices/iio:device0/in_voltage3_raw", "4095", 3, 4095},
        {"devices/ocp/helper/AIN1", "900", 8, 0},
        {"devices/ocp/helper/AIN1", "junk", 1, 0},
        {"devices/ocp/helper/AIN1", "900", 2, 0},
    };
    // AIN files scale 900 to 2048 and in_voltage raw values are taken as they are. Channel 8,
    // unreadable text and a channel without a file all give 0, and the files are found anywhere
    // below sys.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Store s;
        s.put(std::string("sys/") + c.file, c.content);
        ASSERT_TRUE(s.load(""));
        EXPECT_EQ(s->getAnalogInValue(c.channel), c.value);
    }
}

TEST(Config, AnalogInputsPreferAin) {
    Store s;
    // Channel 0 has both kinds of file; AIN0 wins, and 1800 gives 4096.
    s.put("sys/a/in_voltage0_raw", "5");
    s.put("sys/z/AIN0", "1800");
    ASSERT_TRUE(s.load(""));
    EXPECT_EQ(s->getAnalogInValue(0), 4096);
}

TEST(Config, TimeSlotsOnlyMatterWhenSavingEnergy) {
    Store s;
    // A slot with zero times and both flags off.
    s->timeSlot_add_ts("never", 0, 0, false, false);
    // Without energy saving the slots are ignored: features stay active and the next slot is 0
    // seconds away.
    EXPECT_TRUE(s->timeSlot_featureActive_ts(tTimeSlot::ACT_DAB));
    EXPECT_EQ(s->timeSlot_durationToNextTimeSlot_sec_ts(), 0);
    tBasicConfig b;
    s->getBasicConfig(&b);
    b.saveEnergyEna = true;
    s->setBasicConfig(&b);
    // With energy saving and sleep enabled the slots decide, and this empty slot leaves DAB off.
    s->sleep_setUserEnabled(true);
    EXPECT_FALSE(s->timeSlot_featureActive_ts(tTimeSlot::ACT_DAB));
}

} // namespace
