// The configuration, user, file and hardware facades answered by a
// controller built in the test process on the simulated board.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "core/pk_config.h"
#include "core/tImageInfo.h"
#include "core/tParam.h"
#include "dfi_log_capture.h"
#include "kt/tBlob.h"
#include "pk_gpio.h"
#include "protocol/pk_messageEvents.h"
#include "tImage.h"
#include "testsupport/time_scale.h"

namespace {

// Builds on ControllerFixture, which supplies the directories (dir_, work_, root_), the simulated
// board, the clock and start(). Until start() runs, the static facades find no controller.
class FacadesTest : public controllertest::ControllerFixture {
protected:
    // cfg.xml with body inside its root element.
    void writeConfigWith(const std::string& body) {
        // Every configuration written here pins the device to UTC and places body after that
        // element, before </ovra>.
        dir_.file("work/cfg.xml", "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n" + body + "</ovra>\n");
    }
};

// The frame buffer cache deletes work-directory images it cannot render,
// so files there are real pictures; the type table runs on the system
// image directory, which the cache leaves alone.
void savePicture(const std::string& path) { ASSERT_TRUE(tImage(8, 6).savePng(path)); }

TEST_F(FacadesTest, OnlySupportedNamesAreListedInNameOrder) {
    dir_.dir("work/Images");
    for (const char* name : {"b.JPG", "a.png", "c.Jpg", "d.xrt", "e.txt", "f.PDF", "g.jpeg", "h.Png", "i.JPEG"})
        dir_.file(std::string("work/Images/") + name, "x");
    dir_.dir("work/Images/dir.png");
    savePicture(work_ + "/b.png");
    savePicture(work_ + "/a.png");
    dir_.file("work/c.doc", "x");
    start();
    EXPECT_EQ(pk_proxy::listSystemImages(), (tStringList{"a.png", "b.JPG", "d.xrt", "f.PDF", "g.jpeg", "i.JPEG"}));
    // Available images come from the work directory's top level: both pictures, but not c.doc.
    EXPECT_EQ(pk_proxy::listAvailableImages(false), (tStringList{"a.png", "b.png"}));
}

// A fresh image has slideshow off and removeTtsOnPcdiFallback on. After the flag is set and
// stored, only b.png is in the slideshow list.
TEST_F(FacadesTest, SlideshowListKeepsOnlyImagesWithTheFlag) {
    savePicture(work_ + "/a.png");
    savePicture(work_ + "/b.png");
    start();
    tImageInfo info;
    ASSERT_TRUE(pk_proxy::getFileConfig("b.png", &info));
    EXPECT_FALSE(info.slideshow);
    EXPECT_TRUE(info.removeTtsOnPcdiFallback);
    info.slideshow = true;
    ASSERT_TRUE(pk_proxy::setFileConfig(&info, true, true, false));
    EXPECT_EQ(pk_proxy::listAvailableImages(true), (tStringList{"b.png"}));
    // A null output or a null input is refused.
    EXPECT_FALSE(pk_proxy::getFileConfig("b.png", nullptr));
    EXPECT_FALSE(pk_proxy::setFileConfig(nullptr, true, true, false));
}

TEST_F(FacadesTest, ImageSettingsTellWhetherTheCacheHoldsTheImage) {
    // With a display configured, the frame buffer cache takes pic.png in. waitUntil polls every 20
    // ms for up to 5000 ms until buffered is reported.
    writeConfigWith("  <displayConfig hw=\"4\" sw=\"0\" rot=\"0\" defaultDispArray=\"0\"/>\n");
    ASSERT_TRUE(tImage(40, 30).savePng(work_ + "/pic.png"));
    start();
    tImageInfo info;
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return pk_proxy::getFileConfig("pic.png", &info) && info.buffered; }, 5000, 20));
    ASSERT_TRUE(pk_proxy::imgBuf_clearImageBufferForFile("pic.png"));
    // The directory part is dropped: /elsewhere/pic.png names the same work file, which is now out
    // of the cache.
    ASSERT_TRUE(pk_proxy::getFileConfig("/elsewhere/pic.png", &info));
    EXPECT_FALSE(info.buffered);
}

// Ids must match as a whole. 1 matches none of the names although several contain it, and 12 is
// not taken for 123. Both 7 and 77 find the one name that holds both.
TEST_F(FacadesTest, ImageIdMatchesOnlyTheWholeId) {
    savePicture(work_ + "/image_id123.png");
    savePicture(work_ + "/image_id12.png");
    savePicture(work_ + "/x_image_id7_image_id77.png");
    start();
    struct Case {
        uint64_t id;
        const char* name;
    };
    const Case cases[] = {
        {12, "image_id12.png"},
        {123, "image_id123.png"},
        {1, ""},
        {7, "x_image_id7_image_id77.png"},
        {77, "x_image_id7_image_id77.png"},
        {0, ""},
    };
    // The id is added to the failure message to show which case failed.
    for (const Case& c : cases) EXPECT_EQ(pk_proxy::getImageNameByUid(c.id), c.name) << c.id;
}

// filePresent writes the file's checksum into sum when given one. The third argument selects the
// system image directory, as getFileContent below shows.
TEST_F(FacadesTest, FilesAreReadByTheirBaseNameOnly) {
    // Not images: the frame buffer cache leaves them alone.
    dir_.file("work/a.txt", "abc");
    dir_.dir("work/Images");
    dir_.file("work/Images/s.txt", "system");
    dir_.file("secret.txt", "outside");
    start();

    tString sum = "stale";
    EXPECT_TRUE(pk_proxy::filePresent("a.txt", &sum, false));
    // The checksum expected for the three bytes abc.
    EXPECT_EQ(sum, "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_TRUE(pk_proxy::filePresent("a.txt", nullptr, false));
    // a.txt is not in work/Images, and the failure also clears sum.
    EXPECT_FALSE(pk_proxy::filePresent("a.txt", &sum, true));
    EXPECT_TRUE(sum.empty());
    EXPECT_FALSE(pk_proxy::filePresent("", &sum, false));
    // A path climbing out of the work directory names the file of that
    // name inside it.
    EXPECT_FALSE(pk_proxy::filePresent("../secret.txt", nullptr, false));
    // A bare .. has no base name and is refused.
    EXPECT_FALSE(pk_proxy::filePresent("..", nullptr, false));

    tBlob blob;
    // The directory part is dropped and the flag selects work/Images, so s.txt is found there.
    ASSERT_TRUE(pk_proxy::getFileContent("/elsewhere/s.txt", &blob, true));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.getBuf()), blob.size()), "system");
    // A missing file leaves the blob empty.
    EXPECT_FALSE(pk_proxy::getFileContent("missing.txt", &blob, false));
    EXPECT_EQ(blob.size(), 0u);
    EXPECT_FALSE(pk_proxy::getFileContent("", &blob, false));
    EXPECT_FALSE(pk_proxy::getFileContent("a.txt", nullptr, false));
    // The path is reduced to its base name inside the work directory. A name ending in a slash has
    // none and gives an empty path.
    EXPECT_EQ(pk_proxy::getFilenameWithPath("x/../a.txt", false), work_ + "/a.txt");
    EXPECT_EQ(pk_proxy::getFilenameWithPath("a/", false), "");
}

// partUpdateOfEpdc 0 reads as empty. The simulated board's first panel reports 120, formatted with
// one decimal.
TEST_F(FacadesTest, ParametersByName) {
    writeConfigWith("  <basic bidMig=\"true\" partUpdateOfEpdc=\"0\"/>\n");
    start();
    EXPECT_EQ(pk_proxy::getParamByStr("epdcAreaPartUpdate"), "");
    EXPECT_EQ(pk_proxy::getParamByStr("epdcTemp0"), "120.0");
    EXPECT_EQ(pk_proxy::getParamByStr("unknown"), "");
    EXPECT_EQ(pk_proxy::getParamByStr(""), "");
}

TEST_F(FacadesTest, SlideshowIntervalAndModeFromTheOperationSettings) {
    // Before start there is no controller, and the interval answers 0.
    EXPECT_EQ(pk_proxy::slideshowInterval(), 0) << "no controller";
    // Mode 2 from the file reads back as PK_OPMODE_SLIDESHOW.
    writeConfigWith("  <operation mode=\"2\" slideshowInterval_sec=\"45\"/>\n");
    start();
    EXPECT_EQ(pk_proxy::slideshowInterval(), 45);
    EXPECT_EQ(pk_proxy::opMode(), PK_OPMODE_SLIDESHOW);
}

TEST_F(FacadesTest, PartialAreaUpdateReadsOne) {
    writeConfigWith("  <basic bidMig=\"true\" partUpdateOfEpdc=\"1\"/>\n");
    start();
    EXPECT_EQ(pk_proxy::getParamByStr("epdcAreaPartUpdate"), "1");
}

// The file holds a minimum of -40 and a heating byte of 7. Both come back corrected: the minimum
// is floored to -25 and the heating flag reads false.
TEST_F(FacadesTest, UpdateParametersKeepTheirFloorAndHeatingFlag) {
    writeConfigWith("  <update minTemp=\"-40\" balanceTime=\"4\" temp=\"-3\"><time hour=\"3600\"/></update>\n"
                "  <heating mode=\"7\"/>\n");
    start();
    tUpdateParameter p;
    // Set to true beforehand, so the read is seen overwriting it.
    p.permanentHeating = true;
    EXPECT_EQ(pk_proxy::getUpdateParameter(&p), 0);
    EXPECT_EQ(p.minTemp, -25);
    EXPECT_EQ(p.balanceTime, 4);
    EXPECT_EQ(p.updateTemp, -3);
    EXPECT_EQ(p.updateTime, 3600u);
    EXPECT_FALSE(p.permanentHeating) << "a mode byte other than 0 or 1 reads false";
    EXPECT_EQ(pk_proxy::getParam(PK_PARAM_UPDATE_TEMP), -3);
    // Any id other than the update temperature answers 0.
    EXPECT_EQ(pk_proxy::getParam(static_cast<tePkParam>(1)), 0);

    DfiLogCapture log;
    // -30 is stored as -25, and the mode byte changes from 7 to 0, so the heating is switched off
    // and that is journalled.
    p.minTemp = -30;
    p.permanentHeating = true;
    EXPECT_TRUE(pk_proxy::setUpdateParameter(&p));
    tUpdateParameter back;
    pk_proxy::getUpdateParameter(&back);
    EXPECT_EQ(back.minTemp, -25);
    EXPECT_TRUE(back.permanentHeating);
    EXPECT_TRUE(log.contains("prxy: heating regime changed"));

    log.clear();
    // Writing the values just read changes nothing in the regime.
    EXPECT_TRUE(pk_proxy::setUpdateParameter(&back));
    EXPECT_FALSE(log.contains("prxy: heating regime changed")) << "the same regime leaves the heating alone";
    EXPECT_FALSE(pk_proxy::setUpdateParameter(nullptr));
    // A null argument still answers 0.
    EXPECT_EQ(pk_proxy::getUpdateParameter(nullptr), 0);
}

// The hardware description lists hw:0 at 85 percent and a radio on ttyO1 tied to system 1, named
// bbb. When the release is asked for, the kernel release must name that system.
TEST_F(FacadesTest, DeviceNodesAndVolumeFromTheHardwareDescription) {
    dir_.dir("work/hw");
    dir_.file("work/hw/pkHw.xml",
              "<?xml version=\"1.0\"?>\n<pkHw>\n  <sys id=\"1\" name=\"bbb\"/>\n"
              "  <audio><device name=\"hw:0\" volMultiplier_percent=\"85\"/></audio>\n"
              "  <serial><device usage=\"radio\" name=\"ttyO1\" refSys=\"1\"/></serial>\n</pkHw>\n");
    start();
    tEnvironment environment;
    // With a release other than bbb, the lookup without the release still finds the node, and the
    // one with it does not.
    environment.kernelRelease = "other";
    ASSERT_TRUE(pk_proxy::setSysEnv(&environment));
    // Device nodes lie below the root prefix like the program's other system paths.
    EXPECT_EQ(pk_proxy::system_getDeviceName("radio", true, false), root_ + "/dev/ttyO1");
    EXPECT_EQ(pk_proxy::system_getDeviceName("radio", false, true), "") << "listed for another system";
    environment.kernelRelease = "bbb";
    ASSERT_TRUE(pk_proxy::setSysEnv(&environment));
    EXPECT_EQ(pk_proxy::system_getDeviceName("radio", false, true), root_ + "/dev/ttyO1");
    EXPECT_EQ(pk_proxy::system_getDeviceName("nothing", false, false), "");
    EXPECT_EQ(pk_proxy::system_getDeviceName("", false, false), "");
    tHwConfig hw;
    // Revision 3 is not the loud board, so the table's 85 and the default 100 come back unchanged.
    hw.baseRevision = 3;
    ASSERT_TRUE(pk_proxy::setHwCfg(&hw, false));
    EXPECT_EQ(pk_proxy::getVolumeMultiplierForDevice("hw:0"), 85u);
    EXPECT_EQ(pk_proxy::getVolumeMultiplierForDevice("hw:9"), 100u);
    // The revision 5 board halves every factor.
    hw.baseRevision = 5;
    // Revision 5 halves with integer division: 85 gives 42 and 100 gives 50. Asking for the board
    // id to be saved makes the controller thread journal the save.
    ASSERT_TRUE(pk_proxy::setHwCfg(&hw, true));
    EXPECT_TRUE(waitForLog("prxy: save bid took")) << "the board record is written on the controller thread";
    EXPECT_EQ(pk_proxy::getVolumeMultiplierForDevice("hw:0"), 42u);
    EXPECT_EQ(pk_proxy::getVolumeMultiplierForDevice("hw:9"), 50u);
}

// The built-in lu account accepts the default password as typed. Its digest and a wrong password
// both give 0, and the default password counts as not safe.
TEST_F(FacadesTest, AuthorizationTakesTheTypedPassword) {
    start();
    const tString typed = tUserStore::BUILTIN_DEFAULT_PASSWORD;
    const int lu = pk_proxy::cfg_authorizeUser("lu", typed);
    EXPECT_NE(lu, 0);
    EXPECT_TRUE(pk_proxy::user_isLu(lu));
    EXPECT_TRUE(pk_proxy::userHasRight_ts(lu, rightConfig));
    EXPECT_EQ(pk_proxy::cfg_authorizeUser("lu", typed.sha1()), 0) << "a digest is no password";
    EXPECT_EQ(pk_proxy::cfg_authorizeUser("lu", "wrong"), 0);
    EXPECT_FALSE(pk_proxy::userPwIsSafe(lu));
}

// A new account starts with the added-account default password. Each change is journalled with the
// user number, and a second removal fails.
TEST_F(FacadesTest, AccountChangesAreLogged) {
    start();
    DfiLogCapture log;
    ASSERT_TRUE(pk_proxy::user_add("anna"));
    EXPECT_TRUE(log.contains("prxy: successful added new user"));
    const int anna = pk_proxy::cfg_authorizeUser("anna", tUserStore::ADDED_DEFAULT_PASSWORD);
    ASSERT_NE(anna, 0);
    EXPECT_TRUE(pk_proxy::user_setRight(anna, rightImages, true));
    EXPECT_TRUE(pk_proxy::user_hasRight(anna, rightImages));
    EXPECT_TRUE(pk_proxy::user_changePassword(anna, tUserStore::ADDED_DEFAULT_PASSWORD, "n3w-Secret"));
    EXPECT_TRUE(log.contains("prxy: successful changed password for user " + std::to_string(anna)));
    EXPECT_FALSE(pk_proxy::user_changePassword(anna, "guess", "other"));
    EXPECT_TRUE(log.contains("prxy: changing password for user " + std::to_string(anna) + " failed"));
    EXPECT_EQ(pk_proxy::cfg_authorizeUser("anna", "n3w-Secret"), anna);
    EXPECT_TRUE(pk_proxy::user_remove(anna));
    EXPECT_TRUE(log.contains("prxy: successful removed user " + std::to_string(anna)));
    EXPECT_FALSE(pk_proxy::user_remove(anna));
    EXPECT_TRUE(log.contains("prxy: removing new user " + std::to_string(anna) + " failed"));
}

// Category 1 level 2 starts selected, and clearing it leaves level 1 on. Category 7 does not
// exist, so the set writes nothing and the read answers false.
TEST_F(FacadesTest, JournalTakesOnlySelectedCategoriesAndLevels) {
    start();
    ASSERT_TRUE(pk_proxy::log_getEventLogSelected_ts(1, 2));
    pk_proxy::log_setEventLogSelected(1, 2, false);
    EXPECT_FALSE(pk_proxy::log_getEventLogSelected_ts(1, 2));
    EXPECT_TRUE(pk_proxy::log_getEventLogSelected_ts(1, 1));
    pk_proxy::log_setEventLogSelected(7, 0, false);  // no such category: nothing written
    EXPECT_FALSE(pk_proxy::log_getEventLogSelected_ts(7, 0));
    EXPECT_FALSE(pk_proxy::log_getEventLogSelected_ts(0, 3));

    // Only the event whose category and level are both selected reaches the journal.
    pk_proxy::events_addEvent_("left out", 1, 2, nullptr, "ref.png");
    pk_proxy::events_addEvent_("kept", 1, 1, nullptr, "ref.png");
    pk_proxy::events_addEvent_("no such category", 9, 0, nullptr, "");
    // The controller's own thread may journal too: look at the texts.
    std::vector<std::string> texts;
    pk_messageEvent event;
    // Reads every stored event by index, whatever else the controller logged meanwhile.
    for (unsigned i = 0; i < pk_proxy::events_count(); ++i)
        if (pk_proxy::getEvent(&event, i)) texts.push_back(event.text);
    auto has = [&](const char* text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
    EXPECT_TRUE(has("kept"));
    EXPECT_FALSE(has("left out"));
    EXPECT_FALSE(has("no such category"));
}

// Saving works while the controller runs. After the soft exit event, once poll answers false, a
// further save is refused.
TEST_F(FacadesTest, JournalIsNotSavedAfterTheLastSave) {
    pk_proxy& proxy = start();
    EXPECT_TRUE(pk_proxy::events_save());
    ASSERT_TRUE(pk_proxy::addDeviceEvent(PK_EVENT_SOFT_EXIT, tStringList()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !proxy.poll(); }, 2000));
    EXPECT_FALSE(pk_proxy::events_save());
}

TEST_F(FacadesTest, AmplifierThatDoesNotFollowIsAFailure) {
    // The line numbers of the revision 5 board, needed to make its lines stick.
    const pk_gpio::Lines lines = pk_gpio::linesOfRevision(5);
    start();
    EXPECT_TRUE(pk_proxy::enableAudioAmplifier(true));
    EXPECT_TRUE(pk_proxy::get_enableAudioAmplifier());
    EXPECT_TRUE(pk_proxy::unmuteAudioAmplifier(false));
    EXPECT_FALSE(pk_proxy::get_unmuteAudioAmplifier());

    // With both lines held low, asking for high fails and is journalled. Asking for low succeeds
    // because the line is already there.
    board_.setLineStuck(lines.audioAmplifier, false);
    board_.setLineStuck(lines.audioAmplifierUnmute, false);
    DfiLogCapture log;
    EXPECT_FALSE(pk_proxy::enableAudioAmplifier(true));
    EXPECT_TRUE(log.contains("prxy: ena audio amp failed"));
    EXPECT_FALSE(pk_proxy::unmuteAudioAmplifier(true));
    EXPECT_TRUE(log.contains("prxy: unmute audio amp failed"));
    EXPECT_TRUE(pk_proxy::enableAudioAmplifier(false)) << "the line is where it was asked to be";
}

// Quiet at first because neither direction was seen, and TX alone is not enough. Direction 2 is
// ignored. Renewing RX at 89 s keeps RX alive, but at 90 s TX has run out.
TEST_F(FacadesTest, TrafficCountsAsQuietUntilBothDirectionsAreSeen) {
    start();
    EXPECT_TRUE(pk_proxy::trafficTimeoutOccured());
    pk_proxy::notifyTraffic(TRAFFIC_TX);
    EXPECT_TRUE(pk_proxy::trafficTimeoutOccured());
    pk_proxy::notifyTraffic(TRAFFIC_RX);
    pk_proxy::notifyTraffic(static_cast<teTrafficDirection>(2));
    EXPECT_FALSE(pk_proxy::trafficTimeoutOccured());
    clock_->advanceMs(89000);
    EXPECT_FALSE(pk_proxy::trafficTimeoutOccured());
    pk_proxy::notifyTraffic(TRAFFIC_RX);
    clock_->advanceMs(1000);
    EXPECT_TRUE(pk_proxy::trafficTimeoutOccured()) << "sending stopped 90 s ago";
}

// The settings are written, read back, saved to cfg.xml, and the running language is switched.
// Null outputs on reading are accepted.
TEST_F(FacadesTest, GeneralDeviceConfigRoundTrip) {
    start();
    EXPECT_TRUE(pk_proxy::setGeneralDeviceConfig("Stop 7", PK_LANG_GERMAN, 47.5f, 9.25f));
    tString name;
    tePkLang lang = PK_LANG_ENGLISH;
    float latitude = 0, longitude = 0;
    EXPECT_TRUE(pk_proxy::getGeneralDeviceConfig(&name, &lang, &latitude, &longitude));
    EXPECT_EQ(name, "Stop 7");
    EXPECT_EQ(lang, PK_LANG_GERMAN);
    EXPECT_FLOAT_EQ(latitude, 47.5f);
    EXPECT_FLOAT_EQ(longitude, 9.25f);
    EXPECT_EQ(pk_lang::getLangIdx(), PK_LANG_GERMAN);
    tBlob saved;
    ASSERT_TRUE(saved.loadFromFile((work_ + "/cfg.xml").c_str()));
    EXPECT_NE(std::string(reinterpret_cast<const char*>(saved.getBuf()), saved.size()).find("Stop 7"),
              std::string::npos);
    EXPECT_TRUE(pk_proxy::getGeneralDeviceConfig(&name, nullptr, nullptr, nullptr));
}

// The eth0 option is read at each enaEth0 call: off brings eth0 down and on brings it up, in that
// order on the board and in the journal.
TEST_F(FacadesTest, EthernetFollowsItsOption) {
    start();
    DfiLogCapture log;
    pk_proxy::set_globalBool(CFG_BOOL_ETH0_ENA, false);
    pk_proxy::enaEth0();
    pk_proxy::set_globalBool(CFG_BOOL_ETH0_ENA, true);
    pk_proxy::enaEth0();
    EXPECT_EQ(actionsSinceStart(), (std::vector<std::string>{"eth0 down", "eth0 up"}));
    EXPECT_GE(log.indexOf("netW: power down eth0"), 0);
    EXPECT_GT(log.indexOf("netW: power up eth0"), log.indexOf("netW: power down eth0"));
}

// useMobileUart=1 turns BBB3V on at start. A manual switch-off then reads back as off.
TEST_F(FacadesTest, ManualSupplyChoiceOverridesTheConfiguration) {
    writeConfigWith("  <basic bidMig=\"true\" useMobileUart=\"1\"/>\n");
    start();
    EXPECT_TRUE(pk_proxy::get_enableBBB3V());
    EXPECT_TRUE(pk_proxy::enableBBB3V(false));
    EXPECT_FALSE(pk_proxy::get_enableBBB3V());
}

// After a refresh, free RAM is a percentage above 0 and at most 100. The application's share is at
// most 100.
TEST_F(FacadesTest, MemoryShares) {
    start();
    pk_proxy::proc_refreshProcessState();
    const uint8_t freeRam = pk_proxy::getFreeRam_percent();
    EXPECT_GT(freeRam, 0);
    EXPECT_LE(freeRam, 100);
    EXPECT_LE(pk_proxy::sys_getApplicationRam(), 100);
}

// Without a controller each facade answers its neutral value.
TEST(FacadesWithoutController, AnswerDefaults) {
    // Without a controller every facade answers empty, 0 or false, and the volume answers 100.
    EXPECT_TRUE(pk_proxy::listAvailableImages(false).empty());
    EXPECT_TRUE(pk_proxy::listSystemImages().empty());
    EXPECT_TRUE(pk_proxy::getImageNameByUid(1).empty());
    EXPECT_EQ(pk_proxy::getParam(PK_PARAM_UPDATE_TEMP), 0);
    EXPECT_EQ(pk_proxy::getParamByStr("epdcTemp0"), "");
    EXPECT_EQ(pk_proxy::getVolumeMultiplierForDevice("hw:0"), 100u);
    EXPECT_EQ(pk_proxy::system_getDeviceName("gps", false, false), "");
    EXPECT_EQ(pk_proxy::cfg_authorizeUser("lu", tUserStore::BUILTIN_DEFAULT_PASSWORD), 0);
    EXPECT_FALSE(pk_proxy::user_add("x"));
    EXPECT_FALSE(pk_proxy::enableAudioAmplifier(true));
    EXPECT_FALSE(pk_proxy::trafficTimeoutOccured());
    EXPECT_EQ(pk_proxy::events_count(), 0u);
    EXPECT_FALSE(pk_proxy::log_getEventLogSelected_ts(0, 0));
    tImageInfo info;
    EXPECT_FALSE(pk_proxy::getFileConfig("a.png", &info));

    // Outputs are preset to values other than the fallbacks, so the test can see them left alone.
    tString name = "kept";
    tePkLang lang = PK_LANG_GERMAN;
    float latitude = 1, longitude = 1;
    EXPECT_FALSE(pk_proxy::getGeneralDeviceConfig(&name, &lang, &latitude, &longitude));
    EXPECT_EQ(name, "kept") << "outputs untouched without controller";
    EXPECT_FALSE(pk_proxy::setGeneralDeviceConfig("x", PK_LANG_GERMAN, 0, 0));
}

} // namespace

// The start sets the processor speed and the wired Ethernet from the
// settings, through the board (never the host's own tools).
TEST_F(FacadesTest, StartSetsProcessorSpeedAndEthernetFromTheSettings) {
    // Two settings, the defaults and a powered-down CPU with eth0 off, each paired with the board
    // actions its start must produce.
    struct Case {
        const char* body;
        std::vector<std::string> actions;
    } cases[] = {
        {"", {"eth0 up", "cpu high speed"}},
        {"  <basic powerDownCpu=\"true\"/>\n  <options><optionBool name=\"eth0Ena\" value=\"no\"/></options>\n",
         {"eth0 down", "cpu low speed"}},
    };
    for (const Case& c : cases) {
        writeConfigWith(c.body);
        // Counting before start means only this start's actions are compared. proxy_.reset ends
        // the controller before the next case.
        const size_t before = board_.systemActions().size();
        start();
        const std::vector<std::string> all = board_.systemActions();
        EXPECT_EQ(c.actions, std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()))
            << c.body;
        EXPECT_TRUE(logged(c.actions[0] == "eth0 up" ? "netW: power up eth0" : "netW: power down eth0"));
        proxy_.reset();
    }
    // The host's network and CPU-speed commands must never run; every change goes through the
    // board.
    for (const auto& call : runner_->calls()) {
        EXPECT_NE(call.at(0), "ifconfig");
        EXPECT_NE(call.at(0), "cpufreq-set");
    }
}
