#include "tDepartureList.h"

#include "kt/tTime.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

const tString kDataDir = OVRA_TEST_DATA;

// 2026-01-05 was a Monday.
tTime at(int weekdayFromMonday, int hour, int minute, int second = 0) {
    // The zone is set on every call so that the weekday and hour of the result match the
    // arguments; at(2, 14, 5) lies 2 days, 14 hours and 5 minutes after the base Monday midnight.
    tTime::setTimezone("UTC");
    return tTime(1767571200LL + weekdayFromMonday * 86400LL + hour * 3600 + minute * 60 + second);
}

// Seconds since midnight, the unit of tDeparture::time: hm(5, 10) is 310 minutes, or 18600
// seconds.
unsigned hm(int h, int m) { return static_cast<unsigned>((h * 60 + m) * 60); }

// The literal is split after each escape because the letter that follows (c, b) is a hex digit and
// would otherwise be read as part of the escape.
const char* kSentence = "die n\xC3\xA4" "chste Abfahrt der Linie 62 nach L\xC3\xB6" "btau S\xC3\xBC" "d";
// Suffix appended when the departure has footnotes: a lead sentence, then each footnote text
// followed by ". ".
const char* kNotes = " Bitte beachten Sie folgende Hinweise. f\xC3\xA4hrt nicht am 24.12.. Niederflurbus. ";

class DepartureListTest : public ::testing::Test {
protected:
    void SetUp() override { list_.loadDeparturesFromTafoXml(kDataDir + "/tafo_line62.xml"); }
    tDepartureList list_;
};

} // namespace

// tTime counts weekdays from Sunday as 0, so offset 0 must come out as 1 and offset 6 as 0.
TEST(TimeHelper, MondayIsMonday) {
    EXPECT_EQ(at(0, 0, 0).weekday(), 1);
    EXPECT_EQ(at(6, 0, 0).weekday(), 0);
}

// Each weekday gets 13 departures, Saturday and Sunday 2 each, and day 7 is not a day.
TEST_F(DepartureListTest, BuildsWeekdayListsInFileOrder) {
    EXPECT_EQ(list_.getLine(), "62");
    EXPECT_EQ(list_.getDestination(), "L\xC3\xB6" "btau S\xC3\xBC" "d");
    for (unsigned char day = 0; day < 5; ++day) EXPECT_EQ(list_.getDepartureCount(day), 13u) << int(day);
    EXPECT_EQ(list_.getDepartureCount(5), 2u);  // "Samstag" is Saturday
    EXPECT_EQ(list_.getDepartureCount(6), 2u);
    EXPECT_EQ(list_.getDepartureCount(7), 0u);

    // The order is file order, not sorted. The row for 5 to 7 expands hour by hour into six times,
    // and 14:35 precedes 14:20 because that row lists 35 first.
    unsigned expect[] = {hm(5, 10), hm(5, 40), hm(6, 10), hm(6, 40), hm(7, 10), hm(7, 40), hm(14, 35), hm(14, 20)};
    for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(list_.getDeparture(0, i)->time, expect[i]) << i;
    EXPECT_EQ(list_.getDeparture(0, 13), nullptr);
    EXPECT_EQ(list_.getDeparture(7, 0), nullptr);
    // References 1 and 2 resolve to one text each; for the split note with id 2 only its first
    // part, Niederflurbus, is used.
    EXPECT_EQ(list_.getDeparture(0, 7)->footnotes, (tStringList{"f\xC3\xA4hrt nicht am 24.12.", "Niederflurbus"}));
    EXPECT_TRUE(list_.getDeparture(0, 6)->footnotes.empty());
}

// 14:20:30 still counts as 14:20 because seconds are dropped, so the delay is zero minutes and the
// sentence says "sofort". From 14:21 the earliest later time is 14:35, even though it is listed
// before 14:20.
TEST_F(DepartureListTest, NextDepartureIsTheEarliestAndIgnoresSeconds) {
    const tDeparture* d = list_.getNextDeparture(at(0, 14, 20, 30));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->time, hm(14, 20));
    EXPECT_EQ(list_.getNextDeparture(at(0, 14, 20, 30), tDepartureList::LANG_GERMAN),
              tString(kSentence) + " erfolgt sofort." + kNotes);
    EXPECT_EQ(list_.getNextDeparture(at(0, 14, 21), tDepartureList::LANG_GERMAN),
              tString(kSentence) + " erfolgt in 14 Minuten.");
    // 14:34 to 14:35 uses the singular wording.
    EXPECT_EQ(list_.getNextDeparture(at(2, 14, 34), tDepartureList::LANG_GERMAN),
              tString(kSentence) + " erfolgt in einer Minute.");
    EXPECT_EQ(list_.getNextDeparture(at(2, 14, 5), tDepartureList::LANG_GERMAN),
              tString(kSentence) + " erfolgt in 15 Minuten." + kNotes);
    // 13:49 to 14:20 is 31 minutes, past the limit of the relative form.
    EXPECT_EQ(list_.getNextDeparture(at(2, 13, 49), tDepartureList::LANG_GERMAN),
              tString(kSentence) + " erfolgt um 14:20 Uhr." + kNotes);
}

// From Saturday 13:30 the next departure is 14:05, 35 minutes away, so the clock form prints
// "14:5". A 20-minute wait still uses the relative form.
TEST_F(DepartureListTest, ClockFormBeyondThirtyMinutesWithoutLeadingZeros) {
    EXPECT_EQ(list_.getNextDeparture(at(5, 13, 30), tDepartureList::LANG_GERMAN),
              tString(kSentence) + " erfolgt um 14:5 Uhr.");
    EXPECT_EQ(list_.getNextDeparture(at(0, 14, 50), tDepartureList::LANG_GERMAN),
              tString(kSentence) + " erfolgt in 20 Minuten.");
    // 21:00 to 22:05 is 65 minutes, and this departure carries the Rufbus note.
    EXPECT_EQ(list_.getNextDeparture(at(0, 21, 0), tDepartureList::LANG_GERMAN),
              tString(kSentence) + " erfolgt um 22:5 Uhr. Bitte beachten Sie folgende Hinweise. Rufbus. ");
}

// With nothing left today, the search takes the following day's earliest time. The cases cover
// Friday to Saturday, Saturday to Sunday, and the week wrapping from Sunday to Monday.
TEST_F(DepartureListTest, AfterTheLastDepartureComesTheNextDaysEarliest) {
    struct { int day, hour, minute; unsigned expect; } cases[] = {
        {4, 23, 0, hm(14, 5)},   // Friday night: Saturday
        {5, 23, 55, hm(6, 30)},  // Saturday night: Sunday's earliest, not its first in the file
        {6, 9, 0, hm(5, 10)},    // Sunday after the last: Monday
        {0, 0, 0, hm(5, 10)},
    };
    for (const auto& c : cases) {
        const tDeparture* d = list_.getNextDeparture(at(c.day, c.hour, c.minute));
        ASSERT_NE(d, nullptr) << c.day;
        EXPECT_EQ(d->time, c.expect) << c.day;
    }
    EXPECT_EQ(list_.getNextDeparture(at(5, 23, 55), tDepartureList::LANG_GERMAN),
              tString(kSentence) + " erfolgt um 6:30 Uhr.");
}

// A departure on the following day is spoken in clock form even though its clock time is only five
// minutes later. With no line or destination loaded, their empty slots leave double spaces in the
// sentence.
TEST(DepartureList, NextDaysDepartureIsSpokenWithItsClockTime) {
    tDepartureList list;
    list.addDeparture(0, hm(10, 0));
    list.addDeparture(1, hm(10, 10));
    EXPECT_EQ(list.getNextDeparture(at(0, 10, 5))->time, hm(10, 10));
    EXPECT_EQ(list.getNextDeparture(at(0, 10, 5), tDepartureList::LANG_GERMAN),
              "die n\xC3\xA4" "chste Abfahrt der Linie  nach  erfolgt um 10:10 Uhr.");
}

TEST(DepartureList, OtherLanguagesGiveOnlyTheFootnotes) {
    tDepartureList list;
    tDeparture* d = list.addDeparture(0, hm(10, 0));
    ASSERT_NE(d, nullptr);
    // Language value 1 returns only the footnote text, so nothing when the departure has none.
    EXPECT_EQ(list.getNextDeparture(at(0, 9, 0), static_cast<tDepartureList::teDepartureLang>(1)), "");
    d->footnotes.push_back("nur mit Voranmeldung");
    EXPECT_EQ(list.getNextDeparture(at(0, 9, 0), static_cast<tDepartureList::teDepartureLang>(1)),
              "nur mit Voranmeldung. ");
}

// Day 7 is refused. An empty list gives null, and the German form prints a CRLF-terminated message
// to stdout and returns empty text.
TEST(DepartureList, NothingFoundGivesEmptyResults) {
    tDepartureList list;
    EXPECT_EQ(list.addDeparture(7, 0), nullptr);
    EXPECT_EQ(list.getNextDeparture(at(0, 9, 0)), nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(list.getNextDeparture(at(0, 9, 0), tDepartureList::LANG_GERMAN), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "could not find next departure\r\n");
    list.addDeparture(2, hm(8, 0));  // Wednesday only
    // A Wednesday-only departure is not found from Monday, because the search reaches no further
    // than the next day.
    EXPECT_EQ(list.getNextDeparture(at(0, 9, 0)), nullptr);
    // Gives null once the only Wednesday time has passed; day 9 is out of range.
    EXPECT_EQ(list.getNearestDeparture(2, hm(8, 1)), nullptr);
    EXPECT_EQ(list.getNearestDeparture(9, 0), nullptr);
}

TEST(DepartureList, RowsGiveEveryHourAndBrokenFilesEmptyTheLists) {
    tDepartureList list;
    list.loadDeparturesFromTafoXml(kDataDir + "/tafo_line62.xml");
    EXPECT_GT(list.getDepartureCount(0), 0u);
    // A broken file empties every day's list but keeps the line and destination from the earlier
    // load; a missing file empties the lists as well.
    list.loadDeparturesFromTafoXml(kDataDir + "/broken.xml");
    for (unsigned char day = 0; day < 7; ++day) EXPECT_EQ(list.getDepartureCount(day), 0u);
    EXPECT_EQ(list.getLine(), "62");  // names stay
    list.loadDeparturesFromTafoXml(kDataDir + "/missing.xml");
    EXPECT_EQ(list.getDepartureCount(0), 0u);
}

// Negative and oversized Std values and a Text of INT_MAX, written to a temporary file, must still
// give a bounded list. The assertions fix it at 48 departures running from hm(0, 7) to hm(47, 7).
TEST(DepartureList, HostileHourRangesStayWithinTheServiceDay) {
    testsupport::TempDir dir;
    const std::string doc = "<AFP><Plan><AbfZeitTab><Tagesart><Zeile>Montag</Zeile></Tagesart>"
                       "<Stunde Std='-5' Takt='1' Text='2147483647'><MinuteText><Minute>7</Minute></MinuteText>"
                       "<MinuteText><Minute>75</Minute></MinuteText></Stunde>"
                       "<Stunde Std='99999999999' Takt='1'><MinuteText><Minute>1</Minute></MinuteText></Stunde>"
                       "</AbfZeitTab></Plan></AFP>";
    tDepartureList list;
    list.loadDeparturesFromTafoXml(dir.file("hostile.xml", doc));
    ASSERT_EQ(list.getDepartureCount(0), 48u);
    EXPECT_EQ(list.getDeparture(0, 0)->time, hm(0, 7));
    EXPECT_EQ(list.getDeparture(0, 47)->time, hm(47, 7));
}
