// Central schedules: which entry is shown where, the check on the test
// clock, the file and the take-over of a received set.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <vector>

#include "core/tFrameList.h"
#include "dfi_log_capture.h"
#include "kt/clock.h"
#include "kt/tFile.h"
#include "scheduler/central_schedules.h"
#include "scheduler/image_id_name.h"
#include "testsupport/temp_dir.h"

namespace {

// The same instant as the local tests' Sunday at midnight UTC. The file check below prints it as
// start 1767484790 for a schedule added with the default start of T - 10.
constexpr int64_t T = 1767484800;
// Flag bits for add(). kPrio1 | kLoop is 0x11, which the file stores as flags="17".
constexpr uint32_t kPrio1 = 0x10, kPrio2 = 0x20, kLoop = 1;
// The values are 4 and 12, shifted by one so they stay clear of the kLoop bit.
constexpr uint32_t kInstant = 2u << 1, kWindow = 6u << 1;

// One call of the show method, reduced to what the tests check.
struct Shown {
    tString file;
    uint16_t id;
    teUpdateSource source;
};
// Shared by the free functions below because the method table holds plain function pointers. SetUp
// empties all three before each test.
std::vector<Shown> g_shown;
std::map<uint16_t, bool> g_realtime;
// The current picture per display, read back by the lookup given to make().
std::map<uint16_t, tString> g_current;

// Besides recording, it makes the file current for its display. A second check then sees the
// picture already up and shows nothing.
bool recordShow(const tString& file, uint16_t id, bool, bool, bool, bool, teUpdateSource source, const tString&) {
    g_shown.push_back({file, id, source});
    g_current[id] = file;
    return true;
}
// Ids 1 and 11, and 2 and 20, sit side by side to prove whole-id matching. route5.png holds a 5
// without the image_id marker.
tStringList images(bool) {
    return {"image_id1.png", "image_id11.png", "image_id2.png", "image_id20.png", "image_id3.png", "image_id4.png",
            "route5.png"};
}
// operator[] yields false for any display not set, so realtime is off unless a test turns it on.
bool realtime(uint16_t id) { return g_realtime[id]; }
// Two frames, numbered 0 and 1. The count 2 is returned.
int frames(tFrameList* out, bool) {
    out->add("zero", 0);
    out->add("one", 1);
    return 2;
}

class CentralSchedules : public ::testing::Test {
protected:
    // The wall clock starts at T, so schedules added with the default start are already running.
    void SetUp() override {
        g_shown.clear();
        g_realtime.clear();
        g_current.clear();
        methods_.showImageToDisplay = &recordShow;
        methods_.listAvailableImages = &images;
        methods_.realtimeActive_ts = &realtime;
        methods_.getFrameList = &frames;
        clock_->setWallSeconds(T);
    }

    // Every instance works on the same temp directory, so a store written by one instance is read
    // by the next one made.
    std::unique_ptr<tCentralSchedules> make() {
        return std::make_unique<tCentralSchedules>(
            dir_.path(), &methods_, [](uint16_t id) { return g_current[id]; }, []() { return uint16_t(2); });
    }

    // One schedule of one entry per image id, each lasting an hour.
    static void add(pk_messageSetSchedulesReq& set, int64_t id, uint32_t flags, uint16_t ld,
                    std::vector<uint64_t> imageIds, int32_t duration = 3600, int64_t start = T - 10) {
        // The schedule runs from start to start + 100, and each entry lasts duration seconds.
        pk_messageSchedule* s = set.addSchedule_(id, "s" + tString::fromInt(id), start, start + 100, flags, ld);
        // Entry ids follow the schedule id: schedule 1 gets 101, 102 and so on, as the file check
        // expects.
        int64_t entryId = id * 100;
        for (uint64_t image : imageIds) s->addScheduleEntry(++entryId, "e", duration, image, false);
    }

    kt::ScopedManualClock clock_;
    testsupport::TempDir dir_;
    tstPkGeneralMethods methods_;
};

TEST(ImageIdName, MatchesWholeIdsAfterTheMarkerOnly) {
    struct Case {
        const char* name;
        uint64_t id;
        bool match;
    } cases[] = {
        {"image_id12.png", 12, true},  {"image_id12", 12, true},        {"dir/image_id12.jpg", 12, true},
        {"image_id123.png", 12, false}, {"image_id112.png", 12, false}, {"route12.png", 12, false},
        {"image_id12x.png", 12, true}, {"image_id0.png", 0, false},     {"image_id1.png_image_id12.png", 12, true},
    };
    // Cases: 123 and 112 do not match 12, while 12x does, since the digits end at a non-digit. A
    // later occurrence in a name still counts, and id 0 never matches.
    for (const Case& c : cases) EXPECT_EQ(ovra::nameHoldsImageId(c.name, c.id), c.match) << c.name;
}

// Display 0 holds priorities 1, 2 and 2, so schedule 2 wins over 3 by being stored first. Display
// 1 holds two of priority 1, so schedule 4 wins.
TEST_F(CentralSchedules, HigherPriorityWinsAndTheFirstStoredOnATie) {
    auto central = make();
    pk_messageSetSchedulesReq set(4);
    add(set, 1, kPrio1, 0, {1});
    add(set, 2, kPrio2, 0, {2});
    add(set, 3, kPrio2, 0, {3});
    add(set, 4, kPrio1, 1, {4});
    add(set, 5, kPrio1, 1, {11});
    central->setCentralSchedules_ts(&set);
    // Clearing here keeps only what the check itself shows, apart from anything the take-over may
    // have shown.
    g_shown.clear();
    central->checkCentralSchedule_ts();
    ASSERT_EQ(g_shown.size(), 2u);
    EXPECT_EQ(g_shown[0].file, "image_id2.png");
    EXPECT_EQ(g_shown[0].id, 0);
    EXPECT_EQ(g_shown[0].source, UPD_SRC_CENTRAL_SCHEDULE);
    EXPECT_EQ(g_shown[1].file, "image_id4.png");
    EXPECT_EQ(g_shown[1].id, 1);

    // Shown once: the picture is now the current one.
    g_shown.clear();
    central->checkCentralSchedule_ts();
    EXPECT_TRUE(g_shown.empty());
}

// Display 0 shows a realtime picture, which blocks the priority-2 schedule. Only instant messages
// get through, and they count for frame 0 only.
TEST_F(CentralSchedules, WhileARealtimePictureIsUpOnlyAnInstantMessageReplacesIt) {
    auto central = make();
    pk_messageSetSchedulesReq set(4);
    add(set, 1, kPrio2, 0, {1});
    central->setCentralSchedules_ts(&set);
    g_realtime[0] = true;
    g_shown.clear();
    central->checkCentralSchedule_ts();
    EXPECT_TRUE(g_shown.empty());
    EXPECT_FALSE(central->instantMessageActiveForFrame(0));

    add(set, 2, kInstant, 0, {2});
    add(set, 3, kInstant, 0, {3});
    central->setCentralSchedules_ts(&set);
    EXPECT_TRUE(central->instantMessageActiveForFrame(0));
    EXPECT_FALSE(central->instantMessageActiveForFrame(1));
    g_shown.clear();
    central->checkCentralSchedule_ts();
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].file, "image_id3.png") << "the last instant message";
}

// The loop lasts 30 s. At T + 35, 35 mod 30 = 5 falls in entry a, which ends at T + 40. At T + 40,
// 40 mod 30 = 10 starts entry b. While b runs, the expected next time is INT64_MAX.
TEST_F(CentralSchedules, ALoopOfTenAndTwentySecondsShowsItsSecondEntryAtFortySeconds) {
    auto central = make();
    pk_messageSetSchedulesReq set(4);
    pk_messageSchedule* s = set.addSchedule_(7, "loop", T, 0, kLoop, 0);
    s->addScheduleEntry(71, "a", 10, 1, false);
    s->addScheduleEntry(72, "b", 20, 2, false);
    central->setCentralSchedules_ts(&set);

    struct Case {
        int64_t at;
        const char* shows;
        int64_t next;
    } cases[] = {
        {T - 5, nullptr, T},         {T + 5, "image_id1.png", T + 10},  {T + 15, "image_id2.png", INT64_MAX},
        {T + 35, "image_id1.png", T + 40}, {T + 40, "image_id2.png", INT64_MAX},
    };
    for (const Case& c : cases) {
        g_shown.clear();
        clock_->setWallSeconds(c.at);
        EXPECT_EQ(central->checkCentralSchedule_ts(), c.next) << c.at - T;
        if (!c.shows) {
            EXPECT_TRUE(g_shown.empty()) << c.at - T;
            continue;
        }
        ASSERT_EQ(g_shown.size(), 1u) << c.at - T;
        EXPECT_EQ(g_shown[0].file, c.shows) << c.at - T;
    }
    EXPECT_TRUE(central->centralSchedulesPresent_ts()) << "a loop stays present although handled";
}

// Both schedules start at T with an entry of 10 s. At T + 5 both are shown and marked handled.
TEST_F(CentralSchedules, TimeWindowsAndOneShotSchedulesEnd) {
    auto central = make();
    pk_messageSetSchedulesReq set(4);
    add(set, 1, kWindow, 0, {1}, 10, T);  // window T..T+100, entry of 10 s
    add(set, 2, 0, 1, {2}, 10, T);        // one shot of 10 s
    central->setCentralSchedules_ts(&set);
    clock_->setWallSeconds(T + 5);
    central->checkCentralSchedule_ts();
    ASSERT_EQ(g_shown.size(), 2u);
    EXPECT_FALSE(central->centralSchedulesPresent_ts()) << "every entry handled, nothing loops";

    // Emptying the current pictures means any repeat at T + 50 would be shown and recorded.
    g_current.clear();
    g_shown.clear();
    clock_->setWallSeconds(T + 50);
    central->checkCentralSchedule_ts();
    EXPECT_TRUE(g_shown.empty()) << "the window is open but its entry has ended; the one shot is over";
}

// No listed file carries image id 5 after the marker, so nothing is shown and the schedule stays
// present.
TEST_F(CentralSchedules, AnEntryWithoutPictureStaysUnhandledAndIsTriedAgain) {
    auto central = make();
    pk_messageSetSchedulesReq set(4);
    add(set, 1, 0, 0, {5});  // only "route5.png" holds a 5
    central->setCentralSchedules_ts(&set);
    central->checkCentralSchedule_ts();
    EXPECT_TRUE(g_shown.empty());
    EXPECT_TRUE(central->centralSchedulesPresent_ts());
    EXPECT_FALSE(central->fileIsUsedByASchedule("route5.png"));
    EXPECT_TRUE(central->fileIsUsedByASchedule("image_id5.png"));
    EXPECT_FALSE(central->fileIsUsedByASchedule("image_id55.png"));
}

// The inner block destroys the first instance before its file is read back.
TEST_F(CentralSchedules, TheFileKeepsTheStoreAndSkipsIncompleteElements) {
    {
        auto central = make();
        pk_messageSetSchedulesReq set(4);
        add(set, 1, kPrio1 | kLoop, 1, {1, 2});
        central->setCentralSchedules_ts(&set);
        clock_->setWallSeconds(T);
        central->checkCentralSchedule_ts();  // handles the first entry
    }
    tString text;
    ASSERT_TRUE(text.loadFromFile(dir_.name("centralSchedules.xml").c_str()));
    EXPECT_NE(text.find("<schedule id=\"1\" name=\"s1\" start=\"1767484790\" stop=\"1767484890\" flags=\"17\" "
                        "logicalDisplay=\"1\">"),
              tString::npos)
        << text;
    EXPECT_NE(text.find("<entry id=\"101\" name=\"e\" duration=\"3600\" imageId=\"1\" handled=\"true\"/>"),
              tString::npos)
        << text;
    EXPECT_NE(text.find("<entry id=\"102\" name=\"e\" duration=\"3600\" imageId=\"2\" handled=\"false\"/>"),
              tString::npos)
        << text;
    pk_messageSetSchedulesReq expected(4);
    add(expected, 1, kPrio1 | kLoop, 1, {1, 2});
    auto reread = make();
    // The reread store's checksum matches one built afresh from an equal set.
    EXPECT_EQ(reread->checksum_centralSchedules_ts(4), expected.checksum(4));

    dir_.file("centralSchedules.xml",
              "<schedules>"
              "<schedule id=\"1\" name=\"no flags\" start=\"1\"><entry id=\"1\" name=\"e\" duration=\"5\" "
              "imageId=\"1\" handled=\"false\"/></schedule>"
              "<schedule id=\"0\" name=\"id 0\" start=\"1\" flags=\"0\"/>"
              "<schedule id=\"3\" name=\"ok\" start=\"1\" flags=\"0\">"
              "<entry id=\"31\" name=\"no handled\" duration=\"5\" imageId=\"1\"/>"
              "<entry id=\"0\" name=\"id 0\" duration=\"5\" imageId=\"1\" handled=\"false\"/>"
              "<entry id=\"33\" name=\"image 0\" duration=\"5\" imageId=\"0\" handled=\"false\"/>"
              "<entry id=\"34\" name=\"kept\" duration=\"5\" imageId=\"4\" handled=\"true\"/>"
              "</schedule></schedules>");
    // A schedule without flags, a schedule with id 0, and entries without handled, with id 0 or
    // with image 0 are dropped. Only entry 34 survives, and it is already handled, so nothing
    // remains present.
    DfiLogCapture log;
    auto partial = make();
    EXPECT_TRUE(log.contains("schd: 2 entries"));
    log.clear();
    partial->listScheduleContent();
    EXPECT_TRUE(log.contains("schd: 1 schedules present"));
    EXPECT_TRUE(log.contains("schd: schedule entry \"kept\" (id: 34, duration: 5, image id: 4, handled: true)"));
    EXPECT_FALSE(log.contains("no flags"));
    EXPECT_FALSE(partial->centralSchedulesPresent_ts());

    // A cut-off file is logged as failed and leaves an empty store.
    dir_.file("centralSchedules.xml", "<schedules><schedule");
    log.clear();
    auto broken = make();
    EXPECT_TRUE(log.contains("schd: loading schedule x file failed"));
    EXPECT_FALSE(broken->centralSchedulesPresent_ts());
}

// Schedule 1 runs on display 0 with priority 2, ahead of schedule 2.
TEST_F(CentralSchedules, ADroppedScheduleGivesWayToTheNextActiveOrLeavesItsLastPicture) {
    auto central = make();
    pk_messageSetSchedulesReq both(4);
    add(both, 1, kPrio2, 0, {1, 11});  // running: first entry for an hour
    add(both, 2, kPrio1, 0, {2});
    add(both, 3, 0, 1, {3, 20});
    central->setCentralSchedules_ts(&both);

    pk_messageSetSchedulesReq withoutFirst(4);
    add(withoutFirst, 2, kPrio1, 0, {2});
    add(withoutFirst, 3, 0, 1, {3, 20});
    g_shown.clear();
    // Dropping the running schedule shows the next active one, image_id2.png, during the take-over
    // itself.
    central->setCentralSchedules_ts(&withoutFirst);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].file, "image_id2.png");
    EXPECT_EQ(g_shown[0].id, 0);

    pk_messageSetSchedulesReq none(4);
    g_shown.clear();
    // With an empty set, one show call still names image_id2.png for display 0, and display 1 gets
    // none.
    central->setCentralSchedules_ts(&none);
    ASSERT_EQ(g_shown.size(), 1u) << "display 1's schedule has a lower priority than the one dropped before";
    EXPECT_EQ(g_shown[0].file, "image_id2.png");
    EXPECT_EQ(g_shown[0].id, 0);
    EXPECT_FALSE(central->centralSchedulesPresent_ts());
    central->setCentralSchedules_ts(nullptr);
}

} // namespace
