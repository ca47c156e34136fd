// The platform panel blocks and the time slots of cfg.xml: panel data
// moving once into the board record, and the slots' read, limit and
// written form.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "boardinfo/board_record.h"
#include "cfg_fixture.h"
#include "core/pk_config.h"
#include "dfi_log_capture.h"
#include "kt/tXML.h"
#include "testsupport/temp_dir.h"

namespace {

using Loaded = LoadedConfig;

// Encodes a board record in which port p has vcom 1000*(p+1) and displayId 11*(p+1); for example
// index 3 has 4000 and 44. The bytes are returned as a string so they can be written as the board
// file.
std::string boardBytes() {
    boardinfo::tBoardRecord rec;
    for (int p = 0; p < boardinfo::PORT_COUNT; ++p) {
        rec.port[p].vcom = int16_t(1000 * (p + 1));
        rec.port[p].displayId = 11u * (p + 1);
    }
    const std::vector<uint8_t> bytes = boardinfo::encodeBoardRecord(rec);
    return std::string(bytes.begin(), bytes.end());
}

// The divev blocks under luB3 carry panel values that the read moves into the board record,
// logging the move. Number 1 sets -2450 and an all-ones displayId. For number 2, vcom 40000 is
// held as a signed 16-bit value (-25536) and the record's displayId 22 stays. For number 3, only
// the first block counts: its "abc" displayId reads as 0 and the record's vcom 3000 stays. Number
// 4 is not in the file, so it keeps the record's values. Blocks numbered 5 or 0, or with no
// number, are ignored.
TEST(PlatformSection, PanelDataMovesIntoTheBoardRecordOnce) {
    DfiLogCapture log;
    Loaded l("<platform><luB3>"
             "<divev number=\"1\" vcom=\"-2450\" displayId=\"18446744073709551615\"/>"
             "<divev number=\"2\" vcom=\"40000\"/>"
             "<divev number=\"3\" displayId=\"abc\"/>"
             "<divev number=\"3\" vcom=\"5\"/>"
             "<divev number=\"5\" vcom=\"9\"/><divev vcom=\"9\"/><divev number=\"0\" vcom=\"9\"/>"
             "</luB3></platform>",
             {{pk_boardId::FILE_NAME, boardBytes()}});
    EXPECT_TRUE(log.contains("moved into the board record"));
    struct Port {
        int vcom;
        uint64_t displayId;
    };
    // A missing attribute leaves the record's value; only the first block of a number counts.
    const Port expected[4] = {{-2450, ~0ull}, {int16_t(40000), 22}, {3000, 0}, {4000, 44}};
    // The same expectations are checked after the read, after the save and after a reopen, so the
    // values must come from the record and not from the blocks.
    auto check = [&](pk_config& c, const char* when) {
        for (uint8_t p = 0; p < 4; ++p) {
            EXPECT_EQ(c.bid_getVcom(p), expected[p].vcom) << when << " port " << int(p);
            EXPECT_EQ(c.bid_getDisplayId(p), expected[p].displayId) << when << " port " << int(p);
        }
    };
    check(*l.cfg, "read");
    ASSERT_TRUE(l.cfg->saveConfig_());
    check(*l.cfg, "saved");
    tXML xml;
    ASSERT_TRUE(xml.openFile(l.dir.name("cfg.xml").c_str()));
    // The save writes exactly four blocks, numbered 1 to 4 in order: the ignored blocks are gone
    // and number 4 is added.
    ASSERT_EQ(xml.GetXCnt("/ovra/platform/luB3/divev"), 4);
    EXPECT_EQ(xml.GetXCnt("/ovra/platform/luB3/divev[@vcom or @displayId]"), 0);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(xml.GetXAttr("number", "/ovra/platform/luB3/divev[%d]", i), std::to_string(i));
    // The next start finds them in the record, no longer in the file.
    log.clear();
    // The file read now has no panel attributes, so no move is logged and all values come from the
    // record file.
    auto again = l.open();
    check(*again, "restart");
    EXPECT_FALSE(log.contains("moved into the board record"));
}

// The only panel value given (vcom 1000 for number 1) equals what the record holds already, so the
// record file's bytes must be unchanged after the read.
TEST(PlatformSection, BlocksWithoutPanelDataLeaveTheRecordUnwritten) {
    Loaded l("<platform><luB3><divev number=\"1\" vcom=\"1000\"/><divev number=\"2\"/></luB3></platform>",
             {{pk_boardId::FILE_NAME, boardBytes()}});
    EXPECT_EQ(l.cfg->bid_getVcom(0), 1000);
    tString record;
    ASSERT_TRUE(record.loadFromFile(l.dir.name(pk_boardId::FILE_NAME).c_str()));
    EXPECT_EQ(std::string(record), boardBytes());
}

// The two switches fold into activity bits. For mobileActive, "1" counts as on, and it is written
// back as "true". In the third slot, start "x" reads as 0, stop "-1" wraps to 4294967295 in 32
// bits, and dabActive "yes" counts as off.
TEST(TimeSlotsSection, ReadAndWrittenForm) {
    Loaded l("<timeSlots>"
             "<timeSlot name=\"Fr\xc3\xbch\" start=\"21600\" stop=\"28800\" dabActive=\"true\" mobileActive=\"1\"/>"
             "<timeSlot name=\"Nacht\" start=\"79200\" stop=\"93600\" dabActive=\"false\" mobileActive=\"true\"/>"
             "<timeSlot name=\"kaputt\" start=\"x\" stop=\"-1\" dabActive=\"yes\"/>"
             "</timeSlots>");
    struct Slot {
        const char* name;
        uint32_t start, stop;
        uint8_t activity;
    };
    const Slot expected[] = {
        {"Fr\xc3\xbch", 21600, 28800, tTimeSlot::ACT_DAB | tTimeSlot::ACT_MOBILE},
        {"Nacht", 79200, 93600, tTimeSlot::ACT_MOBILE},
        {"kaputt", 0, 4294967295u, 0},
    };
    for (int pass = 0; pass < 2; ++pass) {
        tTimeSlot s;
        for (unsigned i = 0; i < 3; ++i) {
            ASSERT_TRUE(l.cfg->timeSlot_get_ts(i, &s)) << i;
            EXPECT_EQ(s.name(), expected[i].name);
            EXPECT_EQ(s.start(), expected[i].start);
            EXPECT_EQ(s.stop(), expected[i].stop);
            EXPECT_EQ(s.activity(), expected[i].activity);
        }
        // Index 3 is past the three slots, so timeSlot_get_ts returns false.
        EXPECT_FALSE(l.cfg->timeSlot_get_ts(3, &s));
        ASSERT_TRUE(l.cfg->saveConfig_());
        l.cfg = l.open();
    }
    tString text;
    ASSERT_TRUE(text.loadFromFile(l.dir.name("cfg.xml").c_str()));
    EXPECT_TRUE(text.contains("<timeSlot name=\"Fr\xc3\xbch\" start=\"21600\" stop=\"28800\" dabActive=\"true\" "
                              "mobileActive=\"true\"/>"))
        << text;
}

TEST(TimeSlotsSection, ASecondReadReplacesTheSlots) {
    Loaded l("<timeSlots><timeSlot name=\"a\" start=\"1\" stop=\"2\"/></timeSlots>");
    // After a second read of the same file the object holds one slot, not two: read replaces the
    // slots rather than appending.
    ASSERT_TRUE(l.cfg->read(l.dir.path(), nullptr));
    tTimeSlot s;
    EXPECT_TRUE(l.cfg->timeSlot_get_ts(0, &s));
    EXPECT_FALSE(l.cfg->timeSlot_get_ts(1, &s));
}

// kMaxTimeSlots+2 slots are written and only the first kMaxTimeSlots are kept. The log names the
// first dropped slot, "s64". The same tTimeslots is then filled from an empty file and comes back
// empty, so timeSlots_get_ts replaces its earlier contents.
TEST(TimeSlotsSection, SlotsPastTheLimitAreDroppedWithALogLine) {
    DfiLogCapture log;
    std::string body = "<timeSlots>";
    for (size_t i = 0; i < pk_messageSetConfigReq::kMaxTimeSlots + 2; ++i)
        body += "<timeSlot name=\"s" + std::to_string(i) + "\" start=\"0\" stop=\"60\"/>";
    Loaded l(body + "</timeSlots>");
    tTimeslots all;
    l.cfg->timeSlots_get_ts(all);
    EXPECT_EQ(all.slots.size(), pk_messageSetConfigReq::kMaxTimeSlots);
    EXPECT_TRUE(log.contains("time slot \"s64\" and later ones dropped"));
    Loaded none("");
    none.cfg->timeSlots_get_ts(all);
    EXPECT_TRUE(all.slots.empty());
}

} // namespace
