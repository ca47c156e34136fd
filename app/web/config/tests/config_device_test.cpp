// The device sections of the configuration page and their form actions:
// what the sections show and what a submitted form stores.
#include <gtest/gtest.h>

#include "config_test_device.h"
#include "core/cfg_structs.h"
#include "core/cfg_values.h"
#include "core/image_operation_settings.h"
#include "core/tDisplayConfig.h"
#include "core/tDisplayUnitArray.h"
#include "core/tFrameList.h"
#include "json/tJson.h"
#include "webconfig/pk_wa_configDevice.h"
#include "webconfig/pk_wjx_frames.h"
#include "webconfig/pk_wp_config.h"
#include "webcore/pk_web_dropDownChoices.h"

namespace {

using cfgtest::device;
using cfgtest::has;

// The controller records the device sections read and write.
struct tDeviceRecords {
    // Read and written through auxCntrl_getCfg/auxCntrl_setCfg; the radio tests fill its fields
    // and the illumination test sets opMode.
    tAuxControl aux;
    tEpdcOpCfg op;
    tEpdcConfig ports;
    tPcdiParam pcdi;
    tHwConfig hw;
    tstImageOperationSettings image;
    // Indexed by teCfgValueBool and zero-initialised, so every flag starts false and only a
    // submitted form can set one.
    bool options[CFG_BOOL_COUNT] = {};
    // Starts at 50, inside the store's 10 to 100 bounds, so a rejected submission shows up as the
    // value staying 50.
    int imgBufferCount = 50;
    int partialEvery = 0;
    // Starts at 3; rejected addresses in the station bus test are recognised by this value staying
    // 3.
    int kelosAddress = 3;
    // Counts pcdiInit calls: one per customer device interface submission that gets through.
    int pcdiInits = 0;
    // Counts setImageSettings calls, so a test can tell an action that stored nothing from one
    // that stored the same values.
    int imageSets = 0;
    // Quarter turns: returned by deviceRotation and applied to the display model that
    // dispCfg_getCopy builds.
    int rotation = 0;
    // Index of the built-in hardware configuration that dispCfg_getCopy selects.
    uint16_t hwIndex = 0;
    std::vector<tFrame> frames;
    // Counts imgConfigChanged calls; a stored display or frame change should trigger exactly one.
    int renders = 0;
    tString selection;  // the last display selection asked for
};
// The fakes are captureless lambdas, so they reach the records through this one global; SetUp
// resets it before each test.
tDeviceRecords rec;

// Built once on first use, from cfgtest::fakeMethods() with the device-section entries replaced;
// the lambdas read rec when called, so one instance serves every test.
tstPkGeneralMethods& methods() {
    static tstPkGeneralMethods m = [] {
        tstPkGeneralMethods t = cfgtest::fakeMethods();
        t.auxCntrl_getCfg = [](tAuxControl* out) { *out = rec.aux; };
        t.auxCntrl_setCfg = [](tAuxControl* in) { rec.aux = *in; };
        t.getEpdcOpCfg = [](tEpdcOpCfg* out) {
            *out = rec.op;
            return true;
        };
        t.setEpdcOpCfg = [](tEpdcOpCfg* in) {
            rec.op = *in;
            return true;
        };
        t.getEpdcConfig = [](tEpdcConfig* out) { *out = rec.ports; };
        t.pcdi_getCfg = [](tPcdiParam* out) { *out = rec.pcdi; };
        t.pcdi_setCfg = [](tPcdiParam* in) { rec.pcdi = *in; };
        t.getHwCfg = [](tHwConfig* out) {
            *out = rec.hw;
            return true;
        };
        // Reads the flag array directly; the index is whatever key the page or action asks for.
        t.get_globalBool = [](teCfgValueBool i) { return rec.options[i]; };
        t.set_globalBool = [](teCfgValueBool i, bool v) { rec.options[i] = v; };
        // The store's bounds: buffer count 10 to 100, complete update every 0 to 30000.
        t.get_globalInt = [](teCfgVlaueInt i) {
            // Any key other than the buffer count reads partialEvery, so the complete-update
            // interval and every other integer option share one record.
            return i == CFG_INT_IMG_BUFFER_COUNT ? rec.imgBufferCount : rec.partialEvery;
        };
        t.set_globalInt = [](teCfgVlaueInt i, int v) {
            // Values outside the bounds are dropped without a word: 5 or 500 leave the count at
            // 50, while 10 and 100 are taken.
            if (i == CFG_INT_IMG_BUFFER_COUNT && v >= 10 && v <= 100) rec.imgBufferCount = v;
            if (i == CFG_INT_PARTIAL_UPDATE_COMPLETE_EVERY && v >= 0 && v <= 30000) rec.partialEvery = v;
        };
        // Reports zero frames and leaves the list untouched.
        t.getFrameList = [](tFrameList*, bool) { return 0; };
        // The order matters: the wait icon drop-down lists them as wait.png, then logo.png.
        t.listSystemImages = [] { return tStringList{"wait.png", "logo.png"}; };
        // Builds a fresh model on each call, selects hardware rec.hwIndex and its first software
        // configuration, then applies rec.rotation; if either selection fails it returns false and
        // copies nothing.
        t.dispCfg_getCopy = [](tDisplayConfig* out) {
            tDisplayConfig model;
            if (!model.selectHwConfig(rec.hwIndex) || !model.selectSwConfigByIndex(0)) return false;
            model._setDeviceRotation(rec.rotation);
            return model.getCopy(out);
        };
        // The display load answer carries this number as its Id.
        t.getDeviceSerial = [] { return 4711u; };
        // Records the four arguments as "display software rotation clear", so a test can check the
        // whole selection with one string.
        t.selectSwConfigAndDeviceRotation = [](uint16_t display, uint16_t sw, int8_t rotation, bool clear) {
            rec.selection = tString::sprintfmt("%u %u %d %d", display, sw, rotation, clear);
            return true;
        };
        return t;
    }();
    return m;
}

// Returns a new set of page calls on each call; every page or action built in these tests gets its
// own copy, all backed by the same global records.
webconfig::tConfigPageCalls calls() {
    webconfig::tConfigPageCalls c = cfgtest::fakeCalls();
    c.getImageSettings = [](tstImageOperationSettings* out) { *out = rec.image; };
    c.setImageSettings = [](const tstImageOperationSettings& s) {
        rec.image = s;
        ++rec.imageSets;
        // Each stored image setting adds exactly one save entry, which lets a test see that a
        // submission saves once.
        cfgtest::device.saves.push_back("imaging settings");
        return true;
    };
    // The e-paper section shows this as its maximum clock ("24Mhz"), though a submitted 30 MHz is
    // still stored.
    c.maxSpiFreq_MHz = [] { return 24; };
    // The same 0 to 30000 bounds are reported for every integer option.
    c.optionIntBounds = [](teCfgVlaueInt, int* min, int* max) {
        *min = 0;
        *max = 30000;
        return true;
    };
    c.pcdiInit = [] { ++rec.pcdiInits; };
    c.deviceRotation = [] { return rec.rotation; };
    c.frames = [] { return rec.frames; };
    // Replaces the whole list; a frame left out of the argument is gone afterwards.
    c.replaceFrames = [](const std::vector<tFrame>& frames) {
        rec.frames = frames;
        return true;
    };
    c.imgConfigChanged = [] { ++rec.renders; };
    c.kelosAddress = [] { return rec.kelosAddress; };
    c.setKelosAddress = [](uint8_t a) {
        rec.kelosAddress = a;
        // One of the two save entries the station bus test expects for an accepted address comes
        // from here.
        cfgtest::device.saves.push_back("set kelos address");
    };
    return c;
}

class DeviceSections : public ::testing::Test {
protected:
    // Resets both the fake device and the records, then makes the viewer a reseller with every
    // right, so all device sections are allowed unless a test narrows this.
    void SetUp() override {
        device = cfgtest::tFakeDevice();
        rec = tDeviceRecords();
        device.role = roleReseller;
        device.rights = rightAll;
    }
    // Constructed with the fixture, before SetUp runs; that is harmless because its calls read the
    // globals only when used.
    pk_wp_config page{nullptr, &methods(), calls()};
    // Renders the whole page anew on each call, so changes to rec or device between calls show up.
    tString content() { return page.pageContent(page.viewerOf(nullptr)); }

    template <typename Action>
    void submit(const char* query) {
        Action action(nullptr, &methods(), calls());
        action.handleAction(query);
    }
};

// Illumination and customer device interface sections also depend on their features, so both are
// switched on here.
TEST_F(DeviceSections, ResellerWithTheRightSeesTheSectionsAndLinks) {
    device.basic.illuminationEna = true;
    device.basic.pcdiEna = true;
    const tString page = content();
    for (const char* anchor :
         {"idAncKelos", "idAncEpdCntrl", "idAncIllumination", "idAncLuRadio", "idAncImgConv", "idAncPcdi"}) {
        // Each section must appear both as a list entry and as a link in the navigation bar.
        EXPECT_TRUE(has(page, tString("<li id=\"navid") + anchor + "\"")) << anchor;
        EXPECT_TRUE(has(page, tString("href=\"#navid") + anchor + "\"")) << anchor;
    }
}

// An administrator with only the configuration right and no device features switched on gets none
// of the device sections.
TEST_F(DeviceSections, SwitchedOffFeaturesAndMissingRightsLeaveSectionsOut) {
    device.role = roleAdmin;
    device.rights = rightConfig;
    const tString page = content();
    for (const char* anchor :
         {"idAncKelos", "idAncEpdCntrl", "idAncIllumination", "idAncLuRadio", "idAncImgConv", "idAncPcdi"})
        EXPECT_FALSE(has(page, tString("<li id=\"navid") + anchor + "\"")) << anchor;
}

// --- e-paper controllers ---

TEST_F(DeviceSections, EpdcBufferCountIsStoredOnlyWithinItsBounds) {
    struct Case {
        const char* count;
        int stored;
    };
    // 5 and 500 lie outside 10 to 100 and "x" is no number, so each leaves 50; 10 and 100 show
    // that both bounds are inclusive.
    for (const Case& c : {Case{"5", 50}, Case{"500", 50}, Case{"10", 10}, Case{"100", 100}, Case{"x", 50}}) {
        // Reset for each case so a value accepted in one case cannot hide a rejection in the next.
        rec.imgBufferCount = 50;
        submit<pk_wa_configEpdc>((tString("cfgCountBufferdImages=") + c.count).c_str());
        EXPECT_EQ(rec.imgBufferCount, c.stored) << c.count;
    }
}

TEST_F(DeviceSections, EpdcSubmitStoresClockIntervalFlagsAndWaitIcon) {
    // Set to a non-zero value so the test can see the submission switch partial updates off (0).
    rec.partialEvery = 7;
    // "..%2Fwait.png" decodes to "../wait.png"; the stored icon keeps only the name.
    submit<pk_wa_configEpdc>(
        "cfgEpdcSpiFreq=30&cfgEpdcStayPowered=on&cfgStartupEpdcParallelUpdate=on&cfgEpdcWaitIconEna=on"
        "&cfgEpdcWaitIcon=..%2Fwait.png&cfgEpdcWaitIconPort=2&cfgHorAlign=1&cfgVerAlign=9");
    // 30 from the form becomes 30000000 Hz: the form is in MHz, the record in Hz.
    EXPECT_EQ(rec.op.spiFreqHz, 30000000u);  // above the shown maximum, still taken
    EXPECT_EQ(rec.op.whiteImageInterval, 10);  // the disabled box is not sent
    EXPECT_TRUE(rec.options[CFG_BOOL_EPDC_STAY_POWERED]);
    EXPECT_TRUE(rec.options[CFG_BOOL_EPDC_PARALLEL_UPDATE]);
    // Unchecked boxes are absent from the query, so this flag is stored as false.
    EXPECT_FALSE(rec.options[CFG_BOOL_EPDC_CLEAR_NOT_INVOLVED]);
    EXPECT_EQ(rec.partialEvery, 0);  // partial updates are switched off
    EXPECT_TRUE(rec.op.waitIconEnaOnKeyStroke);
    EXPECT_EQ(rec.op.waitIcon, "wait.png");
    EXPECT_EQ(rec.op.waitIconPort, 2);
    EXPECT_EQ(rec.op.horAlign, 1);
    EXPECT_EQ(rec.op.verAlign, 0);  // out of range: kept
    // One save entry and one footer message for the whole form.
    EXPECT_EQ(device.saves, tStringList{"epdc cfg"});
    EXPECT_EQ(device.footer, tStringList{"epdc config saved"});
}

TEST_F(DeviceSections, EpdcSectionShowsPartialUpdateOnlyWhenSwitchedOnAndActivePortsOnly) {
    // Only ports 1 and 3 are active, so the wait icon port list should offer just these two.
    rec.ports.port[1].active = true;
    rec.ports.port[3].active = true;
    // The e-paper section only: the basic section has a switch of that name.
    tString page = content().strAfter("<li id=\"navididAncEpdCntrl\"");
    EXPECT_FALSE(has(page, "EpdcPartialUpdate"));
    // 24 comes from maxSpiFreq_MHz in the page calls.
    EXPECT_TRUE(has(page, " 24Mhz)"));
    EXPECT_TRUE(has(page, "disabled"));  // white image box while not stay-powered
    // Slices out the option list of the wait icon port drop-down, from its name to the closing
    // tag.
    const tString ports = page.strAfter("name=\"cfgEpdcWaitIconPort\"").strBefor("</select>");
    EXPECT_FALSE(has(ports, "value=\"0\""));
    EXPECT_TRUE(has(ports, "value=\"1\""));
    EXPECT_TRUE(has(ports, "value=\"3\""));

    // With the feature switched on the partial update controls appear, and a submitted 25 lies
    // within 0 to 30000 and is stored.
    device.basic.partialUpdateEna = true;
    rec.partialEvery = 12;
    page = content();
    EXPECT_TRUE(has(page, "activeEpdcPartialUpdate"));
    submit<pk_wa_configEpdc>("activeEpdcPartialUpdate=on&rangeEpdcPartialUpdate=25");
    EXPECT_EQ(rec.partialEvery, 25);
}

TEST_F(DeviceSections, WaitIconIsChosenAmongTheSystemImages) {
    rec.op.waitIcon = "logo.png";
    const std::string icons = content().strAfter("name=\"cfgEpdcWaitIcon\"").strBefor("</select>");
    // An empty option comes first, then the system images in listing order, with the stored icon
    // marked selected.
    EXPECT_EQ(icons, " size=\"1\"><option></option><option>wait.png</option><option selected=\"selected\">logo.png</option>");
}

// --- radio module ---

TEST_F(DeviceSections, RadioActionNeedsEveryRight) {
    // addAccount returns the user index that allowedFor takes.
    const int onlyConfig = cfgtest::addAccount("config", roleAdmin, rightConfig);
    const int all = cfgtest::addAccount("all", roleReseller, rightAll);
    // An administrator with only the configuration right is refused; a reseller with every right
    // is allowed.
    pk_wa_configLuRadio action(nullptr, &methods(), calls());
    EXPECT_FALSE(action.allowedFor(onlyConfig));
    EXPECT_TRUE(action.allowedFor(all));
}

TEST_F(DeviceSections, RadioFormSubmittedUnchangedStoresTheSameRecord) {
    // Every field gets a value other than its default, so a field the round trip lost would show
    // as changed.
    rec.aux.role = 1;
    rec.aux.dataRate = 3;
    rec.aux.channelMask = 0xbeef;
    rec.aux.panId = 0x0102;
    rec.aux.authSeq = 0x12345678;
    rec.aux.traceLevel = 4;
    rec.aux.validMasters[2] = 0x0011223344556677ull;
    const tString page = content();
    // Upper-cased so a hexadecimal rendering of the key in either letter case would be caught.
    EXPECT_FALSE(has(page.toUpper(), "12345678"));  // the secret is not shown

    // What a browser sends back from the page as shown.
    tString query;
    for (const char* name : {"cfgLuRadioChannelMask", "cfgLuRadioPanId", "cfgLuRadioScanTime", "cfgLuRadioSleepTime",
                             "cfgLuRadioTL", "cfgLuRadioMasterMac0", "cfgLuRadioMasterMac1", "cfgLuRadioMasterMac2",
                             "cfgLuRadioMasterMac3"}) {
        // For each named field the first value attribute after its name is sent back as it stands,
        // as a browser would.
        const tString field = page.strAfter((tString("name=\"") + name + "\"").c_str());
        const tString value = field.strAfter("value=\"").strBefor("\"");
        query += tString(name) + "=" + value + "&";
    }
    // The shown role 1 goes back as "Slave", and an empty key keeps the stored one.
    query += "cfgLuRadioRole=Slave&cfgLuRadioDataRate=3&cfgLuRadioAuthSeq=";
    const tAuxControl before = rec.aux;
    submit<pk_wa_configLuRadio>(query.c_str());
    EXPECT_EQ(rec.aux.role, before.role);
    EXPECT_EQ(rec.aux.dataRate, before.dataRate);
    EXPECT_EQ(rec.aux.channelMask, before.channelMask);
    EXPECT_EQ(rec.aux.panId, before.panId);
    EXPECT_EQ(rec.aux.scanTime_ms, before.scanTime_ms);
    EXPECT_EQ(rec.aux.sleepTime_ms, before.sleepTime_ms);
    EXPECT_EQ(rec.aux.authSeq, before.authSeq);  // empty keeps it
    EXPECT_EQ(rec.aux.traceLevel, before.traceLevel);
    // Checks every master slot, not just slot 2 that was set.
    for (int i = 0; i < tAuxControl::MASTER_COUNT; ++i) EXPECT_EQ(rec.aux.validMasters[i], before.validMasters[i]);
    EXPECT_EQ(device.saves, tStringList{"radio cfg"});
}

TEST_F(DeviceSections, RadioTakesTheTypedValuesAndTheSlidersLeftEnd) {
    // "Master" stores role 0. A trace level of -1 is the slider's left end and is taken. "zz" is
    // no hexadecimal number, and 10000 read as hex is 0x10000, one bit wider than 16.
    submit<pk_wa_configLuRadio>("cfgLuRadioRole=Master&cfgLuRadioTL=-1&cfgLuRadioAuthSeq=0xCAFE0001"
                                "&cfgLuRadioPanId=zz&cfgLuRadioChannelMask=10000");
    EXPECT_EQ(rec.aux.role, 0u);
    EXPECT_EQ(rec.aux.traceLevel, -1);
    EXPECT_EQ(rec.aux.authSeq, 0xCAFE0001u);
    EXPECT_EQ(rec.aux.panId, tAuxControl().panId);            // not hexadecimal: kept
    EXPECT_EQ(rec.aux.channelMask, tAuxControl().channelMask);  // wider than 16 bits: kept
}

TEST_F(DeviceSections, RadioSectionOnlyForEveryRight) {
    // Every right but the test right is not enough for the radio section.
    device.rights = rightAll & ~rightTest;
    EXPECT_FALSE(has(content(), "navidAncLuRadio"));
    device.rights = rightAll;
    // The trace level slider runs from -1 to 10 in steps of 1.
    EXPECT_TRUE(has(content(), "name=\"cfgLuRadioTL\" min=\"-1\" max=\"10\" step=\"1\" value=\"-1\""));
}

// --- image conversion ---

TEST_F(DeviceSections, ImageConversionColourDepthByOptionText) {
    struct Case {
        const char* text;
        tePkColorDepth stored;
    };
    // The option text decides: "4Bit" and "1Bit" are offered, "8Bit" is not, so the last case
    // keeps the 4-bit setting.
    for (const Case& c : {Case{"4Bit", PK_COLOR_DEPTH_4BIT}, Case{"1Bit", PK_COLOR_DEPTH_1BIT},
                          Case{"8Bit", PK_COLOR_DEPTH_4BIT}}) {
        // Reset for each case so the "8Bit" case shows the value kept rather than an earlier
        // case's value.
        rec.image.ditherColorDepth = PK_COLOR_DEPTH_4BIT;
        submit<pk_wa_configImageConversion>((tString("cfgColorDepth=") + c.text).c_str());
        EXPECT_EQ(rec.image.ditherColorDepth, c.stored) << c.text;
    }
    // indexOfSelectedOption gives 1 for "4Bit", and -1 for a text the drop-down does not offer.
    EXPECT_EQ(pk_web_htmlDropDown_colorDepth(0).indexOfSelectedOption("4Bit"), 1);
    EXPECT_EQ(pk_web_htmlDropDown_colorDepth(0).indexOfSelectedOption("8Bit"), -1);
}

TEST_F(DeviceSections, ImageConversionStoresFlagsAndValuesAndSavesOnce) {
    // STRETCH is set beforehand; since its box is not in the query, the submission should clear
    // it.
    rec.image.flags = tstImageOperationSettings::STRETCH;
    submit<pk_wa_configImageConversion>(
        "cfgDitherEna=on&cfgGammaEna=on&cfgGammaValue=2.2&cfgBrightLinValue=-3&cfgDitherAlgorithmn=3");
    EXPECT_EQ(rec.image.flags, tstImageOperationSettings::DITHER | tstImageOperationSettings::GAMMA_CORRECTION);
    EXPECT_FLOAT_EQ(rec.image.gammaCorrectionValue, 2.2f);
    EXPECT_FLOAT_EQ(rec.image.brightenLinearValue, 1.0f);  // out of range: kept
    // The submitted algorithm number 3 is expected to store PK_DITHER_BURKES.
    EXPECT_EQ(rec.image.ditherAlgorithm, PK_DITHER_BURKES);
    EXPECT_EQ(device.saves, tStringList{"imaging settings"});
}

TEST_F(DeviceSections, ActionsWithoutQueryChangeNothing) {
    rec.image.flags = tstImageOperationSettings::DITHER;
    // A null query and an empty one must both be ignored by every action: nothing stored, no save,
    // no interface re-initialisation.
    submit<pk_wa_configImageConversion>(nullptr);
    submit<pk_wa_configImageConversion>("");
    submit<pk_wa_configEpdc>(nullptr);
    submit<pk_wa_configLuRadio>("");
    submit<pk_wa_configPcdi>(nullptr);
    submit<pk_wa_configChangeKelos>("");
    EXPECT_EQ(rec.imageSets, 0);
    EXPECT_EQ(rec.image.flags, tstImageOperationSettings::DITHER);
    EXPECT_TRUE(device.saves.empty());
    EXPECT_EQ(rec.pcdiInits, 0);
}

// --- customer device interface ---

TEST_F(DeviceSections, PcdiLimitsTimesAndCutsNames) {
    struct Case {
        const char* query;
        uint16_t waitTime;
        uint32_t interval;
    };
    // The fallback time is capped at 7200 (10000 and 70000 both give 7200). An interval of -1
    // gives 31536000, the number of seconds in 365 days, 0 is taken as 0, and 30 and 60 pass
    // unchanged.
    for (const Case& c : {Case{"cfgPcdiFallbackTime=10000&cfgPcdiSendStateInterval=-1", 7200, 31536000},
                          Case{"cfgPcdiFallbackTime=70000&cfgPcdiSendStateInterval=0", 7200, 0},
                          Case{"cfgPcdiFallbackTime=30&cfgPcdiSendStateInterval=60", 30, 60}}) {
        submit<pk_wa_configPcdi>(c.query);
        EXPECT_EQ(rec.pcdi.defaultImageFallbackTime, c.waitTime) << c.query;
        EXPECT_EQ(rec.pcdi.sendNotificationStatus, c.interval) << c.query;
    }
    // Image paths keep only their last name: "%2Fetc%2Fpasswd" gives "passwd", and
    // "C:%5Crt%5Clive.png" gives "live.png", so backslashes also separate.
    submit<pk_wa_configPcdi>("cfgPcdiDefaultImage=%2Fetc%2Fpasswd&cfgPcdiRealtimeImage=C:%5Crt%5Clive.png"
                             "&cfgPcdiNoConnFallbackImage=..&cfgPcdiUserEna=on&cfgPcdiNoConnFallbackTime=5000");
    EXPECT_EQ(rec.pcdi.defaultImage, "passwd");
    EXPECT_EQ(rec.pcdi.realtimeImage, "live.png");
    EXPECT_EQ(rec.pcdi.ncFbImg, "");  // ".." is no name: the stored (empty) one stays
    // 5000 is capped at 1200.
    EXPECT_EQ(rec.pcdi.ncFbTime, 1200);
    EXPECT_TRUE(rec.pcdi.userEnabled);
    // Four submissions in this test (three cases and this one), and each one re-initialises the
    // interface once.
    EXPECT_EQ(rec.pcdiInits, 4);
    EXPECT_EQ(device.saves.back(), "web cfg pcdi");
}

TEST_F(DeviceSections, PcdiGyroOptionOnlyAboveRevisionFour) {
    device.basic.pcdiEna = true;
    // At base revision 4 the gyro option is neither shown nor taken; a submitted "on" even leaves
    // the flag false.
    rec.hw.baseRevision = 4;
    EXPECT_FALSE(has(content(), "cfgPcdiStateContainsGyroData"));
    rec.pcdi.stateContainsGyroData = true;
    submit<pk_wa_configPcdi>("cfgPcdiStateContainsGyroData=on");
    EXPECT_FALSE(rec.pcdi.stateContainsGyroData);
    // From revision 5 on the option is shown and stored.
    rec.hw.baseRevision = 5;
    EXPECT_TRUE(has(content(), "cfgPcdiStateContainsGyroData"));
    submit<pk_wa_configPcdi>("cfgPcdiStateContainsGyroData=on");
    EXPECT_TRUE(rec.pcdi.stateContainsGyroData);
}

// --- station bus ---

TEST_F(DeviceSections, KelosAddressKeepsItsLowByte) {
    struct Case {
        const char* value;
        int stored;
        size_t saves;
    };
    // The expected results per value: 300 stores 44 (300 − 256) with two save entries, 7 stores 7,
    // and 256 and "x" leave 3 with no save at all.
    for (const Case& c : {Case{"300", 44, 2}, Case{"7", 7, 2}, Case{"256", 3, 0}, Case{"x", 3, 0}}) {
        // Address and save list are reset for each case, so the counts concern only that
        // submission.
        rec.kelosAddress = 3;
        device.saves.clear();
        submit<pk_wa_configChangeKelos>((tString("cfgKelosAddr=") + c.value).c_str());
        EXPECT_EQ(rec.kelosAddress, c.stored) << c.value;
        EXPECT_EQ(device.saves.size(), c.saves) << c.value;
    }
}

// --- illumination ---

TEST_F(DeviceSections, IlluminationModeChecksItsRadioButtonAndSendsTheSliders) {
    device.basic.illuminationEna = true;
    struct Case {
        uint32_t mode;
        const char* checked;  // null: none
    };
    // Modes 0, 1 and 3 each check one radio button; mode 7 matches none, so nothing is checked.
    for (const Case& c : {Case{0, "cfgIlumOpModePermOff"}, Case{1, "cfgIlumOpModePermOn"},
                          Case{3, "cfgIlumOpModeKeyStroke"}, Case{7, nullptr}}) {
        rec.aux.opMode = c.mode;
        // Looks only from the illumination anchor onward, so radio inputs elsewhere on the page
        // cannot match.
        const tString page = content().strAfter("navididAncIllumination");
        int checked = 0;
        for (const char* v : {"cfgIlumOpModePermOn", "cfgIlumOpModePermOff", "cfgIlumOpModeTimed",
                              "cfgIlumOpModeKeyStroke"}) {
            // The input tag runs from its value attribute to the next '>', which is where a
            // checked attribute would stand.
            const tString input = page.strAfter((tString("value=\"") + v + "\"").c_str()).strBefor(">");
            if (has(input, "checked")) {
                ++checked;
                EXPECT_STREQ(v, c.checked) << c.mode;
            }
        }
        // Exactly one button checked for a known mode, none for an unknown one.
        EXPECT_EQ(checked, c.checked ? 1 : 0) << c.mode;
    }
    const tString page = content();
    // The save script reads the mode from the radio group and passes the supply voltage thresholds
    // as numbers.
    EXPECT_TRUE(has(page, "comm_action('cfgIllumination',{cfgIlumOpMode:util_getRadioGrpValue('cfgIlumOpMode')"));
    EXPECT_TRUE(has(page, "UsysHigh:Number(document.getElementById('idUsysHigh').value)"));
    EXPECT_TRUE(has(page, "src=\"/web/illumination.svg\""));
}

// --- display configuration and frames ---

// The first built-in hardware configuration whose first logical display is
// wider than high, so a quarter turn shows.
uint16_t landscapeHardware(tDisplayConfig& model) {
    // Scans the built-in hardware configurations in index order and takes the first match.
    for (uint16_t i = 0; i < model.count(); ++i) {
        // The first software configuration of hardware i; its first unit array is the first
        // logical display.
        const tDisplaySoftwareConfiguration* sw = model.get(i)->get(0);
        if (sw && sw->count() > 0 && sw->get(0)->resolutionX() > sw->get(0)->resolutionY()) return i;
    }
    // Fails the test but still returns 0, so the caller can go on.
    ADD_FAILURE() << "no landscape display in the built-in table";
    return 0;
}

TEST_F(DeviceSections, DisplaySectionShowsPortsAndSwapsSizesWhenTurned) {
    tDisplayConfig model;
    rec.hwIndex = landscapeHardware(model);
    // The same display dispCfg_getCopy selects: hardware rec.hwIndex, software configuration 0,
    // first logical display.
    const tDisplayUnitArray& first = *model.get(rec.hwIndex)->get(0)->get(0);
    const tString size = tString::fromInt(first.resolutionX()) + " x " + tString::fromInt(first.resolutionY());
    const tString turned = tString::fromInt(first.resolutionY()) + " x " + tString::fromInt(first.resolutionX());
    const tDisplayUnit* unit = first.get(0, 0);
    ASSERT_NE(unit, nullptr);

    tString page = content();
    // Ports are shown counting from 1, so port 0 appears as "D_1".
    EXPECT_TRUE(has(page, "<td>D_" + tString::fromInt(unit->port() + 1) + "</td>"));
    EXPECT_TRUE(has(page, "</table>" + size + "</td>"));
    // The selected software configuration index 0 is shown as value 1.
    EXPECT_TRUE(has(page, "name=\"cfgDisplaySw\" value=\"1\" checked=\"checked\""));
    EXPECT_TRUE(has(page, "<div id=\"idFrameContainer\"></div>"));
    // One quarter turn: the size should now read height by width.
    rec.rotation = 1;
    page = content();
    EXPECT_TRUE(has(page, "</table>" + turned + "</td>"));
}

TEST_F(DeviceSections, DisplayActionSelectsOnlyAValidConfiguration) {
    // Software configuration 0 is no valid 1-based number, "x" is no number, and the last query
    // names none; none of the three may select or save anything.
    for (const char* query : {"cfgDisplaySw=0", "cfgDisplaySw=x", "cfgDisplayRotation=90"})
        submit<pk_wa_configDisplay>(query);
    EXPECT_EQ(rec.selection, "");
    EXPECT_TRUE(device.saves.empty());
    submit<pk_wa_configDisplay>("cfgDisplaySw=2&cfgDisplayRotation=90&drpDwnFrameSelection=1");
    // Software configuration 2 arrives as index 1, and 90 degrees as one quarter turn.
    EXPECT_EQ(rec.selection, "1 1 1 1");
    EXPECT_EQ(device.saves, tStringList{"display cfg"});
    // One stored selection renders exactly once.
    EXPECT_EQ(rec.renders, 1);
}

// A 100 by 100 frame named "f" plus its id, on the given logical display.
tFrame frame(uint16_t id, uint16_t display) {
    tFrame f;
    f.name = "f" + tString::fromInt(id);
    f.id = id;
    f.logicalDisplay = display;
    f.width = f.height = 100;
    return f;
}

class FrameLayout : public DeviceSections {
protected:
    void SetUp() override {
        DeviceSections::SetUp();
        tDisplayConfig model;
        // A landscape display, so a quarter turn changes the reported sizes.
        rec.hwIndex = landscapeHardware(model);
        rec.frames = {frame(1, 0), frame(2, 0), frame(3, 0)};
        config = cfgtest::addAccount("config", roleAdmin, rightConfig);
        // A plain user with only the images right; the stores need the configuration account.
        plain = cfgtest::addAccount("plain", roleUser, rightImages);
    }
    // Passes the user index, the request body and whether the body went over the size limit
    // straight to the frames handler.
    tString ask(int user, const tString& body, bool tooLong = false) { return frames.answer(user, body, tooLong); }
    // The frame ids in stored order, to compare the whole list at once.
    std::vector<uint16_t> ids() const {
        std::vector<uint16_t> list;
        for (const tFrame& f : rec.frames) list.push_back(f.id);
        return list;
    }

    // Built with the fixture before SetUp runs; its calls read rec only when used, so the frames
    // set in SetUp are seen.
    pk_wjx_frames frames{nullptr, &methods(), calls()};
    int config = 0;
    int plain = 0;
};

TEST_F(FrameLayout, LoadAnswersTheTurnedDisplaysAndTheirFrames) {
    // Turned a quarter, the first display should report its width as the model's height and the
    // other way round.
    rec.rotation = 1;
    tJson answer;
    // Loading is open to a plain user without the configuration right.
    ASSERT_TRUE(answer.parse(ask(plain, "{\"framedata\":\"load\"}")));
    EXPECT_EQ(answer.getInt("Id"), 4711);
    EXPECT_EQ(answer.getString("Name"), device.deviceName);
    tJson first, firstFrame;
    ASSERT_TRUE(answer.arrayItem("displays", 0, first));
    tDisplayConfig model;
    const tDisplayUnitArray& array = *model.get(rec.hwIndex)->get(0)->get(0);
    EXPECT_EQ(first.getInt("width"), array.resolutionY());
    EXPECT_EQ(first.getInt("height"), array.resolutionX());
    EXPECT_EQ(first.arraySize("frames"), 3);
    ASSERT_TRUE(first.arrayItem("frames", 0, firstFrame));
    EXPECT_EQ(firstFrame.getString("Name"), "f1");
    EXPECT_EQ(firstFrame.getInt("width"), 100);
    // Loading must not trigger a render.
    EXPECT_EQ(rec.renders, 0);
}

TEST_F(FrameLayout, StoreKeepsOnlyTheFramesListedAndNotRemoved) {
    // Frame 1 is changed, frame 2 marked removed, frame 3 not listed and frame 9 new, so only 1
    // and 9 should remain, in the listed order.
    ask(config, R"({"displays":[{"Id":0,"frames":[{"Id":1,"Name":"a","left":5,"width":30,"height":40},)"
                R"({"Id":2,"removed":true},{"Id":9,"Name":"new"}]}]})");
    ASSERT_EQ(ids(), (std::vector<uint16_t>{1, 9}));
    EXPECT_EQ(rec.frames[0].left, 5);
    EXPECT_EQ(rec.frames[0].width, 30);
    EXPECT_EQ(rec.frames[1].width, 64);  // without size: the default
    EXPECT_EQ(rec.frames[1].height, 64);
    // A new frame also gets a realtime timeout of 120 seconds.
    EXPECT_EQ(rec.frames[1].realtimeTimeout_s, 120);
    EXPECT_EQ(device.saves, tStringList{"framing cfg"});
    EXPECT_EQ(rec.renders, 1);
}

TEST_F(FrameLayout, RefusedStoresChangeNothing) {
    struct Case {
        const char* why;
        int user;
        tString body;
        bool tooLong;
    };
    const tString keepOne = R"({"displays":[{"Id":0,"frames":[{"Id":1}]}]})";
    // Every case must leave frames 1, 2 and 3 as they are; the user field picks the plain account
    // for 0 and the configuration account for 1.
    const Case cases[] = {
        {"user without the configuration right", 0, keepOne, false},
        {"empty body", 1, "", false},
        {"no JSON", 1, "displays", false},
        {"no displays", 1, "{}", false},
        {"body over the limit", 1, keepOne, true},
        {"number out of range", 1, R"({"displays":[{"Id":0,"frames":[{"Id":1,"left":70000}]}]})", false},
        {"name too long", 1, R"({"displays":[{"Id":0,"frames":[{"Id":1,"Name":")" + tString(65, 'x') + "\"}]}]}",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case runs against the frames from SetUp, because nothing is stored on refusal.
        const tString answer = ask(c.user ? config : plain, c.body, c.tooLong);
        EXPECT_EQ(ids(), (std::vector<uint16_t>{1, 2, 3}));
        // A refused store still answers with a displays object.
        EXPECT_TRUE(has(answer, "\"displays\":"));
    }
    EXPECT_TRUE(device.saves.empty());
    EXPECT_EQ(rec.renders, 0);
}

} // namespace
