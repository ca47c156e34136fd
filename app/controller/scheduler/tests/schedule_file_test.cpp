// Local schedule files: the line format both ways, the next occurrence of
// each kind of entry and the list's current-schedule rule.
#include <gtest/gtest.h>

#include <climits>

#include "dfi_log_capture.h"
#include "kt/clock.h"
#include "kt/tFile.h"
#include "kt/tTime.h"
#include "scheduler/pk_schedule.h"
#include "scheduler/pk_scheduleList.h"
#include "testsupport/temp_dir.h"

namespace {

// Sunday, 4 January 2026, 00:00 UTC.
constexpr int64_t kFileSunday = 1767484800;
// Added to kFileSunday to build the expected times.
constexpr int64_t kFileHour = 3600;
constexpr int64_t kFileDay = 86400;

class ScheduleFile : public ::testing::Test {
protected:
    // Noon on Sunday is "now" for dates that default to today and for the getNext checks of past
    // entries.
    void SetUp() override {
        ASSERT_TRUE(tTime::setTimezone("UTC"));
        clock_->setWallSeconds(kFileSunday + 12 * kFileHour);
    }
    kt::ScopedManualClock clock_;
    testsupport::TempDir dir_;
};

// The saved text starts with an empty CRLF line, followed by one CRLF line per entry in stored
// order.
TEST_F(ScheduleFile, SavesOneCrlfLinePerEntryAfterAnEmptyFirstLine) {
    pk_schedule s(dir_.path(), "plan.txt");
    s.readLine("anzeige.ld:1;mode:dayly,28800=morning.png");
    s.readLine("anzeige.ld:0;mode:weekly,65:36000=week.png");
    s.readLine("anzeige.ld:2;mode:date,24.12.2026:64800=eve.png");
    ASSERT_TRUE(s.save());
    tString text;
    ASSERT_TRUE(text.loadFromFile(dir_.name("plan.txt").c_str()));
    EXPECT_EQ(text,
              "\r\n"
              "anzeige.ld:1;mode:dayly,28800=morning.png\r\n"
              "anzeige.ld:0;mode:weekly,65:36000=week.png\r\n"
              "anzeige.ld:2;mode:date,24.12.2026:64800=eve.png\r\n");

    pk_schedule again(dir_.path(), "plan.txt");
    again.load();
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again.get(0)->mode, pk_scheduleEntry::DAILY);
    EXPECT_EQ(again.get(1)->weekdays, 65);
    EXPECT_EQ(again.get(2)->year, 2026);
    EXPECT_EQ(again.get(2)->month, 12);
    EXPECT_EQ(again.get(2)->day, 24);
    EXPECT_EQ(again.get(2)->file, "eve.png");
    // get returns null past the last entry.
    EXPECT_EQ(again.get(3), nullptr);
}

TEST_F(ScheduleFile, ReadsAnyLineEndSkipsOtherLinesAndFallsBackToDefaults) {
    // The monthly line is logged as an invalid mode and dropped, which leaves three entries.
    // Unreadable numbers fall back: display 0, weekday mask 0, year 0, and day time 14400. The
    // file keeps everything after the first "=", giving d=e.png.
    dir_.file("mixed.txt",
              "\n"
              "# a comment\r\n"
              "anzeige.ld:x;mode:dayly,=a.png\n"
              "anzeige.ld:3;mode:monthly,5=b.png\r\n"
              "\r\n"
              "anzeige.ld:4;mode:weekly,x:=c.png\r"
              "\n"
              "anzeige.ld:1;mode:date,1.2:=d=e.png\n");
    DfiLogCapture log;
    pk_schedule s(dir_.path(), "mixed.txt");
    s.load();
    EXPECT_TRUE(log.contains("sch : invalid schedule mode"));
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s.get(0)->logicalDisplay, 0);
    EXPECT_EQ(s.get(0)->dayTime, 14400u);
    EXPECT_EQ(s.get(1)->logicalDisplay, 4);
    EXPECT_EQ(s.get(1)->weekdays, 0);
    EXPECT_EQ(s.get(1)->dayTime, 14400u);
    EXPECT_EQ(s.get(1)->file, "c.png");
    EXPECT_EQ(s.get(2)->day, 1);
    EXPECT_EQ(s.get(2)->month, 2);
    EXPECT_EQ(s.get(2)->year, 0);
    EXPECT_EQ(s.get(2)->file, "d=e.png");
}

TEST_F(ScheduleFile, MissingOrEmptyFileGivesNoEntries) {
    dir_.file("empty.txt", "\r\n");
    for (const char* name : {"empty.txt", "missing.txt"}) {
        DfiLogCapture log;
        pk_schedule s(dir_.path(), name);
        s.load();
        EXPECT_EQ(s.size(), 0u) << name;
        // A file holding only the empty first line logs the same message as a missing one.
        EXPECT_TRUE(log.contains(std::string("sch : schedule file ") + name + " is empty")) << name;
    }
}

TEST_F(ScheduleFile, NextOccurrence) {
    struct Case {
        const char* what;
        const char* line;
        int64_t reference;
        int64_t expected;
    } cases[] = {
        {"daily before its time: today", "anzeige.ld:1;mode:dayly,28800=f", kFileSunday + 7 * kFileHour, kFileSunday + 8 * kFileHour},
        {"daily at its time: now", "anzeige.ld:1;mode:dayly,28800=f", kFileSunday + 8 * kFileHour, kFileSunday + 8 * kFileHour},
        {"daily after its time: tomorrow", "anzeige.ld:1;mode:dayly,28800=f", kFileSunday + 8 * kFileHour + 1,
         kFileSunday + kFileDay + 8 * kFileHour},
        {"Monday and Sunday, Sunday after 10:00: Monday", "anzeige.ld:0;mode:weekly,65:36000=f",
         kFileSunday + 10 * kFileHour + 60, kFileSunday + kFileDay + 10 * kFileHour},
        {"Monday and Sunday, Sunday before 10:00: today", "anzeige.ld:0;mode:weekly,65:36000=f", kFileSunday + 9 * kFileHour,
         kFileSunday + 10 * kFileHour},
        {"Sunday only, passed: a week later", "anzeige.ld:0;mode:weekly,64:36000=f", kFileSunday + 11 * kFileHour,
         kFileSunday + 7 * kFileDay + 10 * kFileHour},
        {"Wednesday from Sunday", "anzeige.ld:0;mode:weekly,4:36000=f", kFileSunday + 11 * kFileHour,
         kFileSunday + 3 * kFileDay + 10 * kFileHour},
        {"no weekday: today's time", "anzeige.ld:0;mode:weekly,0:36000=f", kFileSunday + 11 * kFileHour,
         kFileSunday + 10 * kFileHour},
        {"date", "anzeige.ld:0;mode:date,6.1.2026:3600=f", kFileSunday, kFileSunday + 2 * kFileDay + kFileHour},
    };
    for (const Case& c : cases) {
        pk_schedule s(dir_.path(), "n.txt");
        ASSERT_TRUE(s.readLine(c.line));
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s.get(0)->updateTime_sec(c.reference), c.expected) << c.what;
    }
    clock_->setWallSeconds(kFileSunday + 7 * kFileHour);
    pk_schedule s(dir_.path(), "n.txt");
    s.readLine("anzeige.ld:1;mode:dayly,28800=f");
    // A reference of INT64_MAX is read as the clock's current time.
    EXPECT_EQ(s.get(0)->updateTime_sec(INT64_MAX), kFileSunday + 8 * kFileHour) << "INT64_MAX is now";
}

// At Sunday 12:00, first.png and tie.png both fall at 14:00, and the one stored first wins.
// Entries for other displays are ignored.
TEST_F(ScheduleFile, NextEntryOfADisplaySkipsThePastAndTakesTheFirstOnATie) {
    pk_schedule s(dir_.path(), "n.txt");
    s.readLine("anzeige.ld:0;mode:date,1.1.2026:3600=past.png");
    s.readLine("anzeige.ld:0;mode:dayly,50400=first.png");   // 14:00
    s.readLine("anzeige.ld:0;mode:weekly,64:50400=tie.png");  // Sunday 14:00
    s.readLine("anzeige.ld:1;mode:dayly,46800=other.png");  // 13:00, another display
    s.readLine("anzeige.ld:0;mode:dayly,61200=later.png");  // 17:00
    ASSERT_NE(s.getNext(0), nullptr);
    EXPECT_EQ(s.getNext(0)->file, "first.png");
    EXPECT_EQ(s.getNext(1)->file, "other.png");
    EXPECT_EQ(s.getNext(2), nullptr);

    pk_schedule past(dir_.path(), "p.txt");
    past.readLine("anzeige.ld:0;mode:date,3.1.2026:50400=past.png");
    // A date already past yields no entry, even when it is the only one.
    EXPECT_EQ(past.getNext(0), nullptr);
}

TEST_F(ScheduleFile, AddRemoveAndRenameWriteAtOnce) {
    pk_schedule s(dir_.path(), "edit.txt");
    // add writes the file at once, with today's date, 04:00 and an empty file name.
    s.add(2);
    tString text;
    ASSERT_TRUE(text.loadFromFile(dir_.name("edit.txt").c_str()));
    EXPECT_EQ(text, "\r\nanzeige.ld:2;mode:date,4.1.2026:14400=\r\n");
    EXPECT_FALSE(s.remove(1));
    EXPECT_EQ(s.size(), 1u);
    EXPECT_TRUE(s.remove(0));
    ASSERT_TRUE(text.loadFromFile(dir_.name("edit.txt").c_str()));
    EXPECT_EQ(text, "\r\n");

    EXPECT_TRUE(s.rename("renamed.txt"));
    EXPECT_FALSE(tFileInfo::exists(dir_.name("edit.txt").c_str()));
    EXPECT_TRUE(tFileInfo::exists(dir_.name("renamed.txt").c_str()));
    // A name holding ".." is refused and the current name stays.
    EXPECT_FALSE(s.rename("../escape.txt"));
    EXPECT_EQ(s.name(), "renamed.txt");
    EXPECT_TRUE(tFileInfo::exists(dir_.name("renamed.txt").c_str()));
    // Renaming to its own name succeeds and leaves the file in place.
    EXPECT_TRUE(s.rename("renamed.txt"));
    EXPECT_TRUE(tFileInfo::exists(dir_.name("renamed.txt").c_str())) << "its own name keeps the file";

    // A new name that cannot be written keeps the old file and name.
    ASSERT_TRUE(tFileInfo::makeDirectories(dir_.name("taken.txt").c_str()));
    EXPECT_FALSE(s.rename("taken.txt"));
    EXPECT_EQ(s.name(), "renamed.txt");
    EXPECT_TRUE(tFileInfo::exists(dir_.name("renamed.txt").c_str()));
}

// Holds the last name and source passed to the list's setter.
struct CurrentName {
    tString name;
    tString source;
};

TEST_F(ScheduleFile, ListTakesTxtFilesAndKeepsTheCurrentScheduleValidOnRemoval) {
    dir_.file("a.txt", "\r\nanzeige.ld:0;mode:dayly,28800=a.png\r\n");
    dir_.file("B.TXT", "\r\n");
    dir_.file("c.xml", "<x/>");
    CurrentName current{"a.txt", ""};
    pk_scheduleList list(
        dir_.path(), [&current](const tString& n, const char* src) { current = {n, src}; },
        [&current]() { return current.name; });
    // Only .txt files are taken, upper-case B.TXT included. They are sorted by byte order, so
    // B.TXT comes before a.txt.
    list.load();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.getSchedule(0)->name(), "B.TXT");
    EXPECT_EQ(list.getSchedule(1)->size(), 1u);
    // The lookup compares only the last path component.
    EXPECT_EQ(list.schedulePresent("/some/where/a.txt"), list.getSchedule(1));
    EXPECT_EQ(list.schedulePresent("c.xml"), nullptr);
    EXPECT_EQ(list.getSchedule(2), nullptr);
    EXPECT_FALSE(list.remove(2));

    // Removing the current schedule makes the first remaining one current.
    ASSERT_TRUE(list.remove(1));
    EXPECT_FALSE(tFileInfo::exists(dir_.name("a.txt").c_str()));
    EXPECT_EQ(current.name, "B.TXT");
    EXPECT_EQ(current.source, "schedule list");

    // Removing one that is not current leaves the current name alone.
    ASSERT_NE(list.addNewSchedule("new.txt"), nullptr);
    tString text;
    ASSERT_TRUE(text.loadFromFile(dir_.name("new.txt").c_str()));
    EXPECT_EQ(text, "\r\n");
    ASSERT_TRUE(list.remove(1));
    EXPECT_EQ(current.name, "B.TXT");

    // The last one leaves no current schedule.
    ASSERT_TRUE(list.remove(0));
    EXPECT_EQ(current.name, "");
    EXPECT_EQ(list.size(), 0u);

    // A name holding ".." is refused and leaves the list empty.
    EXPECT_EQ(list.addNewSchedule("../up.txt"), nullptr);
    EXPECT_EQ(list.size(), 0u);
}

} // namespace
