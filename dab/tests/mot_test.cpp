/*
 * Tests MOT reception: CRC residue, parsing of the data group, session, segmentation and MOT
 * headers, cleaning of file names, content name lookup, and the dab_mot_files store that gathers
 * segments per transport id. The fixture feeds groups built by data_group_builder to
 * receiveMotBlock, and its callbacks record announced and finished files and errors in globals
 * that SetUp clears. A header group creates and announces a pending file, and body groups add
 * segments to it. deliverMotFiles hands over complete files and drops stale ones against a manual
 * clock, and DabLogLines captures messages and printed tables for the checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip_fixture.h"
#include "data_group.h"
#include "data_group_builder.h"
#include "kt/clock.h"
#include "mot_block.h"

using dabtest::Bytes;

namespace {

// One callback call. announced is true when no blob was passed, which is the header announcement,
// not a finished file.
struct Delivered {
    bool announced;
    std::string content;
    unsigned short transportId;
    std::string name;
};
// Global because the callbacks are plain functions with no context pointer; SetUp clears both.
std::vector<Delivered> g_files;
std::vector<unsigned short> g_errors;

void onFile(tBlob* blob, unsigned short transportId, tString name) {
    // Takes the bytes into the record, so later checks need only the record and not the blob.
    g_files.push_back({blob == nullptr, blob ? std::string(blob->bytes().begin(), blob->bytes().end()) : std::string(),
                       transportId, name});
}
void onError(unsigned short transportId, tString) { g_errors.push_back(transportId); }

class Mot : public ::testing::Test {
protected:
    void SetUp() override {
        g_files.clear();
        g_errors.clear();
    }
    // Passes on receiveMotBlock's result: true when the group was taken, false when it was
    // refused.
    bool feed(const Bytes& group) { return receiveMotBlock(&files, group.data(), group.size(), onFile, onError); }

    DabLogLines log;
    dab_mot_files files;
};

} // namespace

TEST(Crc, ResidueOfAGroupWithItsOwnCrcAndAPlainValue) {
    Bytes group = dabtest::motBodyGroup(7, 0, true, {1, 2, 3, 4, 5});
    // A group carrying its own CRC gives the fixed residue kCrcResidue. Flipping one bit of byte 3
    // changes the result.
    EXPECT_EQ(crc16ccitt(group.data(), int(group.size())), kCrcResidue);
    group[3] ^= 0x01;
    EXPECT_NE(crc16ccitt(group.data(), int(group.size())), kCrcResidue);
    const uint8_t text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc16ccitt(text, 9), 0x29B1);  // CCITT-FALSE check value
}

TEST(DataGroupHeader, TooShortGroupsAreInvalid) {
    const uint8_t one[] = {0x04};
    // One byte cannot hold the header, and with the extension flag set three bytes are too few. A
    // null pointer is invalid whatever length is given.
    EXPECT_FALSE(tDabMscDataGroupHeader(one, 1).valid);
    const uint8_t threeWithExtension[] = {0x84, 0x00, 0x12};
    EXPECT_FALSE(tDabMscDataGroupHeader(threeWithExtension, 3).valid);
    EXPECT_FALSE(tDabMscDataGroupHeader(nullptr, 10).valid);
}

TEST(DataGroupHeader, FieldsAsBuilt) {
    dabtest::DataGroup g;
    g.extension = true;
    g.extensionField = 0xBEEF;
    g.type = 5;
    g.continuity = 9;
    g.repetition = 3;
    g.segment = 0x1234;
    g.last = true;
    g.transportId = 0xCAFE;
    g.endUserAddress = {0xAA, 0xBB};
    g.field = {1, 2, 3};
    const Bytes b = g.build();
    tDabMscDataGroupHeader h(b.data(), b.size());
    ASSERT_TRUE(h.valid);
    // headerLength includes the two-byte extension field, giving 4.
    EXPECT_EQ(h.headerLength, 4);
    EXPECT_EQ(h.extensionField, 0xBEEF);
    EXPECT_TRUE(h.crcFlag && h.crcOk && h.segmentFlag && h.userAccessFlag);
    EXPECT_EQ(h.dataGroupType, 5);
    EXPECT_EQ(h.continuityIndex, 9);
    EXPECT_EQ(h.repetitionIndex, 3);
    tDabSessionHeader s(&h, b.data(), b.size());
    ASSERT_TRUE(s.valid);
    EXPECT_TRUE(s.lastFlag);
    EXPECT_EQ(s.segmentNumber, 0x1234);
    EXPECT_EQ(s.lengthIndicator, 4);
    // Two segment bytes, one user access byte, then lengthIndicator 4 for two transport id bytes
    // and two address bytes: 7 in total.
    EXPECT_EQ(s.sessionHeaderLength, 2 + 1 + 4);
    EXPECT_EQ(s.transportId, 0xCAFE);
}

TEST(DataGroupHeader, SegmentedWithoutUserAccessHasNoTransportId) {
    dabtest::DataGroup g;
    g.userAccess = false;
    g.segment = 5;
    g.field = {9, 9, 9};
    const Bytes b = g.build();
    tDabMscDataGroupHeader h(b.data(), b.size());
    tDabSessionHeader s(&h, b.data(), b.size());
    ASSERT_TRUE(s.valid);
    // Without user access only the two segment bytes remain, and transportId reads 0.
    EXPECT_EQ(s.sessionHeaderLength, 2);
    EXPECT_EQ(s.transportId, 0);
    EXPECT_EQ(s.segmentNumber, 5);
}

TEST(DataGroupHeader, SessionHeaderLongerThanTheGroupIsInvalid) {
    // User access byte claims 15 bytes of address that are not there.
    const uint8_t b[] = {0x34, 0x00, 0x00, 0x00, 0x1F, 0x00, 0x01};
    tDabMscDataGroupHeader h(b, sizeof b);
    ASSERT_TRUE(h.valid);
    // The group header parses; only the session header fails, because its claimed length runs past
    // the 7 bytes.
    EXPECT_FALSE(tDabSessionHeader(&h, b, sizeof b).valid);
}

TEST(DataGroupHeader, MotHeaderCore) {
    const Bytes b = dabtest::motHeaderGroup(0x0102, "a.jpg", 0x0ABCDEF);
    tDabMscDataGroupHeader h(b.data(), b.size());
    tDabSessionHeader s(&h, b.data(), b.size());
    // Each parser takes the previous one and the same buffer and continues where that one ended.
    tDabSegmentationHeader seg(&s, b.data(), b.size());
    tDabMotHeader mot(&seg, b.data(), b.size());
    ASSERT_TRUE(mot.valid);
    EXPECT_EQ(mot.bodySize, 0x0ABCDEFu);
    // Header size 15: the 7-byte core plus 3 parameter bytes and the 5 name bytes.
    EXPECT_EQ(mot.headerSize, 7 + 3 + 5);
    EXPECT_EQ(mot.contentType, 2);
    EXPECT_EQ(mot.contentSubtype, 1);
    // Cut inside the core.
    EXPECT_FALSE(tDabMotHeader(&seg, b.data(), seg.offset + 2 + 6).valid);
}

TEST(MotName, SlashesAndOtherCharactersBecomeUnderscores) {
    struct Case {
        const char* broadcast;
        const char* stored;  // nullptr: refused
    } cases[] = {{"slides/news/1.jpg", "slides_news_1.jpg"},
                 {"../../etc/passwd", ".._.._etc_passwd"},
                 {"a b\x01\xff.png", "a_b__.png"},
                 {"..", nullptr},
                 {".", nullptr},
                 {"plain-name_2.txt", "plain-name_2.txt"}};
    for (const Case& c : cases) {
        tString out;
        // Characters other than letters, digits, '.', '-' and '_' become '_', one per byte, so
        // 0x01 and 0xFF give one each. "." and ".." are refused, and so is a 300-character name.
        const bool ok = motSafeFileName(c.broadcast, &out);
        EXPECT_EQ(ok, c.stored != nullptr) << c.broadcast;
        if (c.stored) {
            EXPECT_EQ(out, c.stored) << c.broadcast;
        }
    }
    tString out;
    EXPECT_FALSE(motSafeFileName(std::string(300, 'a'), &out));
}

TEST(MotName, ContentNameRunningPastTheGroupIsNoName) {
    // 0xCC, length 40, charset, but only four name bytes follow.
    const uint8_t b[] = {0x00, 0x00, 0xCC, 40, 0x00, 'a', 'b', 'c', 'd'};
    tString name;
    // The 0xCC parameter claims 40 bytes where only 4 follow, so no name is returned.
    EXPECT_FALSE(motContentName(b, sizeof b, &name));
    const uint8_t ok[] = {0x00, 0xCC, 3, 0x00, 'x', 'y', 0xCC, 0x02, 0x00, 'z'};
    EXPECT_TRUE(motContentName(ok, sizeof ok, &name));
    EXPECT_EQ(name, "z");  // the last one found
}

TEST_F(Mot, HeaderThenOutOfOrderSegmentsAssembleTheFile) {
    // The header group announces the file under its cleaned name before any body arrives.
    EXPECT_TRUE(feed(dabtest::motHeaderGroup(42, "news/today.txt")));
    ASSERT_EQ(g_files.size(), 1u);
    EXPECT_TRUE(g_files[0].announced);
    EXPECT_EQ(g_files[0].name, "news_today.txt");
    EXPECT_EQ(g_files[0].transportId, 42);

    EXPECT_TRUE(feed(dabtest::motBodyGroup(42, 2, true, {'!', '\n'})));
    EXPECT_TRUE(feed(dabtest::motBodyGroup(42, 0, false, {'H', 'e', 'l'})));
    tMotFile* file = files.fileForTransportId(42);
    ASSERT_NE(file, nullptr);
    // Segments 2, flagged last, and 0 are in but 1 is not, so the file is neither complete nor
    // readable.
    EXPECT_FALSE(file->complete());
    tBlob out;
    EXPECT_FALSE(file->getFile(&out));
    // A second segment 0 is refused and reported through onError with its transport id.
    EXPECT_FALSE(feed(dabtest::motBodyGroup(42, 0, false, {'X'})));  // duplicate refused
    EXPECT_EQ(g_errors, std::vector<unsigned short>{42});
    EXPECT_TRUE(feed(dabtest::motBodyGroup(42, 1, false, {'l', 'o'})));
    ASSERT_TRUE(file->complete());
    ASSERT_TRUE(file->getFile(&out));
    // Segments are joined in number order, not in the order they arrived.
    EXPECT_EQ(std::string(out.bytes().begin(), out.bytes().end()), "Hello!\n");
}

TEST_F(Mot, CompletionRules) {
    tBlob a("a", 1), b("b", 1), c("c", 1);
    tMotFile f("f", 1);
    // A file is complete when a last segment is in and so is every number below it. Null blobs and
    // repeated numbers are refused.
    EXPECT_TRUE(f.addSegment(&c, 2, true));
    EXPECT_FALSE(f.complete());
    EXPECT_TRUE(f.addSegment(&a, 0, false));
    EXPECT_FALSE(f.complete());
    EXPECT_FALSE(f.addSegment(&a, 0, false));
    EXPECT_FALSE(f.addSegment(nullptr, 1, false));
    EXPECT_TRUE(f.addSegment(&b, 1, false));
    EXPECT_TRUE(f.complete());
    tMotFile single("s", 2);
    // A single segment flagged last completes the file at once.
    EXPECT_TRUE(single.addSegment(&a, 0, true));
    EXPECT_TRUE(single.complete());
}

TEST_F(Mot, SegmentWithoutHeaderOrCrcIsRefused) {
    // A body arriving before any header for id 5 has no file to join, so it is refused and logged.
    EXPECT_FALSE(feed(dabtest::motBodyGroup(5, 0, true, {1})));
    EXPECT_EQ(g_errors, std::vector<unsigned short>{5});
    EXPECT_TRUE(log.contains("MOT: failed to add segment to file"));

    feed(dabtest::motHeaderGroup(5, "x"));
    Bytes bad = dabtest::motBodyGroup(5, 0, true, {1, 2});
    // Flips a bit in the last data byte, just before the two CRC bytes, so the CRC check fails.
    bad[bad.size() - 3] ^= 0x40;
    EXPECT_FALSE(feed(bad));
    EXPECT_TRUE(log.contains("MOT: crc mismatch"));
    dabtest::DataGroup noCrc;
    noCrc.crc = false;
    noCrc.transportId = 5;
    noCrc.field = {0, 1, 7};
    // A group without CRC is refused too, and the file created by the header keeps zero segments.
    EXPECT_FALSE(feed(noCrc.build()));
    EXPECT_EQ(files.fileForTransportId(5)->segmentCount(), 0u);
}

TEST_F(Mot, HeaderWithoutNameOrWithUnsafeNameCreatesNoFile) {
    // An empty name fails extraction and ".." fails cleaning; neither creates or announces a file.
    EXPECT_FALSE(feed(dabtest::motHeaderGroup(3, "")));
    EXPECT_TRUE(log.contains("MOT: extracting filename from MOT header failed"));
    EXPECT_FALSE(feed(dabtest::motHeaderGroup(3, "..")));
    EXPECT_EQ(files.size(), 0u);
    EXPECT_TRUE(g_files.empty());
    const uint8_t one[] = {0x03};
    // A one-byte group already fails at the data group or session header.
    EXPECT_FALSE(receiveMotBlock(&files, one, 1, onFile, onError));
    EXPECT_TRUE(log.contains("data group or session header invalid"));
}

TEST_F(Mot, RepeatedHeaderKeepsThePendingFileAChangedOneReplacesIt) {
    EXPECT_TRUE(feed(dabtest::motHeaderGroup(9, "a.png", 10)));
    EXPECT_TRUE(feed(dabtest::motBodyGroup(9, 0, false, {1})));
    // The same name and size again keep the pending file and its segment, with no new
    // announcement.
    EXPECT_TRUE(feed(dabtest::motHeaderGroup(9, "a.png", 10)));  // carousel repeat
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.get(0)->segmentCount(), 1u);
    EXPECT_EQ(g_files.size(), 1u);

    // A different name under the same id replaces the file, drops its segments and announces it
    // again.
    EXPECT_TRUE(feed(dabtest::motHeaderGroup(9, "b.png", 10)));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.get(0)->name(), "b.png");
    EXPECT_EQ(files.get(0)->segmentCount(), 0u);
    EXPECT_EQ(g_files.size(), 2u);
}

TEST_F(Mot, PendingFilesAndTheirSizeAreBounded) {
    // The store keeps kMaxFiles pending files and drops the oldest: id 0 is gone while the newest
    // is still there.
    for (unsigned short id = 0; id < dab_mot_files::kMaxFiles + 5; ++id) feed(dabtest::motHeaderGroup(id, "f"));
    EXPECT_EQ(files.size(), dab_mot_files::kMaxFiles);
    EXPECT_EQ(files.fileForTransportId(0), nullptr);
    EXPECT_NE(files.fileForTransportId(dab_mot_files::kMaxFiles + 4), nullptr);

    tMotFile big("big", 1);
    tBlob chunk;
    // Two halves fill kMaxBytes, so a third segment would go over and is refused.
    chunk.bytes().assign(tMotFile::kMaxBytes / 2, 0);
    EXPECT_TRUE(big.addSegment(&chunk, 0, false));
    EXPECT_TRUE(big.addSegment(&chunk, 1, false));
    EXPECT_FALSE(big.addSegment(&chunk, 2, true));
}

TEST_F(Mot, RemoveAndIndex) {
    feed(dabtest::motHeaderGroup(1, "one"));
    feed(dabtest::motHeaderGroup(2, "two"));
    // After removal the other file moves to index 0, and get() past the end gives nullptr.
    files.remove(files.fileForTransportId(1));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.get(0)->name(), "two");
    EXPECT_EQ(files.get(1), nullptr);
}

TEST_F(Mot, DeliveryHandsOverCompleteFilesAndDropsStaleOnes) {
    // A manual clock, so the timeout can be stepped through without waiting.
    kt::ScopedManualClock clock;
    feed(dabtest::motHeaderGroup(1, "done.txt"));
    feed(dabtest::motHeaderGroup(2, "slow.txt"));
    feed(dabtest::motBodyGroup(1, 0, true, {'o', 'k'}));
    feed(dabtest::motBodyGroup(2, 1, true, {'x'}));
    g_files.clear();
    // File 1 is complete and is handed over with a blob; file 2 holds only segment 1 and stays
    // pending.
    deliverMotFiles(&files, onFile);
    ASSERT_EQ(g_files.size(), 1u);
    EXPECT_FALSE(g_files[0].announced);
    EXPECT_EQ(g_files[0].content, "ok");
    EXPECT_EQ(g_files[0].name, "done.txt");
    ASSERT_EQ(files.size(), 1u);

    // At exactly kMotFileTimeoutSeconds the pending file stays. Just over one second later it is
    // dropped without being delivered.
    clock->advanceMs(kMotFileTimeoutSeconds * 1000);
    deliverMotFiles(&files, onFile);
    EXPECT_EQ(files.size(), 1u);
    clock->advanceMs(1001);
    deliverMotFiles(&files, onFile);
    EXPECT_EQ(files.size(), 0u);
    EXPECT_EQ(g_files.size(), 1u);
}

TEST_F(Mot, DataGroupAndSessionHeaderTables) {
    dabtest::DataGroup g;
    g.extension = true;
    g.extensionField = 0x1234;
    g.continuity = 5;
    g.repetition = 6;
    g.segment = 5;
    g.last = true;
    g.transportId = 0x0102;
    g.endUserAddress = {0xAA, 0xBB};
    g.field = {1, 2, 3};
    const Bytes b = g.build();
    const tDabMscDataGroupHeader h(b.data(), b.size());
    h.print();
    tDabSessionHeader(&h, b.data(), b.size()).print();
    // print() writes the header as a table row. The unset type shows as 0x4, next to continuity 5,
    // repetition 6 and extension 0x1234.
    EXPECT_TRUE(log.contains("| 1 |1-1| 1 | 1 |0x4|0x5|0x6|0x1234|"));
    EXPECT_TRUE(log.contains("|last| Seg#|Rfa|TId| lenI| TraId|eUsr si|"));
    EXPECT_TRUE(log.contains("|  1 |00005| 0 | 1 |  04 |0x0102|02 byte|"));

    // Without extension, segmentation or user access, the tables print "none" and text rows in
    // place of those fields.
    g.extension = g.segmented = g.userAccess = false;
    const Bytes plain = g.build();
    const tDabMscDataGroupHeader p(plain.data(), plain.size());
    p.print();
    tDabSessionHeader(&p, plain.data(), plain.size()).print();
    EXPECT_TRUE(log.contains("| 0 |1-1| 0 | 0 |0x4|0x5|0x6| none |"));
    EXPECT_TRUE(log.contains("| no segment| no user access field |"));

    const uint8_t one = 0x40;
    // A one-byte group prints a line containing "invalid".
    tDabMscDataGroupHeader(&one, 1).print();
    EXPECT_TRUE(log.contains("invalid"));
}

TEST(MotHeader, ContentIdentification) {
    struct Case {
        uint8_t type;
        uint16_t subtype;
        const char* text;
    } cases[] = {{2, 1, "content : 'image'; sub content: 'JFIF'"},
                 {1, 2, "content : 'text'; sub content: 'HTML'"},
                 {5, 1, "content : 'MOT transport'; sub content: 'header only'"},
                 {7, 42, "content : 'application'; sub content: '42'"},
                 {63, 300, "content : 'proprietary table'; sub content: '300'"},
                 {2, 9, "content : 'image'; sub content: 'invalid'"},
                 {20, 0, "content : 'invalid'; sub content: 'invalid'"}};
    for (const Case& c : cases) {
        dabtest::DataGroup g;
        g.type = 3;
        // A type 3 group whose segmentation header is sized to the core. An unknown subtype of a
        // known type gives 'invalid', types 7 and 63 show the subtype number, and type 20 is
        // invalid for both.
        const Bytes core = dabtest::motHeader(10, c.type, c.subtype, "a");
        g.field = dabtest::segmentationHeader(uint16_t(core.size()));
        g.field.insert(g.field.end(), core.begin(), core.end());
        const Bytes b = g.build();
        const tDabMscDataGroupHeader h(b.data(), b.size());
        const tDabSessionHeader s(&h, b.data(), b.size());
        const tDabSegmentationHeader seg(&s, b.data(), b.size());
        const tDabMotHeader mot(&seg, b.data(), b.size());
        ASSERT_TRUE(mot.valid);
        EXPECT_EQ(mot.contentIdentification(), c.text);
    }
}

TEST_F(Mot, PrintStateListsFilesAndTotals) {
    feed(dabtest::motHeaderGroup(1, "done.txt"));
    feed(dabtest::motHeaderGroup(2, "half.txt"));
    feed(dabtest::motBodyGroup(1, 0, true, {'o', 'k'}));
    feed(dabtest::motBodyGroup(2, 0, false, {'a'}));
    feed(dabtest::motBodyGroup(2, 1, false, {'b'}));
    // Each file line shows the name, a three-digit segment count and the complete flag. The last
    // line totals the files and the complete ones.
    files.printState();
    EXPECT_TRUE(log.contains("DAB MOT file: done.txt (segment count: 001, complete: 1)"));
    EXPECT_TRUE(log.contains("DAB MOT file: half.txt (segment count: 002, complete: 0)"));
    EXPECT_TRUE(log.contains("DAB MOT file list: files in pipe: 2 (complete: 1)"));
}
