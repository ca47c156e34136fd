// Data blocks from the simulated chip through the engine: the feed record in
// its files and on its TCP port, MOT reassembly, Journaline and labels.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "band_scan.h"
#include "chip_fixture.h"
#include "data_group_builder.h"
#include "journaline_builder.h"
#include "testsupport/temp_dir.h"

using dabtest::Bytes;

namespace {

// Returns the whole file as bytes. A file that cannot be opened gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads little-endian values from a feed record. For example, bytes 01 D0 00 00 give 0xD001.
uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t le16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

struct Journal {
    unsigned short id;
    std::string title, body;
};
// The engine's callbacks are plain functions, so they report into these globals, which SetUp
// clears for each test.
std::vector<Journal> g_journal;
std::vector<std::string> g_delivered;

void onJournaline(unsigned short id, const tString& title, const tString& body) { g_journal.push_back({id, title, body}); }
// A null blob records the name alone. Otherwise it records name=contents.
void onDelivered(tBlob* blob, unsigned short, tString name) {
    g_delivered.push_back(name + (blob ? "=" + std::string(blob->bytes().begin(), blob->bytes().end()) : ""));
}

constexpr uint32_t kSid = 0xD001;
constexpr uint16_t kPlainCid = 0x10, kNewsCid = 0x11;

class DataReceptionTest : public ChipTest {
protected:
    // The engine takes over the fixture's command layer. Port 0 lets the system pick the feed's
    // TCP port, and the feed files go to the test's temporary directory.
    void SetUp() override {
        ChipTest::SetUp();
        g_journal.clear();
        g_delivered.clear();
        engine = std::make_unique<cDabBandScan>(std::move(api));
        engine->dab_su_registerRomPatchFile(dir.file("patch.bin", std::vector<uint8_t>(64, 1)).c_str());
        engine->dab_su_registerSiFirmwareFile(dir.file("firmware.bin", std::vector<uint8_t>(4000, 2)).c_str());
        engine->dataFeed().setPort(0);
        engine->dataFeed().setDirectory(dir.path());
        ASSERT_EQ(engine->StartUp(true, true, true), SUCCESS);
    }

    // One ensemble holds one service with two components. Only the News component carries user
    // application 0x44A. The band is scanned before the service is started with the given
    // component.
    void startService(uint16_t cid) {
        dabsim::Component plain;
        plain.cid = kPlainCid;
        plain.label = "Main";
        dabsim::Component news;
        news.cid = kNewsCid;
        news.label = "News";
        news.userApplications.push_back({0x44A, {0x01, 0xAB}});
        dabsim::Service service;
        service.sid = kSid;
        service.label = "Radio One";
        service.components = {plain, news};
        dabsim::Ensemble e;
        e.frequencyKHz = 174928;
        e.eid = 0x1001;
        e.label = "Ensemble";
        e.services = {service};
        chip().addEnsemble(e);
        ASSERT_EQ(engine->SetFrequencyList_DAB(1, &e.frequencyKHz), SUCCESS);
        ASSERT_EQ(engine->ScanBandAndTune_DAB(true), SUCCESS);
        ASSERT_EQ(engine->_DAB_start_service_from_list(kSid, cid), SUCCESS);
    }

    // Each block is segment 3 of 9, and these numbers show up in the feed record at offsets 18 and
    // 20.
    void queue(uint8_t source, uint8_t dscty, const Bytes& payload, uint32_t cid = 0) {
        dabsim::DataBlock b;
        b.dataSource = source;
        b.dscty = dscty;
        b.cid = cid;
        b.segment = 3;
        b.segments = 9;
        b.payload = payload;
        chip().queueData(b);
    }
    int receive() { return engine->receiveData(&files, onDelivered, nullptr, onJournaline); }
    std::string feedFile(unsigned n) { return readFile(dir.name("dab_" + std::to_string(n) + ".bin")); }

    testsupport::TempDir dir;
    std::unique_ptr<cDabBandScan> engine;
    dab_mot_files files;
};

} // namespace

TEST_F(DataReceptionTest, NothingWaitingConsumesNothing) {
    EXPECT_EQ(receive(), 0);
    EXPECT_EQ(engine->dataFeed().counter(), 0u);
    // Without a file list the call consumes nothing and only logs.
    EXPECT_EQ(engine->receiveData(nullptr, onDelivered, nullptr, onJournaline), 0);
    EXPECT_TRUE(logLines.contains("no file list parameter"));
}

TEST_F(DataReceptionTest, MotFileAcrossBlocksAndTheFeedRecordWithTheCurrentService) {
    startService(kPlainCid);
    queue(1, 60, dabtest::motHeaderGroup(77, "pics/slide.jpg"));
    // Body segment 1, the last one, arrives before segment 0. The object is delivered only once
    // both are there, as "wor" + "ld".
    queue(1, 60, dabtest::motBodyGroup(77, 1, true, {'l', 'd'}));
    queue(1, 60, dabtest::motBodyGroup(77, 0, false, {'w', 'o', 'r'}));
    while (receive()) {
    }
    EXPECT_EQ(chip().queuedData(), 0u);
    deliverMotFiles(&files, onDelivered);
    // The header delivery brings only the name, with '/' turned into '_'. The complete body
    // follows it.
    EXPECT_EQ(g_delivered, (std::vector<std::string>{"pics_slide.jpg", "pics_slide.jpg=world"}));

    const Bytes payload = dabtest::motBodyGroup(77, 0, false, {'w', 'o', 'r'});
    // The third feed file holds the record of the third block: a 28-byte header, the payload, and
    // the current service's details.
    const std::string r = feedFile(3);
    ASSERT_GE(r.size(), 28 + payload.size());
    EXPECT_EQ(uint8_t(r[2]), 60);          // DSCTY
    EXPECT_EQ(uint8_t(r[5]), 1);           // data source
    EXPECT_EQ(le16(r, 6), 0);              // padding
    EXPECT_EQ(le32(r, 8), kSid);
    EXPECT_EQ(le32(r, 12), kPlainCid);
    EXPECT_EQ(le16(r, 16), payload.size());
    EXPECT_EQ(le16(r, 18), 3);
    EXPECT_EQ(le16(r, 20), 9);
    EXPECT_EQ(le32(r, 24), 0u);
    EXPECT_EQ(r.substr(28, payload.size()), std::string(payload.begin(), payload.end()));
    size_t s = 28 + payload.size();
    EXPECT_EQ(le32(r, s), kSid);
    EXPECT_EQ(le32(r, s + 4), kPlainCid);
    // In the service part, the name length sits 13 bytes in and the name starts at 17. The
    // frequency follows the name, and the count of user applications is 5 bytes after that.
    const uint32_t nameLength = le32(r, s + 13);
    ASSERT_LT(s + 17 + nameLength + 9, r.size() + 1);
    EXPECT_EQ(r.substr(s + 17, 4), "Main");
    EXPECT_EQ(le32(r, s + 17 + nameLength), 174928u);
    EXPECT_EQ(le32(r, s + 17 + nameLength + 5), 0u);  // no user applications
    EXPECT_EQ(r.size(), s + 17 + nameLength + 9);
}

TEST_F(DataReceptionTest, RecordWithoutCurrentServiceReachesATcpClient) {
    startService(kPlainCid);
    // With no current service record, the record carries 26 zero bytes in place of the service
    // details.
    engine->clearServiceList();  // the chip plays on; no record is marked current
    queue(3, 0, {0xAA, 0xBB});
    EXPECT_EQ(receive(), 0);  // opens the feed; the first block has no client
    const uint16_t port = engine->dataFeed().listeningPort();
    ASSERT_NE(port, 0);

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Accepting the client happens on the server's thread. Blocks are fed every 2 ms, for at most
    // 500 rounds, until a broadcast reaches one client.
    for (int i = 0; i < 500; ++i) {  // until the server's thread has taken the client
        queue(3, 0, {0xAA, 0xBB});
        receive();
        if (logLines.contains("broadcasted data to 1 clients")) break;
        usleep(2000);
    }
    // Reads exactly one record: 28 header bytes, the 2 payload bytes and the 26 zero bytes.
    std::string got(28 + 2 + 26, '\0');
    size_t have = 0;
    while (have < got.size()) {
        const ssize_t n = ::read(fd, &got[have], got.size() - have);
        ASSERT_GT(n, 0);
        have += size_t(n);
    }
    ::close(fd);
    EXPECT_EQ(uint8_t(got[5]), 3);
    EXPECT_EQ(got.substr(28, 2), "\xAA\xBB");
    EXPECT_EQ(got.substr(30), std::string(26, '\0'));
    EXPECT_EQ(feedFile(1).size(), got.size());
    EXPECT_TRUE(logLines.contains("received Audio"));
}

TEST_F(DataReceptionTest, JournalineOnlyForAServiceWithTheApplication) {
    dabtest::Jml jml;
    jml.block(1, "Headline").block(3, "Story");
    dabtest::DataGroup g;
    // The Journaline group is sent unsegmented, without a user access field, as type 0.
    g.segmented = false;
    g.userAccess = false;
    g.type = 0;
    g.field = dabtest::journalineObject(0x0123, 2, jml.bytes);
    const Bytes group = g.build();

    startService(kNewsCid);
    queue(1, 5, group, kNewsCid);
    EXPECT_EQ(receive(), 0);
    ASSERT_EQ(g_journal.size(), 1u);
    EXPECT_EQ(g_journal[0].id, 0x0123);
    EXPECT_EQ(g_journal[0].title, "Headline");
    EXPECT_EQ(g_journal[0].body, "Story");

    // With the plain component current, the same group is not parsed as Journaline, but it still
    // goes into the second feed file.
    ASSERT_EQ(engine->_DAB_start_service_from_list(kSid, kPlainCid), SUCCESS);
    queue(1, 5, group, kPlainCid);
    receive();
    EXPECT_EQ(g_journal.size(), 1u);
    EXPECT_FALSE(feedFile(2).empty());  // on the feed all the same

    ASSERT_EQ(engine->_DAB_start_service_from_list(kSid, kNewsCid), SUCCESS);
    // Object type 0 is refused and logged, and nothing is delivered.
    const Bytes broken = {0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0xFF};  // object type 0
    queue(1, 5, broken, kNewsCid);
    receive();
    EXPECT_EQ(g_journal.size(), 1u);
    EXPECT_TRUE(logLines.contains("journaline is invalid"));
}

TEST_F(DataReceptionTest, TransportMechanisms) {
    startService(kNewsCid);
    struct Case {
        uint32_t cid;
        const char* line;
    } cases[] = {{0x4011, "received TDC data in 'stream mode'"},
                 {0x8011, "TDC: unexpeced TMID: 2 (data src: 1)"},
                 {0xE011, "received TDC data in 'packet mode' without data group"},
                 {0x1FF, "receive data: unexpected type: DSCTY 7"}};
    for (const Case& c : cases) {
        queue(1, c.cid == 0x1FF ? 7 : 5, {0x00, 0x00, 0x00}, c.cid);
        receive();
        EXPECT_TRUE(logLines.contains(c.line)) << c.line;
    }
    EXPECT_TRUE(g_journal.empty());
}

TEST_F(DataReceptionTest, DynamicLabels) {
    startService(kPlainCid);
    struct Case {
        Bytes payload;
        const char* line;
    } cases[] = {{{0x00}, "DLS length error"},
                 {{0x10, 0x00}, "DLS length error"},
                 {{0x00, 0x40, 'H', 'i', 0, 'x'}, "DLS Message (char set: 4): 'Hi'"},
                 {{0x12, 0x00, 0x30, 't', 'a', 'g'}, "DLS Tags Command with Prefix (cmd: 2, CID: 3): tag"}};
    for (const Case& c : cases) {
        queue(2, 0, c.payload);
        receive();
        EXPECT_TRUE(logLines.contains(c.line)) << c.line;
    }
    // A 6000-byte label must still be logged, with at least its first 1000 characters.
    Bytes longLabel(6000, 'z');
    longLabel[0] = 0;
    longLabel[1] = 0;
    queue(2, 0, longLabel);
    receive();
    EXPECT_TRUE(logLines.contains("DLS Message (char set: 0): '" + std::string(1000, 'z')));
}

TEST(DataFeed, FilesCycleAndAPlantedLinkIsReplacedNotFollowed) {
    testsupport::TempDir dir;
    const std::string victim = dir.file("victim", std::string("keep"));
    // dab_1.bin starts out as a symbolic link to another file.
    ASSERT_EQ(::symlink(victim.c_str(), dir.name("dab_1.bin").c_str()), 0);
    cDabDataFeed feed;
    feed.setPort(0);
    feed.setDirectory(dir.path());
    const tBlob record("rec", 3);
    // Publishing replaces the link with a regular file, and the file the link pointed to keeps its
    // contents.
    feed.publish(record);
    EXPECT_EQ(readFile(victim), "keep");
    struct stat st{};
    ASSERT_EQ(::lstat(dir.name("dab_1.bin").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(readFile(dir.name("dab_1.bin")), "rec");

    // With no directory, publishing only counts. The loop starts at 1 because one record is
    // already out.
    feed.setDirectory("");
    for (unsigned i = 1; i < cDabDataFeed::kFileCycle - 1; ++i) feed.publish(record);
    EXPECT_EQ(feed.counter(), cDabDataFeed::kFileCycle - 1);
    // After kFileCycle records, the counter wraps to 0, so the next file written is dab_1.bin
    // again and it is overwritten.
    feed.publish(record);
    EXPECT_EQ(feed.counter(), 0u);
    feed.setDirectory(dir.path());
    feed.publish(tBlob("new", 3));
    EXPECT_EQ(readFile(dir.name("dab_1.bin")), "new");
}

TEST(DataFeed, TotalSizeOfTheFilesIsBounded) {
    testsupport::TempDir dir;
    cDabDataFeed feed;
    feed.setPort(0);
    feed.setDirectory(dir.path());
    tBlob big;
    big.bytes().assign(cDabDataFeed::kMaxFileBytes / 2 - 10, 'b');
    feed.publish(big);
    feed.publish(big);
    // Two halves fit under kMaxFileBytes, but the third would pass it, so dab_3.bin is never
    // created.
    feed.publish(big);  // would pass the bound
    struct stat st{};
    EXPECT_EQ(::stat(dir.name("dab_2.bin").c_str(), &st), 0);
    EXPECT_NE(::stat(dir.name("dab_3.bin").c_str(), &st), 0);
}

TEST(DataFeed, ListensOnLoopbackByDefault) {
    cDabDataFeed feed;
    feed.setPort(0);
    feed.setDirectory("");
    feed.publish(tBlob("x", 1));
    const uint16_t port = feed.listeningPort();
    ASSERT_NE(port, 0);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(fd);
    // The listening socket's local address: 127.0.0.1, not the wildcard.
    char wanted[32];
    snprintf(wanted, sizeof wanted, "0100007F:%04X 00000000:0000 0A", unsigned(port));
    EXPECT_NE(readFile("/proc/net/tcp").find(wanted), std::string::npos) << wanted;
}
