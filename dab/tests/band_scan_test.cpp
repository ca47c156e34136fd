// The receiver engine against the simulated chip: start-up on the wire, the
// band scan into the service list and its XML file, service start and loss,
// measurements.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "band_scan_fixture.h"
#include "chip_opcodes.h"
#include "kt/tXML.h"

namespace {

using dabtest::BandScanTest;
using dabtest::component;
using dabtest::ensemble;
using dabtest::readText;
using dabtest::service;

// Start-up is checked on the wire. The power-up command must be the first command sent, and the
// two host loads must match the registered patch and firmware byte for byte, in that order. Power
// state 3 is the state the missing-firmware test expects start-up never to reach.
TEST_F(BandScanTest, StartUpSendsPowerUpArgumentsImagesAndPropertiesInOrder) {
    startUp();
    const auto sent = chip().commands();
    ASSERT_FALSE(sent.empty());
    const std::vector<uint8_t> powerUp = {OP_POWER_UP, 0x00, 0x17, 40, 0x00, 0xF8, 0x24, 0x01,
                                          37,          0x10, 0,    0,  0,    24,   0,    0};
    EXPECT_EQ(sent.front(), powerUp);
    const auto loads = chip().hostLoads();
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0], patch);
    EXPECT_EQ(loads[1], firmware);
    EXPECT_EQ(chip().powerState(), 3);
    unsigned hostLoadCommands = 0;
    // c[0] is the opcode byte of each recorded command, so summing the comparison counts the
    // host-load commands.
    for (const auto& c : sent) hostLoadCommands += c[0] == OP_HOST_LOAD;
    EXPECT_EQ(hostLoadCommands, 3u);  // the patch, and the firmware in 4092 + 908 bytes

    // The writes are compared as one ordered list of property/value pairs, so any reordered,
    // missing or extra start-up write fails the test. 0x8100 is written twice here, once early and
    // once last. 0xB400 gets 0x2003, the OR of the three application bits that the next test
    // checks one at a time, because startUp enables all three.
    const std::vector<std::pair<uint16_t, uint16_t>> expected = {
        {0x1710, 0xF780}, {0x1712 - 1, 0x01C0}, {0x1712, 0}, {0xB400, 0x2003}, {0xB300, 0xC1},
        {0xB201, 6},      {0x8100, 1},          {0x0000, 0x2094}, {0x0800, 1},  {0x8100, 1}};
    EXPECT_EQ(chip().propertyWrites(), expected);
    // After start-up the antenna capacitance is 1. The bench sweep tests expect the engine to
    // return to this value after a sweep.
    EXPECT_EQ(engine->antennaCapacitance(), 1);
}

// Each case is a fresh StartUp on the same engine, and 0xB400 must hold only the bit of the
// enabled application. The Case fields are ordered mot, journaline, dls, so the cases give DLS
// 0x0001, MOT 0x0002, Journaline 0x2000, and 0 for none.
TEST_F(BandScanTest, DataApplicationsSelectTheirPadBits) {
    struct Case {
        bool mot, journaline, dls;
        uint16_t xpad;
    };
    for (const Case& c : {Case{false, false, false, 0}, Case{false, false, true, 0x0001},
                          Case{true, false, false, 0x0002}, Case{false, true, false, 0x2000}}) {
        ASSERT_EQ(engine->StartUp(c.mot, c.journaline, c.dls), SUCCESS);
        EXPECT_EQ(chip().properties().at(0xB400), c.xpad);
    }
}

TEST_F(BandScanTest, MissingFirmwareFileLeavesTheChipInItsBootLoader) {
    // These registrations replace the ones made in SetUp: the firmware path names an absent file
    // and the patch path is empty.
    engine->dab_su_registerSiFirmwareFile(dir.name("absent.bin").c_str());
    engine->dab_su_registerRomPatchFile("");
    // The result of StartUp is ignored here; only the log lines and the chip's state are checked.
    engine->StartUp(false, false, false);
    EXPECT_TRUE(logLines.contains("startup: no rom patch file registered"));
    EXPECT_TRUE(logLines.contains("startup: could not open si firmware file: "));
    // The chip either saw no load at all or saw a last load with no bytes.
    EXPECT_TRUE(chip().hostLoads().empty() || chip().hostLoads().back().empty());
    EXPECT_NE(chip().powerState(), 3);
}

TEST_F(BandScanTest, BandIIITableHoldsTheThirtyFiveChannels) {
    const uint32_t* t = cDabBandScan::kBandIII_kHz;
    EXPECT_EQ(cDabBandScan::kBandIIICount, 35u);
    EXPECT_EQ(t[0], 174928u);   // 5A
    EXPECT_EQ(t[21], 210096u);  // 10N
    EXPECT_EQ(t[26], 217088u);  // 11N
    EXPECT_EQ(t[31], 224096u);  // 12N
    EXPECT_EQ(t[34], 229072u);  // 12D
    // Each frequency must be strictly above the one before it, so the table has no duplicates and
    // no out-of-order channels.
    for (unsigned i = 1; i < cDabBandScan::kBandIIICount; ++i) EXPECT_LT(t[i - 1], t[i]);
}

// A zero-length list with a null pointer is accepted. The scan then sends no tune command and
// reports kNothingFound instead of SUCCESS.
TEST_F(BandScanTest, EmptyFrequencyListScansNothing) {
    startUp();
    ASSERT_EQ(engine->SetFrequencyList_DAB(0, nullptr), SUCCESS);
    // Clearing the log first means only the commands of the scan itself are checked.
    chip().clearCommands();
    EXPECT_EQ(engine->ScanBandAndTune_DAB(true), cDabBandScan::kNothingFound);
    for (const auto& c : chip().commands()) EXPECT_NE(c[0], OP_DAB_TUNE_FREQ);
    EXPECT_EQ(engine->dab_srvLst_serviceCount(), 0u);
}

// Only the second frequency has an ensemble. The empty first entry does not fail the scan, and the
// one service of ensemble 0x1002 still lands in the list.
TEST_F(BandScanTest, FrequencyWithoutEnsembleIsBadAndOthersStillFound) {
    startUp();
    const uint32_t f[2] = {174928, 176640};
    chip().addEnsemble(ensemble(f[1], 0x1002, {service(0xD003, "Three", {component(0x30, "Three A")})}));
    ASSERT_EQ(engine->SetFrequencyList_DAB(2, f), SUCCESS);
    EXPECT_EQ(engine->ScanBandAndTune_DAB(true), SUCCESS);
    ASSERT_EQ(engine->dab_srvLst_serviceCount(), 1u);
}

// There is one record per component, not per service. Service 0xD001, heard on list entries 0 and
// 2, gets a record each time, carrying that entry's fIdx and eid, for five records in all.
TEST_F(BandScanTest, ScanOfThreeEnsemblesBuildsTheServiceList) {
    scanThreeEnsembles();
    tDabServiceList list;
    ASSERT_TRUE(engine->getServiceList(&list));
    ASSERT_EQ(list.services.size(), 5u);
    struct Expected {
        uint32_t sid, cid;
        uint8_t fIdx;
        uint16_t eid;
        const char* name;
    };
    // Names are padded with spaces to 16 characters: "One Main" is 8 characters followed by 8
    // spaces.
    const Expected expected[] = {{0xD001, 0x10, 0, 0x1001, "One Main        "},
                                 {0xD001, 0x11, 0, 0x1001, "News            "},
                                 {0xD002, 0x20, 0, 0x1001, "Radio Two       "},  // the service label
                                 {0xD003, 0x30, 1, 0x1002, "Three A         "},
                                 {0xD001, 0x10, 2, 0x1003, "One Main        "}};
    for (size_t i = 0; i < 5; ++i) {
        const tDabService& s = *list.services[i];
        EXPECT_EQ(s.sid, expected[i].sid) << i;
        EXPECT_EQ(s.cid, expected[i].cid) << i;
        EXPECT_EQ(s.fIdx, expected[i].fIdx) << i;
        EXPECT_EQ(s.eid, expected[i].eid) << i;
        EXPECT_EQ(s.name, expected[i].name) << i;
        // 4 is the charset that the component() helper sets on every simulated component.
        EXPECT_EQ(s.nameEnc, 4) << i;
    }
    EXPECT_EQ(list.services[0]->pty, 3);
    // A record's frequency is the kHz value of its list entry: fIdx 1 gives 176640.
    EXPECT_EQ(list.services[3]->frequency, 176640u);
    ASSERT_EQ(list.services[1]->userApplications.size(), 1u);
    EXPECT_EQ(list.services[1]->userApplications[0]->type, 0x44A);
    EXPECT_EQ(list.services[1]->userApplications[0]->data.bytes(), (std::vector<uint8_t>{0x01, 0xAB}));
    // The log prints the user application type as lowercase hex without a prefix, and the data as
    // two-digit hex bytes.
    EXPECT_TRUE(logLines.contains("add ua data 44a (data: 01 ab)"));

    // A repeated announcement on the frequency tuned last adds nothing.
    ASSERT_EQ(engine->updateServiceList(1, true), SUCCESS);
    // The record count is unchanged, so records that are already present are not appended again.
    EXPECT_EQ(engine->dab_srvLst_serviceCount(), 5u);

    // The copies belong to the caller.
    tDabService copy(*list.services[1]);
    // Clearing the list must not reach into the copy: its user application is still read after the
    // clear.
    list.clear();
    ASSERT_EQ(copy.userApplications.size(), 1u);
    EXPECT_EQ(copy.userApplications[0]->type, 0x44A);

    engine->PrintServiceListStorage();
    // In the print format the record index is two digits, the cid is five decimal digits (32 is
    // 0x20), the sid is eight hex digits, and the eid is decimal (4097 is 0x1001).
    EXPECT_TRUE(logLines.contains("[02] cid: 00032; sid: 0x0000d002; eid: 4097; fidx: 00; pty: 000; UaCnt: 00"));
}

TEST_F(BandScanTest, ServiceListFileHoldsTheListInOrder) {
    scanThreeEnsembles();
    // SaveServiceList_DAB writes to the given base name with ".xml" appended.
    const std::string base = dir.name("dabScan.bin");
    ASSERT_EQ(engine->SaveServiceList_DAB(base.c_str()), SUCCESS);
    const std::string text = readText(base + ".xml");
    EXPECT_NE(text.find("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"), std::string::npos) << text;
    // Numbers in the XML are decimal: 53249 is 0xD001, 16 is 0x10 and 4097 is 0x1001. The name
    // keeps its 16-character padding.
    EXPECT_TRUE(std::regex_search(text, std::regex("<element sid=\"53249\" cid=\"16\" fIdx=\"0\" eid=\"4097\" "
                                                   "pty=\"3\" nameEnc=\"4\" name=\"One Main        \"/>")))
        << text;

    tXML xml;
    ASSERT_TRUE(xml.openFile((base + ".xml").c_str()));
    EXPECT_EQ(xml.GetXName("/*"), "dab");
    EXPECT_FALSE(xml.GetXAttr("time", "/dab").empty());
    // No service has been started yet, so the current index attribute reads 255.
    EXPECT_EQ(xml.GetXAttrIntDef("audioServiceListServiceIndex", -1, "/dab/current"), 255);
    EXPECT_EQ(xml.GetXAttrIntDef("srvCnt", -1, "/dab/svcListDAB"), 5);
    EXPECT_EQ(xml.GetXAttrIntDef("lstVersion", -1, "/dab/svcListDAB"), 1);
    const auto elements = xml.select("/dab/svcListElements/element");
    ASSERT_EQ(elements.size(), 5u);
    const char* names[] = {"One Main", "News", "Radio Two", "Three A", "One Main"};
    const int fIdx[] = {0, 0, 0, 1, 2};
    for (size_t i = 0; i < 5; ++i) {
        // The names in the file are padded, so only the unpadded prefix is compared.
        EXPECT_EQ(elements[i].attr("name").substr(0, strlen(names[i])), names[i]) << i;
        EXPECT_EQ(elements[i].attrIntDef("fIdx", -1), fIdx[i]) << i;
    }
}

// Even without a scan, saving writes a file with srvCnt 0 and an svcListElements element that has
// no children.
TEST_F(BandScanTest, EmptyListWritesAnEmptyElementList) {
    const std::string base = dir.name("empty");
    ASSERT_EQ(engine->SaveServiceList_DAB(base.c_str()), SUCCESS);
    tXML xml;
    ASSERT_TRUE(xml.openFile((base + ".xml").c_str()));
    EXPECT_EQ(xml.GetXAttrIntDef("srvCnt", -1, "/dab/svcListDAB"), 0);
    EXPECT_TRUE(xml.XExists("/dab/svcListElements"));
    EXPECT_EQ(xml.GetXCnt("/dab/svcListElements/*"), 0);
}

TEST_F(BandScanTest, NamesKeepTheirLatin1CharactersAndLoseControlCharacters) {
    startUp();
    // The label holds byte 0xE4, which is above ASCII, followed by the control byte 0x01.
    chip().addEnsemble(ensemble(174928, 0x1001, {service(0xD001, "S", {component(0x10, "Bl\xE4\x01")})}));
    const uint32_t f = 174928;
    ASSERT_EQ(engine->SetFrequencyList_DAB(1, &f), SUCCESS);
    ASSERT_EQ(engine->ScanBandAndTune_DAB(true), SUCCESS);
    const std::string base = dir.name("latin");
    ASSERT_EQ(engine->SaveServiceList_DAB(base.c_str()), SUCCESS);
    // 0xE4 is written unchanged under the ISO-8859-1 declaration, and the control byte becomes
    // '?'. The next check reads the same four bytes back through the XML parser.
    EXPECT_NE(readText(base + ".xml").find("name=\"Bl\xE4?"), std::string::npos);
    tXML xml;
    ASSERT_TRUE(xml.openFile((base + ".xml").c_str()));
    EXPECT_EQ(xml.GetXAttr("name", "/dab/svcListElements/element").substr(0, 4), "Bl\xE4?");
}

TEST_F(BandScanTest, UnwritableListFileIsAnError) {
    // The path lies under directories that do not exist, so the file cannot be created.
    EXPECT_EQ(engine->SaveServiceList_DAB(dir.name("missing/dir/list").c_str()), FILE_ERROR);
}

// Loading never touches the list: a scan is its one source.  An existing
// file is only checked for readability, and the answer is FILE_ERROR.
TEST_F(BandScanTest, LoadingTheServiceListFileLoadsNothing) {
    scanThreeEnsembles();
    const std::string good = dir.name("good");
    ASSERT_EQ(engine->SaveServiceList_DAB(good.c_str()), SUCCESS);
    const std::string text = readText(good + ".xml");
    // Half of a valid file is left as a cut file, which is the only case expected to be logged as
    // unreadable.
    dir.file("cut.xml", text.substr(0, text.size() / 2));
    const struct {
        const char* what;
        const char* path;  // null: no path
        bool logged;       // told as unreadable
    } cases[] = {
        {"the file just written", "good", false},
        {"no file", "missing", false},
        {"a cut file", "cut", true},
        {"no path", nullptr, false},
        {"an empty path", "", false},
    };
    for (const auto& c : cases) {
        const size_t linesBefore = logLines.lines().size();
        // A non-empty name maps into the temp directory, and the empty name stays empty. The null
        // case is passed to LoadServiceList_DAB as nullptr, while path stays empty for the log
        // search.
        const std::string path = c.path && *c.path ? dir.name(c.path) : std::string(c.path ? c.path : "");
        EXPECT_EQ(engine->LoadServiceList_DAB(c.path ? path.c_str() : nullptr), FILE_ERROR) << c.what;
        // Every case leaves the five scanned records in place.
        EXPECT_EQ(engine->dab_srvLst_serviceCount(), 5u) << c.what;
        const std::vector<std::string> lines = logLines.lines();
        bool told = false;
        // Only lines logged during this call are searched, so a message from an earlier case
        // cannot count.
        for (size_t i = linesBefore; i < lines.size(); ++i)
            told = told || lines[i].find(path + ".xml is no readable XML document") != std::string::npos;
        EXPECT_EQ(told, c.logged) << c.what;
    }
    EXPECT_EQ(readText(good + ".xml"), text);  // the file stays as written
    tDabServiceList list;
    engine->getServiceList(&list);
    EXPECT_EQ(list.services[3]->frequency, 176640u);  // still the scanned records

    // An emptied list stays empty, even beside a good file.
    engine->clearServiceList();
    EXPECT_EQ(engine->LoadServiceList_DAB(good.c_str()), FILE_ERROR);
    EXPECT_EQ(engine->dab_srvLst_serviceCount(), 0u);
}

TEST_F(BandScanTest, ListEntryCrossingTheBytesReadIsDropped) {
    startUp();
    dabsim::Ensemble e = ensemble(174928, 0x1001, {service(0xD001, "One", {component(0x10, "A")}),
                                                   service(0xD002, "Two", {component(0x20, "B")})});
    // rawServiceList replaces the bytes the chip would otherwise build from the services.
    std::vector<uint8_t> raw = dabsim::serviceListBytes(e);
    raw.resize(raw.size() - 10);  // the second entry's component is cut
    e.rawServiceList = raw;
    chip().addEnsemble(e);
    const uint32_t f = 174928;
    ASSERT_EQ(engine->SetFrequencyList_DAB(1, &f), SUCCESS);
    ASSERT_EQ(engine->ScanBandAndTune_DAB(true), SUCCESS);
    tDabServiceList list;
    engine->getServiceList(&list);
    // The complete first entry is kept and the cut second entry is dropped, with a log line.
    ASSERT_EQ(list.services.size(), 1u);
    EXPECT_EQ(list.services[0]->sid, 0xD001u);
    EXPECT_TRUE(logLines.contains("service list: entry beyond the"));
}

TEST_F(BandScanTest, StartingAServiceOnAnotherFrequencyTunesThere) {
    scanThreeEnsembles();
    // After the scan the chip stays tuned to the last list entry, index 2.
    ASSERT_EQ(chip().tunedIndex(), 2);
    ASSERT_EQ(engine->_DAB_start_service_from_list(0xD003, 0x30), SUCCESS);
    // Service 0xD003/0x30 exists only on list entry 1, so starting it retunes the chip there.
    EXPECT_EQ(chip().tunedIndex(), 1);
    EXPECT_EQ(chip().runningService(), std::make_pair(0xD003u, 0x30u));
    EXPECT_TRUE(engine->serviceRunning());
    EXPECT_EQ(engine->currentServiceIndex(), 1);
    tDabServiceList list;
    engine->getServiceList(&list);
    unsigned marked = 0;
    // Exactly one record is marked current: record 3, the 0xD003 one.
    for (const tDabService* s : list.services) marked += s->current;
    EXPECT_EQ(marked, 1u);
    EXPECT_TRUE(list.services[3]->current);

    // An sid that is not in the list is rejected as INVALID_INPUT.
    EXPECT_EQ(engine->_DAB_start_service_from_list(0xD009, 0x30), INVALID_INPUT);
}

TEST_F(BandScanTest, AcquisitionLossStopsTheService) {
    scanThreeEnsembles();
    ASSERT_EQ(engine->_DAB_start_service_from_list(0xD001, 0x10), SUCCESS);
    ASSERT_EQ(engine->UpdateMetrics(), SUCCESS);
    // 0xD001/0x10 has records on entries 0 and 2, and the service runs on frequency index 0, the
    // first record's.
    EXPECT_EQ(engine->currentDigitalMetrics()->frequencyIndex, 0);
    chip().loseAcquisition();
    chip().clearCommands();
    // The first metrics update after the loss sends the stop command and leaves the service not
    // running. The metrics RSSI then reads 127.
    engine->UpdateMetrics();
    EXPECT_FALSE(engine->serviceRunning());
    bool stopSent = false;
    for (const auto& c : chip().commands()) stopSent = stopSent || c[0] == OP_STOP_DIGITAL_SERVICE;
    EXPECT_TRUE(stopSent);
    EXPECT_EQ(engine->currentDigitalMetrics()->rssi, 127);
}

TEST_F(BandScanTest, AudioLevelScalesPercentToTheChipRange) {
    startUp();
    struct Case {
        unsigned percent;
        uint16_t level;
    };
    // The level is percent × 63 / 100, truncated: 50 gives 31 (31.5 truncated) and 99 gives 62
    // (62.37 truncated). Anything of 100 or more gives 63.
    for (const Case& c : {Case{0, 0}, Case{50, 31}, Case{99, 62}, Case{100, 63}, Case{150, 63}}) {
        ASSERT_EQ(engine->AudioLevelPercent(c.percent), SUCCESS);
        EXPECT_EQ(chip().properties().at(0x0300), c.level) << c.percent;
    }
    // A direct level of 64 is refused, so the accepted range ends at 63.
    EXPECT_EQ(engine->AudioLevel(64), INVALID_INPUT);
    EXPECT_EQ(engine->AudioMute(4), INVALID_INPUT);
}

TEST_F(BandScanTest, BitErrorTestPassesBelowOneInTenThousand) {
    startUp();
    struct Case {
        uint32_t errors, total;
        int result;
        bool passed;
    };
    // The test passes only below one error in ten thousand: 99 of a million passes, and 100 of a
    // million, exactly one in ten thousand, fails. A total of zero gives TIMEOUT with zero counts
    // and no pass.
    for (const Case& c : {Case{99, 1000000, SUCCESS, true}, Case{100, 1000000, SUCCESS, false},
                          Case{429496, 0xFFFFFFFFu, SUCCESS, false}, Case{0, 0, TIMEOUT, false}}) {
        chip().setBer(c.errors, c.total);
        // The outputs start opposite to the expected values, so each check proves the call wrote
        // them.
        uint32_t errors = 1, total = 1;
        bool passed = !c.passed;
        EXPECT_EQ(engine->Test_GetBER_DAB(0x5A, &errors, &total, &passed), c.result) << c.errors;
        EXPECT_EQ(passed, c.passed) << c.errors;
        EXPECT_EQ(errors, c.errors) << c.errors;
        EXPECT_EQ(total, c.total) << c.errors;
    }
    // The argument 0x5A ends up in the low byte of property 0xE800, with 0x100 set above it.
    EXPECT_EQ(chip().properties().at(0xE800), 0x15A);
}

TEST_F(BandScanTest, PartInfoAndChipState) {
    startUp();
    // rfind with start position 0 equal to 0 means the string begins with the given prefix.
    EXPECT_EQ(engine->GetPartInfo().rfind("part info: CHIPREV: ", 0), 0u);
    EXPECT_EQ(engine->GetSysState().rfind("device state: ", 0), 0u);
    EXPECT_NE(engine->GetSysState(), "device state: invalid");
}

}  // namespace
