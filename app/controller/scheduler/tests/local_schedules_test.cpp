// The local schedule check and the scheduler's edits of local schedules.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "kt/clock.h"
#include "kt/tFile.h"
#include "kt/tTime.h"
#include "scheduler/local_schedules.h"
#include "testsupport/temp_dir.h"

namespace {

constexpr int64_t kSunday = 1767484800;  // Sunday, 4 January 2026, 00:00 UTC
constexpr int64_t kHour = 3600;

struct LocalShown {
    tString file;
    uint16_t logicalDisplay;
    // The four flags of the show call, recorded in order of the call's parameters.
    bool queueWhenBusy, clearScreen, removeFile, realtime;
    teUpdateSource source;
    tString id;
};
std::vector<LocalShown> g_localShown;
// The schedule name the tests answer as current. Schedule edits write it back through make()'s
// setter.
tString g_localCurrent;

bool recordLocalShow(const tString& file, uint16_t ld, bool queue, bool clear, bool remove, bool realtime,
                teUpdateSource source, const tString& id) {
    g_localShown.push_back({file, ld, queue, clear, remove, realtime, source, id});
    return true;
}
tString currentSchedule() { return g_localCurrent; }

class LocalSchedules : public ::testing::Test {
protected:
    // UTC makes the day times in the files plain offsets from midnight: 28800 is 08:00 and 36000
    // is 10:00.
    void SetUp() override {
        ASSERT_TRUE(tTime::setTimezone("UTC"));
        g_localShown.clear();
        g_localCurrent = "plan.txt";
        methods_.showImageToDisplay = &recordLocalShow;
        methods_.getCurrentSchedule = &currentSchedule;
        // The ld:5 line is for a display beyond the two reported by make(), and it is never shown.
        dir_.file("plan.txt",
                  "\r\n"
                  "anzeige.ld:1;mode:dayly,28800=morning.png\r\n"
                  "anzeige.ld:0;mode:dayly,36000=ten.png\r\n"
                  "anzeige.ld:5;mode:dayly,28800=no-such-display.png\r\n");
        dir_.file("other.txt", "\r\nanzeige.ld:0;mode:dayly,28800=other.png\r\n");
    }

    // The setter stores the new current name in g_localCurrent. The display count is read from
    // displays_ at each call.
    tLocalSchedules make() {
        return tLocalSchedules(
            dir_.path(), &methods_, [](const tString& n, const char*) { g_localCurrent = n; },
            [this]() { return displays_; });
    }

    kt::ScopedManualClock clock_;
    testsupport::TempDir dir_;
    tstPkGeneralMethods methods_;
    uint16_t displays_ = 2;
};

// load_ts marks a change, and takeScheduleChanged reports it once and then clears it.
TEST_F(LocalSchedules, ADailyEntryShowsItsFileOnItsDisplayAtItsTime) {
    auto local = make();
    local.load_ts();
    EXPECT_TRUE(local.takeScheduleChanged());
    EXPECT_FALSE(local.takeScheduleChanged());

    struct Case {
        int64_t now;
        size_t shows;
        int64_t next;
    } cases[] = {
        {kSunday + 7 * kHour + 59 * 60, 0, kSunday + 8 * kHour},
        {kSunday + 8 * kHour - 5, 1, kSunday + 8 * kHour},
        {kSunday + 8 * kHour, 1, kSunday + 8 * kHour},
        {kSunday + 8 * kHour + 60, 0, kSunday + 10 * kHour},
    };
    for (const Case& c : cases) {
        g_localShown.clear();
        clock_->setWallSeconds(c.now);
        EXPECT_EQ(local.check_ts(), c.next) << c.now - kSunday;
        ASSERT_EQ(g_localShown.size(), c.shows) << c.now - kSunday;
        if (c.shows == 0) continue;
        const LocalShown& s = g_localShown.front();
        EXPECT_EQ(s.file, "morning.png");
        EXPECT_EQ(s.logicalDisplay, 1);
        EXPECT_TRUE(s.queueWhenBusy);
        EXPECT_TRUE(s.clearScreen);
        EXPECT_FALSE(s.removeFile);
        EXPECT_FALSE(s.realtime);
        EXPECT_EQ(s.source, UPD_SRC_LOCAL_SCHEDULE);
        EXPECT_TRUE(s.id.empty());
    }
}

// An empty or unknown current name shows nothing and reports INT64_MAX.
TEST_F(LocalSchedules, OnlyTheCurrentScheduleCounts) {
    auto local = make();
    local.load_ts();
    clock_->setWallSeconds(kSunday + 8 * kHour);
    for (const char* current : {"", "gone.txt"}) {
        g_localCurrent = current;
        EXPECT_EQ(local.check_ts(), INT64_MAX) << current;
    }
    g_localCurrent = "other.txt";
    local.check_ts();
    ASSERT_EQ(g_localShown.size(), 1u);
    EXPECT_EQ(g_localShown[0].file, "other.png");
    EXPECT_EQ(g_localShown[0].logicalDisplay, 0);
}

TEST_F(LocalSchedules, EditsWriteTheFilesAndMarkTheChange) {
    // The clock fixes the new schedule's name: 12:34:56 on 4 January 2026 gives
    // Planung_2026-01-04_12-34-56.txt.
    clock_->setWallSeconds(kSunday + 12 * kHour + 34 * 60 + 56);
    auto local = make();
    local.load_ts();
    local.takeScheduleChanged();

    const tString name = local.addNewLocalSchedule();
    EXPECT_EQ(name, "Planung_2026-01-04_12-34-56.txt");
    EXPECT_TRUE(local.localSchedulePresent(name));
    EXPECT_TRUE(tFileInfo::exists(dir_.name(name).c_str()));
    // A second add in the same second would reuse the name and is refused with an empty result.
    EXPECT_EQ(local.addNewLocalSchedule(), "") << "same second, same name";
    EXPECT_TRUE(local.takeScheduleChanged());

    // The new schedule was appended behind other.txt and plan.txt.
    ASSERT_TRUE(local.addNewLocalSchedulEntry(2, 3));
    EXPECT_FALSE(local.addNewLocalSchedulEntry(9, 0));
    tString text;
    ASSERT_TRUE(text.loadFromFile(dir_.name(name).c_str()));
    // A new entry takes today's date and day time 14400, which is 04:00, with an empty file name.
    EXPECT_EQ(text, "\r\nanzeige.ld:3;mode:date,4.1.2026:14400=\r\n");

    EXPECT_TRUE(local.removeLocalScheduleEntry_ts(2, 0));
    EXPECT_TRUE(local.takeScheduleChanged());
    EXPECT_FALSE(local.removeLocalScheduleEntry_ts(2, 0));
    // Removal marks a change even when it fails, so the change flag is set again here.
    EXPECT_TRUE(local.takeScheduleChanged()) << "a failed removal is noticed as well";
    EXPECT_FALSE(local.removeLocalSchedule_ts(7));
    EXPECT_TRUE(local.takeScheduleChanged());

    // Reloaded the list is sorted by name (Planung_..., other.txt,
    // plan.txt); removing the current plan.txt makes the first one current.
    local.load_ts();
    ASSERT_TRUE(local.removeLocalSchedule_ts(2));
    EXPECT_FALSE(local.localSchedulePresent("plan.txt"));
    EXPECT_EQ(g_localCurrent, "Planung_2026-01-04_12-34-56.txt");
}

TEST_F(LocalSchedules, ARenameIsRefusedForATakenNameAndTheCurrentScheduleFollowsIt) {
    auto local = make();
    local.load_ts();
    local.takeScheduleChanged();
    // Sorted by name: other.txt, plan.txt (current).
    EXPECT_FALSE(local.renameLocalSchedule_ts(1, "other.txt"));
    EXPECT_FALSE(local.renameLocalSchedule_ts(1, "../plan.txt"));
    EXPECT_FALSE(local.renameLocalSchedule_ts(5, "free.txt"));
    EXPECT_FALSE(local.takeScheduleChanged());
    dir_.file("unlisted.txt", "keep");
    EXPECT_FALSE(local.renameLocalSchedule_ts(1, "unlisted.txt")) << "a file of that name is there";
    EXPECT_EQ(g_localCurrent, "plan.txt");

    ASSERT_TRUE(local.renameLocalSchedule_ts(1, "week.txt"));
    EXPECT_TRUE(local.takeScheduleChanged());
    EXPECT_EQ(g_localCurrent, "week.txt");
    EXPECT_FALSE(tFileInfo::exists(dir_.name("plan.txt").c_str()));
    tString text;
    ASSERT_TRUE(text.loadFromFile(dir_.name("week.txt").c_str()));
    EXPECT_NE(text.find("=morning.png"), tString::npos);
    tString unlisted;
    ASSERT_TRUE(unlisted.loadFromFile(dir_.name("unlisted.txt").c_str()));
    EXPECT_EQ(unlisted, "keep");

    // Renaming a schedule that is not current leaves the setting alone.
    ASSERT_TRUE(local.renameLocalSchedule_ts(0, "extra.txt"));
    EXPECT_EQ(g_localCurrent, "week.txt");
}

// A callback returning false and an index beyond the schedule's entries both leave plan.txt byte
// for byte unchanged.
TEST_F(LocalSchedules, AnEntryEditIsSavedOrLeavesEntryAndFileAsTheyWere) {
    auto local = make();
    local.load_ts();
    tString before;
    ASSERT_TRUE(before.loadFromFile(dir_.name("plan.txt").c_str()));
    EXPECT_FALSE(local.changeLocalScheduleEntry_ts(1, 0, [](pk_scheduleEntry& e) {
        e.file = "refused.png";
        return false;
    }));
    EXPECT_FALSE(local.changeLocalScheduleEntry_ts(1, 3, [](pk_scheduleEntry&) { return true; }));
    tString text;
    ASSERT_TRUE(text.loadFromFile(dir_.name("plan.txt").c_str()));
    EXPECT_EQ(text, before);
    local.takeScheduleChanged();

    // Entry 1 of plan.txt is the ten.png line for display 0. MONDAY | SUNDAY is written as weekday
    // mask 65.
    ASSERT_TRUE(local.changeLocalScheduleEntry_ts(1, 1, [](pk_scheduleEntry& e) {
        e.mode = pk_scheduleEntry::WEEKLY;
        e.weekdays = pk_scheduleEntry::MONDAY | pk_scheduleEntry::SUNDAY;
        e.file = "week.png";
        return true;
    }));
    EXPECT_TRUE(local.takeScheduleChanged());
    ASSERT_TRUE(text.loadFromFile(dir_.name("plan.txt").c_str()));
    EXPECT_NE(text.find("anzeige.ld:0;mode:weekly,65:36000=week.png\r\n"), tString::npos) << text;

    // A file that cannot be written (a directory took its place) keeps the
    // entry as it was.
    ASSERT_TRUE(tFile::removeFile(dir_.name("plan.txt").c_str()));
    // A directory under the file's name makes the save fail.
    ASSERT_TRUE(tFileInfo::makeDirectories(dir_.name("plan.txt").c_str()));
    EXPECT_FALSE(local.changeLocalScheduleEntry_ts(1, 1, [](pk_scheduleEntry& e) {
        e.file = "lost.png";
        return true;
    }));
    // The list is read under the schedules' lock, and the entry still holds week.png.
    tLockGuard guard(local.lock(), "test");
    EXPECT_EQ(local.list().getSchedule(1)->get(1)->file, "week.png");
}

} // namespace
