// The board identification record: values read back as set, failures are
// reported with a log line, and a damaged file is never read as values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kt/sha1.h"
#include "pk_boardId.h"
#include "testsupport/temp_dir.h"

namespace {

// A global list so that the plain function pointer passed as LogFunction can record lines; SetUp
// clears it before each test.
std::vector<std::string> logLines;
void captureLog(const char* line) { logLines.push_back(line); }

class BoardIdTest : public ::testing::Test {
protected:
    void SetUp() override { logLines.clear(); }

    // Reads the record file back as raw bytes so that writes can be compared byte for byte.
    std::vector<uint8_t> fileBytes() const {
        std::ifstream f(dir.name(pk_boardId::FILE_NAME), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }
    void writeBytes(const std::vector<uint8_t>& bytes) const { dir.file(pk_boardId::FILE_NAME, bytes); }
    // Matches a substring anywhere in any captured line, so the checks tie to fixed parts of the
    // log messages in pk_boardId.cpp.
    bool logContains(const std::string& text) const {
        for (const std::string& l : logLines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    testsupport::TempDir dir{"boardid"};
};

// Uses all four ports, with values whose high bits are set (display ids at 0xF000…, serials at
// 0x80000000) and negative vcom values, so width and sign are exercised on the way to the file and
// back.
void fill(pk_boardId& b) {
    for (unsigned char p = 0; p < 4; ++p) {
        b.bid_setDisplayId(p, 0xF000000000000000ull + p);
        b.bid_setVcom(p, static_cast<int16_t>(-2000 - p));
        b.bid_setEpdcWaveformName(p, "/wf/w" + std::to_string(p) + ".wbf");
        b.bid_setEpdcWaveformWtwfName(p, "/wf/t" + std::to_string(p) + ".wbf");
        b.bid_setEpdcSerial(p, 0x80000000u + p);
    }
    b.bid_setHardwareConfigIndex(200);
    b.bid_setLuvornBaseRevision(7);
    b.bid_setHeatingType(2);
    b.bid_setMobileConfigFile("/etc/wvdial.conf");
    b.bid_setTestIface("/dev/ttyO1");
}

TEST_F(BoardIdTest, ValuesReadBackAsWritten) {
    pk_boardId written(false, captureLog, dir.path());
    // A fresh object counts as unchanged before any setter has run.
    EXPECT_FALSE(written.bid_changed());
    fill(written);
    EXPECT_TRUE(written.bid_changed());
    ASSERT_TRUE(written.bid_write());
    // A successful write clears the flag.
    EXPECT_FALSE(written.bid_changed());

    pk_boardId read(false, captureLog, dir.path());
    ASSERT_TRUE(read.bid_read());
    for (unsigned char p = 0; p < 4; ++p) {
        EXPECT_EQ(read.bid_getDisplayId(p), 0xF000000000000000ull + p);
        EXPECT_EQ(read.bid_getVcom(p), -2000 - p);
        EXPECT_EQ(read.bid_getEpdcWaveformName(p), "/wf/w" + std::to_string(p) + ".wbf");
        EXPECT_EQ(read.bid_getEpdcWaveformWtwfName(p), "/wf/t" + std::to_string(p) + ".wbf");
        EXPECT_EQ(read.bid_getEpdcSerial(p), 0x80000000u + p);
    }
    EXPECT_EQ(read.bid_getHardwareConfigIndex(), 200);
    EXPECT_EQ(read.bid_getLuvornBaseRevision(), 7);
    EXPECT_EQ(read.bid_getHeatingType(), 2);
    EXPECT_EQ(read.bid_getMobileConfigFile(), "/etc/wvdial.conf");
    EXPECT_EQ(read.bid_getTestIface(), "/dev/ttyO1");
    EXPECT_FALSE(read.bid_changed());
    // A successful write and read log nothing.
    EXPECT_TRUE(logLines.empty());
}

TEST_F(BoardIdTest, SettingTheValueHeldIsNoChange) {
    pk_boardId b(false, captureLog, dir.path());
    // The fresh record already holds 0 and an empty text here, so assign finds the values equal
    // and does not raise the flag.
    b.bid_setVcom(1, 0);
    b.bid_setTestIface("");
    EXPECT_FALSE(b.bid_changed());
}

TEST_F(BoardIdTest, PortsOutsideZeroToThreeReadEmptyAndIgnoreSetters) {
    pk_boardId b(false, captureLog, dir.path());
    // Ports 4, 200 and 255 are all >= PORT_COUNT, so every setter sees a null port and does
    // nothing.
    b.bid_setDisplayId(4, 9);
    b.bid_setVcom(200, -1);
    b.bid_setEpdcWaveformName(4, "x");
    b.bid_setEpdcSerial(255, 3);
    EXPECT_FALSE(b.bid_changed());
    EXPECT_EQ(b.bid_getDisplayId(4), 0u);
    EXPECT_EQ(b.bid_getVcom(200), 0);
    EXPECT_EQ(b.bid_getEpdcWaveformName(4), "");
    EXPECT_EQ(b.bid_getEpdcSerial(255), 0u);
}

TEST_F(BoardIdTest, MissingRecordFailsWithALogLine) {
    pk_boardId b(false, captureLog, dir.path());
    // This value set before a failed read must survive it.
    b.bid_setLuvornBaseRevision(3);
    EXPECT_FALSE(b.bid_read());
    EXPECT_TRUE(logContains("no board record"));
    EXPECT_EQ(b.bid_getLuvornBaseRevision(), 3);  // the values held stay
}

TEST_F(BoardIdTest, DamagedRecordIsNeverReadAsValues) {
    pk_boardId good(false, captureLog, dir.path());
    fill(good);
    ASSERT_TRUE(good.bid_write());
    const std::vector<uint8_t> intact = fileBytes();
    // The image must be longer than 40 bytes so that index 30 lies inside the body and not in the
    // 20-byte digest.
    ASSERT_GT(intact.size(), 40u);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Every case below fails one of the checks in decodeBoardRecord (length, magic or digest), and
    // bid_read reports each of them with the word "damaged".
    cases.push_back({"empty", {}});
    cases.push_back({"cut in the middle", std::vector<uint8_t>(intact.begin(), intact.begin() + intact.size() / 2)});
    cases.push_back({"last byte missing", std::vector<uint8_t>(intact.begin(), intact.end() - 1)});
    std::vector<uint8_t> extra = intact;
    extra.push_back(0);
    cases.push_back({"byte appended", extra});
    std::vector<uint8_t> body = intact;
    // Flipping one bit of a field leaves the image well formed, so only the digest comparison can
    // catch it.
    body[30] ^= 0x01;
    cases.push_back({"bit flipped in a value", body});
    std::vector<uint8_t> digest = intact;
    digest[intact.size() - 1] ^= 0x80;
    cases.push_back({"bit flipped in the checksum", digest});
    // A file of the same size but filled with 'x' fails the magic comparison.
    cases.push_back({"not a record", std::vector<uint8_t>(intact.size(), 'x')});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(c.bytes);
        // Clearing the log here keeps a "damaged" line from an earlier case from satisfying this
        // one.
        logLines.clear();
        pk_boardId b(false, captureLog, dir.path());
        // A held value that differs from the file's value shows that a failed read left rec_
        // alone.
        b.bid_setHeatingType(1);
        EXPECT_FALSE(b.bid_read());
        EXPECT_TRUE(logContains("damaged"));
        EXPECT_EQ(b.bid_getHeatingType(), 1);
        // 0 here also shows that no port field of the bad image leaked into the record.
        EXPECT_EQ(b.bid_getDisplayId(0), 0u);
    }
}

TEST_F(BoardIdTest, IntactRecordOfAnotherVersionIsRefused) {
    std::vector<uint8_t> bytes = boardinfo::encodeBoardRecord(boardinfo::tBoardRecord());
    // Drops the 20-byte digest so the version can be changed and the image sealed again, which
    // leaves the version check as the only one that fails.
    bytes.resize(bytes.size() - 20);
    bytes[4] = 9;  // the version byte; sealed again with a matching checksum
    SHA1 sha;
    sha.Input(bytes.data(), bytes.size());
    const std::string digest = sha.ResultRaw();
    bytes.insert(bytes.end(), digest.begin(), digest.end());
    writeBytes(bytes);
    pk_boardId b(false, captureLog, dir.path());
    EXPECT_FALSE(b.bid_read());
    EXPECT_TRUE(logContains("unknown version"));
}

TEST_F(BoardIdTest, FailedWriteIsReportedAndKeepsTheChanges) {
    // The directory does not exist, so writeFileAtomic fails.
    pk_boardId b(false, captureLog, dir.name("missing/dir"));
    b.bid_setHeatingType(2);
    EXPECT_FALSE(b.bid_write());
    EXPECT_TRUE(logContains("writing board record"));
    // bid_write clears the flag only on success, so the pending changes stay marked.
    EXPECT_TRUE(b.bid_changed());
}

TEST_F(BoardIdTest, FailedReplaceLeavesNoTemporaryFile) {
    // Creating a child inside "boardId.rec" makes the record's own name a non-empty directory, so
    // replacing it must fail.
    dir.dir(std::string(pk_boardId::FILE_NAME) + "/occupied");  // the record's name is a directory
    pk_boardId b(false, captureLog, dir.path());
    b.bid_setHeatingType(2);
    EXPECT_FALSE(b.bid_write());
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    // The only entry left must be the occupied directory; any other file would be something the
    // failed write left behind.
    EXPECT_EQ(entries, 1);
}

TEST_F(BoardIdTest, ReadOnlyRecordRefusesToWrite) {
    pk_boardId writer(false, captureLog, dir.path());
    writer.bid_setHeatingType(2);
    ASSERT_TRUE(writer.bid_write());
    const std::vector<uint8_t> before = fileBytes();

    pk_boardId b(true, captureLog, dir.path());
    ASSERT_TRUE(b.bid_read());
    b.bid_setHeatingType(0);
    EXPECT_FALSE(b.bid_write());
    EXPECT_TRUE(logContains("read-only"));
    // The file still holds heating type 2, byte for byte.
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(BoardIdTest, DeprecatedSwitchesAndCustomerComeFromTheStoredRecord) {
    using Getter = bool (pk_boardId::*)() const;
    const Getter getters[boardinfo::DEP_COUNT] = {
        &pk_boardId::bid_deprecated_getPcdiActive,
        &pk_boardId::bid_deprecated_getSoundActive,
        &pk_boardId::bid_deprecated_getDabActive,
        &pk_boardId::bid_deprecated_getIlluminationActive,
        &pk_boardId::bid_deprecated_getMobileActive,
        &pk_boardId::bid_deprecated_getWifiActive,
        &pk_boardId::bid_deprecated_getShowAllFilesActive,
        &pk_boardId::bid_deprecated_getEnergySavingActive,
        &pk_boardId::bid_deprecated_getPartialUpdateActive,
        &pk_boardId::bid_deprecated_getVisuallyHandyCappedModeActive,
        &pk_boardId::bid_deprecated_getUseDeltaWaveforms,
    };
    for (unsigned s = 0; s < boardinfo::DEP_COUNT; ++s) {
        SCOPED_TRACE(s);
        boardinfo::tBoardRecord r;
        // One bit per run, at position s; switchOn shifts by the enum value, so the getter table
        // must list the getters in enum order.
        r.deprecatedSwitches = static_cast<uint16_t>(1u << s);
        r.customer = "kv";
        writeBytes(boardinfo::encodeBoardRecord(r));
        pk_boardId b(false, captureLog, dir.path());
        ASSERT_TRUE(b.bid_read());
        EXPECT_EQ(b.bid_getCustomer(), "kv");
        // Each getter must report true only for its own bit and false for all the others.
        for (unsigned g = 0; g < boardinfo::DEP_COUNT; ++g) EXPECT_EQ((b.*getters[g])(), g == s) << "getter " << g;
        // Writing the record back keeps the switches it was read with.
        b.bid_setHeatingType(1);
        ASSERT_TRUE(b.bid_write());
        pk_boardId again(false, captureLog, dir.path());
        ASSERT_TRUE(again.bid_read());
        EXPECT_TRUE((again.*getters[s])());
    }
}

TEST_F(BoardIdTest, OverlongTextsAreCutToTheRecordsLimit) {
    pk_boardId b(false, captureLog, dir.path());
    // The setter cuts the 5000 characters to MAX_TEXT, so the file holds exactly MAX_TEXT bytes of
    // text.
    b.bid_setMobileConfigFile(tString(5000, 'a'));
    ASSERT_TRUE(b.bid_write());
    pk_boardId read(false, captureLog, dir.path());
    ASSERT_TRUE(read.bid_read());
    EXPECT_EQ(read.bid_getMobileConfigFile(), tString(boardinfo::MAX_TEXT, 'a'));
}

} // namespace

// The commissioning data of a record with an empty LCD device: serials,
// LCD, current sensors, heating resistance, modem time-out.
constexpr size_t kCommissioningBytes = 4 + 4 + 1 + 2 + 4 + 1 + 1 + 2 * (2 + 2) + 4 + 1;

// Records written before the device serial was kept still read, with
// serial 0; newer ones carry it.
TEST_F(BoardIdTest, DeviceSerialRoundTripsAndOlderRecordsReadWithoutIt) {
    boardinfo::tBoardRecord record;
    // 4000000001 is above the int32 range, so a signed cast anywhere would change it.
    record.deviceSerial = 4000000001u;
    record.customer = "vbb";
    std::vector<uint8_t> bytes = boardinfo::encodeBoardRecord(record);
    boardinfo::tBoardRecord back;
    ASSERT_TRUE(boardinfo::decodeBoardRecord(bytes.data(), bytes.size(), back));
    EXPECT_EQ(4000000001u, back.deviceSerial);

    // Removes the digest, then the 30 commissioning bytes, then the 4-byte device serial, so the
    // image ends after the deprecated switches, as a version 1 image does.
    bytes.resize(bytes.size() - 20 - kCommissioningBytes - 4);  // digest, commissioning data and serial
    // Index 4 is the version byte right after the magic; 1 tells the decoder that neither the
    // serial nor the commissioning block follows.
    bytes[4] = 1;
    SHA1 sha;
    sha.Input(bytes.data(), bytes.size());
    const std::string digest = sha.ResultRaw();
    bytes.insert(bytes.end(), digest.begin(), digest.end());
    writeBytes(bytes);
    pk_boardId b(false, captureLog, dir.path());
    ASSERT_TRUE(b.bid_read());
    EXPECT_EQ(0u, b.bid_getLuVornDeviceSerial());
    EXPECT_EQ("vbb", b.bid_getCustomer());
}

// The commissioning data round-trip at full width; a record of version 2
// reads with their defaults and keeps its serial.
TEST_F(BoardIdTest, CommissioningDataRoundTripsAndVersionTwoReadsDefaults) {
    {
        pk_boardId b(false, captureLog, dir.path());
        // The extremes of each width (uint32 max, int8 and int16 minimum and maximum, uint16 max,
        // uint8 max) check the unsigned casts in encode and the signed casts back in decode.
        b.bid_setLuVornDeviceSerial(4294967295u);
        b.bid_setLuVornBaseSerial(2147483648u);
        b.bid_setPowerBackupSerial(7);
        b.bid_setLcdActive(true);
        b.bid_setLcdSpiDevice("/dev/spidev1.0");
        b.bid_setLcdSpiSpeed_Hz(1000000);
        b.bid_setLcdRotateActive(true);
        b.bid_setLcdTopOffset(-128);
        b.bid_setCurrentOffset_mA(-32768);
        b.bid_setCurrentOffset2_mA(32767);
        b.bid_setCurrentFaktor_m(65535);
        b.bid_setCurrentFaktor2_m(1);
        b.bid_setHeatingResistance_mOhm(4000000000u);
        b.bid_setMobileSignalStrengthTimeout_s(255);
        ASSERT_TRUE(b.bid_write());
    }
    // The values are read back through a new object after the writer has gone out of scope, so
    // they can only come from the file.
    pk_boardId r(false, captureLog, dir.path());
    ASSERT_TRUE(r.bid_read());
    EXPECT_EQ(4294967295u, r.bid_getLuVornDeviceSerial());
    EXPECT_EQ(2147483648u, r.bid_getLuVornBaseSerial());
    EXPECT_EQ(7u, r.bid_getPowerBackupSerial());
    EXPECT_TRUE(r.bid_getLcdActive());
    EXPECT_EQ("/dev/spidev1.0", r.bid_getLcdSpiDevice());
    EXPECT_EQ(1000000u, r.bid_getLcdSpiSpeed_Hz());
    EXPECT_TRUE(r.bid_getLcdRotateActive());
    EXPECT_EQ(-128, r.bid_getLcdTopOffset());
    EXPECT_EQ(-32768, r.bid_getCurrentOffset_mA());
    EXPECT_EQ(32767, r.bid_getCurrentOffset2_mA());
    EXPECT_EQ(65535u, r.bid_getCurrentFaktor_m());
    EXPECT_EQ(1u, r.bid_getCurrentFaktor2_m());
    EXPECT_EQ(4000000000u, r.bid_getHeatingResistance_mOhm());
    EXPECT_EQ(255u, r.bid_getMobileSignalStrengthTimeout_s());

    boardinfo::tBoardRecord record;
    record.deviceSerial = 12345;
    std::vector<uint8_t> bytes = boardinfo::encodeBoardRecord(record);
    // Only the digest and the commissioning block are removed, so the version 2 image keeps its
    // device serial of 12345.
    bytes.resize(bytes.size() - 20 - kCommissioningBytes);
    bytes[4] = 2;
    SHA1 sha;
    sha.Input(bytes.data(), bytes.size());
    const std::string digest = sha.ResultRaw();
    bytes.insert(bytes.end(), digest.begin(), digest.end());
    writeBytes(bytes);
    pk_boardId old(false, captureLog, dir.path());
    ASSERT_TRUE(old.bid_read());
    EXPECT_EQ(12345u, old.bid_getLuVornDeviceSerial());
    // These are the defaults of tBoardRecord, because decode parses into a default-constructed
    // record and skips the commissioning block for version 2.
    EXPECT_EQ(935u, old.bid_getCurrentFaktor_m());
    EXPECT_EQ(-11, old.bid_getCurrentOffset2_mA());
    EXPECT_EQ(30u, old.bid_getMobileSignalStrengthTimeout_s());
    EXPECT_EQ(350000u, old.bid_getLcdSpiSpeed_Hz());
}
