/*
 * Exercises tDpiData under a fixed UTC clock: loading departures from XML (dropping repeats,
 * reading UTF-8 and categories), adding with or without the duplicate check, sorting, trimming,
 * comparing, copying, writing XML and reading it back, and use from several threads. The helpers
 * read a list only through getDeparture by index. Fixture files come from the directory in kData;
 * generated files go into a temporary directory.
 */
#include "tDpiData.h"

#include "kt/clock.h"
#include "kt/tTime.h"
#include "kt/tXML.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

// Directory of the fixture files departures.xml and broken.xml; missing.xml is expected not to
// exist there.
const tString kData = OVRA_TEST_DATA;

// A fixed local time: 07:41 UTC.
class DpiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The zone is set before the clock so that getTime() formats this clock in UTC; fixture
        // tests then expect "07:41", the 10 extra seconds not being shown.
        tTime::setTimezone("UTC");
        clock_->setWallSeconds(1767225600 + 7 * 3600 + 41 * 60 + 10);
    }
    // Tests move this clock with setWallSeconds, as the compare test does to give one list a
    // different time.
    kt::ScopedManualClock clock_;
};

// Asks getDeparture for 0, 1, 2, ... until it returns false; d is reused and each push_back stores
// a copy of its current value.
std::vector<tDpiDeparture> all(tDpiData& data) {
    std::vector<tDpiDeparture> r;
    tDpiDeparture d;
    for (unsigned i = 0; data.getDeparture(i, d); ++i) r.push_back(d);
    return r;
}

// Renders each departure as "time/line " so order and content can be checked in one string, e.g.
// "jetzt/5 1/5 ".
tString lineTimeList(tDpiData& data) {
    tString r;
    for (const auto& d : all(data)) r += d.getTime() + "/" + d.getLine() + " ";
    return r;
}

} // namespace

TEST_F(DpiTest, LoadDropsRepeatsAndReadsUtf8Categories) {
    tDpiData data(kData + "/departures.xml");
    auto deps = all(data);
    ASSERT_EQ(deps.size(), 4u);  // the repeat and the one differing only in its journey id are dropped
    EXPECT_EQ(deps[0].getLine(), "3");
    EXPECT_EQ(deps[0].getDestination(), "K\xC3\xB6nigshufen");
    EXPECT_EQ(deps[0].getTime(), "12");
    EXPECT_EQ(deps[0].getCategory(), tDpiDeparture::CAT_TRAM);
    EXPECT_EQ(deps[0].getJourneyId(), "J-1");
    EXPECT_EQ(deps[1].getCategory(), tDpiDeparture::CAT_BUS);
    EXPECT_EQ(deps[2].getCategory(), tDpiDeparture::CAT_METRO);
    // A departure without a journey id reads back as an empty string.
    EXPECT_EQ(deps[2].getJourneyId(), "");
    EXPECT_EQ(deps[3].getCategory(), tDpiDeparture::CAT_NONE);
    EXPECT_EQ(data.getCity(), "G\xC3\xB6rlitz");
    EXPECT_EQ(data.getDistrict(), "Innenstadt");
    EXPECT_EQ(data.getTime(), "07:41");  // the time of loading, not the file's

    tDpiDeparture first;
    ASSERT_TRUE(data.getFirstDeparture(first));
    EXPECT_TRUE(first.compare(deps[0]));
    // Index 4 is one past the last of four, so getDeparture fails.
    EXPECT_FALSE(data.getDeparture(4, first));
}

// A long list keeps every first occurrence in file order, with its journey
// id; a departure that differs from an earlier one only in its category
// stays.
TEST_F(DpiTest, LongListKeepsFirstOccurrencesInOrder) {
    std::string xml = "<dpi><departures>";
    for (int i = 0; i < 1000; ++i) {
        // line, destination and minutes repeat together every 350 entries
        xml += "<departure lineShort='" + std::to_string(i % 10) + "' destination='Z" + std::to_string(i % 50) +
               "' timeMinutes='" + std::to_string(i % 7) + "' cat='1' jid='J" + std::to_string(i) + "'/>";
    }
    xml += "<departure lineShort='0' destination='Z0' timeMinutes='0' cat='2' jid='tram'/>";
    xml += "</departures></dpi>";
    testsupport::TempDir dir;
    tDpiData data(dir.file("long.xml", xml));
    const std::vector<tDpiDeparture> deps = all(data);
    // lcm(10, 50, 7) = 350, so entry 350 matches entry 0 in line, destination and minutes, and all
    // 650 later entries repeat earlier ones and are dropped despite their own jid. The cat='2'
    // entry differs from entry 0 only in category and is kept: 350 + 1 = 351.
    ASSERT_EQ(deps.size(), 351u);
    for (int i = 0; i < 350; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(deps[size_t(i)].getLine(), tString::fromInt(i % 10));
        EXPECT_EQ(deps[size_t(i)].getDestination(), "Z" + tString::fromInt(i % 50));
        EXPECT_EQ(deps[size_t(i)].getTime(), tString::fromInt(i % 7));
        EXPECT_EQ(deps[size_t(i)].getJourneyId(), "J" + tString::fromInt(i));
    }
    EXPECT_EQ(deps[350].getCategory(), tDpiDeparture::CAT_TRAM);
    EXPECT_EQ(deps[350].getJourneyId(), "tram");

    // Written back, the list reads the same, in the same order.
    tBlob blob;
    // Reading the written XML from a new file must give equal departures in the same order;
    // compare checks all five fields, so journey ids and categories survive the round trip.
    ASSERT_TRUE(data.getXml("long.xml", &blob));
    tDpiData back(dir.file("back.xml", std::string(reinterpret_cast<const char*>(blob.getBuf()), blob.size())));
    const std::vector<tDpiDeparture> again = all(back);
    ASSERT_EQ(again.size(), deps.size());
    for (size_t i = 0; i < deps.size(); ++i) EXPECT_TRUE(again[i].compare(deps[i])) << i;
}

TEST_F(DpiTest, LoadFailuresLeaveAnEmptyList) {
    tDpiData data;
    // A departure added first makes it visible that each failed load empties the list.
    ASSERT_TRUE(data.addDeparture("1", "A", "2", false, tDpiDeparture::CAT_BUS, ""));
    for (const tString& name : std::vector<tString>{tString(), kData + "/broken.xml", kData + "/missing.xml"}) {
        // Each failure (empty name, unparsable file, absent file) leaves the list empty; the added
        // departure is already gone after the first one.
        EXPECT_FALSE(data.load(name)) << name;
        EXPECT_EQ(data.getDepartureCount(), 0u);
    }
    tDpiDeparture d;
    EXPECT_FALSE(data.getFirstDeparture(d));
}

TEST(DpiCategory, ParsesNames) {
    struct { const char* text; tDpiDeparture::teCategory cat; } cases[] = {
        {"", tDpiDeparture::CAT_NONE},     {"bus", tDpiDeparture::CAT_BUS},
        {"BUS", tDpiDeparture::CAT_BUS},   {"Tram", tDpiDeparture::CAT_TRAM},
        {"metro", tDpiDeparture::CAT_METRO}, {"SubWay", tDpiDeparture::CAT_METRO},
        {"ferry", tDpiDeparture::CAT_NONE}, {"1", tDpiDeparture::CAT_NONE},
    };
    // Names match regardless of case, "subway" also gives CAT_METRO, and unknown names and numeric
    // text give CAT_NONE.
    for (const auto& c : cases) EXPECT_EQ(tDpiData::parseCategory(c.text), c.cat) << c.text;
}

TEST_F(DpiTest, AddRefusesDuplicatesUnlessAllowed) {
    tDpiData data;
    EXPECT_TRUE(data.addDeparture("7", "Zoo", "5", false, "tram", "a"));
    // Same line, destination, minutes and category as the first add; the differing journey id does
    // not make it distinct, so it is refused.
    EXPECT_FALSE(data.addDeparture("7", "Zoo", "5", false, tDpiDeparture::CAT_TRAM, "b"));
    // A different category makes it distinct and it is added.
    EXPECT_TRUE(data.addDeparture("7", "Zoo", "5", false, tDpiDeparture::CAT_BUS, "b"));
    // With the allow flag set to true, the duplicate check is skipped.
    EXPECT_TRUE(data.addDeparture("7", "Zoo", "5", true, tDpiDeparture::CAT_TRAM, "c"));
    EXPECT_TRUE(data.departurePresent("7", "Zoo", "5", tDpiDeparture::CAT_BUS));
    EXPECT_FALSE(data.departurePresent("7", "Zoo", "6", tDpiDeparture::CAT_BUS));
    EXPECT_FALSE(data.addDeparture(nullptr));
    tDpiDeparture copy("9", "Hbf", "1", tDpiDeparture::CAT_BUS);
    EXPECT_TRUE(data.addDeparture(&copy));
    EXPECT_TRUE(data.addDeparture(&copy));  // the record form adds without checking
    // Five entries: "a", bus "b", forced "c" and the copy twice.
    EXPECT_EQ(data.getDepartureCount(), 5u);
    // The list was never loaded, yet it reports the clock's time after adds.
    EXPECT_EQ(data.getTime(), "07:41");
}

TEST_F(DpiTest, SortsByMinutesThenLineTextStably) {
    tDpiData data;
    data.addDeparture("9", "A", "12", true, tDpiDeparture::CAT_BUS, "");
    data.addDeparture("7", "B", "3", true, tDpiDeparture::CAT_BUS, "");
    data.addDeparture("10", "C", "3", true, tDpiDeparture::CAT_BUS, "");
    data.addDeparture("5", "D", "1", true, tDpiDeparture::CAT_BUS, "");
    data.addDeparture("5", "E", "jetzt", true, tDpiDeparture::CAT_BUS, "");
    data.addDeparture("4", "F", "12", true, tDpiDeparture::CAT_BUS, "first");
    data.addDeparture("4", "G", "12", true, tDpiDeparture::CAT_BUS, "second");
    data.sort();
    // Minutes compare as numbers (3 before 12, though as text "12" precedes "3"), and "jetzt"
    // comes before minute 1. Lines compare as text: "10" before "7" because '1' < '7'.
    EXPECT_EQ(lineTimeList(data), "jetzt/5 1/5 3/10 3/7 12/4 12/4 12/9 ");
    auto deps = all(data);
    // F and G tie on minutes and line, so their order of addition is kept.
    EXPECT_EQ(deps[4].getDestination(), "F");
    EXPECT_EQ(deps[5].getDestination(), "G");
}

TEST_F(DpiTest, ReduceTrimsFromTheEnd) {
    struct { int count; const char* expect; } cases[] = {
        {2, "1/a 2/b "}, {5, "1/a 2/b 3/c 4/d 5/e "}, {9, "1/a 2/b 3/c 4/d 5/e "}, {0, ""}, {-1, ""},
    };
    for (const auto& c : cases) {
        tDpiData data;
        for (const char* l : {"a", "b", "c", "d", "e"})
            data.addDeparture(l, "X", tString::fromInt(l[0] - 'a' + 1), false, tDpiDeparture::CAT_NONE, "");
        data.reduce(c.count);
        EXPECT_EQ(lineTimeList(data), c.expect) << c.count;
    }
}

TEST_F(DpiTest, CompareIgnoresOrderButNotContent) {
    tDpiData a, b;
    a.addDeparture("1", "X", "4", false, tDpiDeparture::CAT_BUS, "j1");
    a.addDeparture("2", "Y", "9", false, tDpiDeparture::CAT_TRAM, "j2");
    b.addDeparture("2", "Y", "9", false, tDpiDeparture::CAT_TRAM, "j2");
    b.addDeparture("1", "X", "4", false, tDpiDeparture::CAT_BUS, "j1");
    // Same departures added in the other order; false means the list times count too, and both
    // lists got the same time.
    EXPECT_TRUE(a.compare(b, false));
    EXPECT_EQ(lineTimeList(a), "4/1 9/2 ");  // compare sorts copies, not the lists

    clock_->setWallSeconds(1767225600 + 8 * 3600);
    // b now reports a later time than a, so only compare with true, which ignores time, still
    // matches.
    b.updateTime();
    EXPECT_FALSE(a.compare(b, false));
    EXPECT_TRUE(a.compare(b, true));

    tDpiData c;
    c.addDeparture("1", "X", "4", false, tDpiDeparture::CAT_BUS, "j1");
    c.addDeparture("2", "Y", "9", false, tDpiDeparture::CAT_TRAM, "other");
    // c was filled after the clock moved, so its time differs from a's; the true form leaves only
    // the journey id "other" against "j2" to fail on.
    EXPECT_FALSE(a.compare(c, true));
    c.reduce(1);
    // After trimming, c holds one departure against a's two.
    EXPECT_FALSE(a.compare(c, true));
}

TEST_F(DpiTest, SetCopiesEverythingAndSelfSetKeepsTheList) {
    tDpiData src(kData + "/departures.xml");
    tDpiData dst;
    dst.addDeparture("x", "y", "1", false, tDpiDeparture::CAT_NONE, "");
    dst.set(src);
    EXPECT_TRUE(dst.compare(src, false));
    EXPECT_EQ(dst.getCity(), src.getCity());
    dst.set(dst);
    // Setting a list from itself keeps the four departures copied from src.
    EXPECT_EQ(dst.getDepartureCount(), 4u);
}

TEST_F(DpiTest, XmlOfAnEmptyListHasAllContainers) {
    tDpiData data;
    // Without a blob, or with an empty name, getXml fails and writes nothing.
    EXPECT_FALSE(data.getXml("out.xml", nullptr));
    tBlob blob;
    EXPECT_FALSE(data.getXml("", &blob));
    data.updateTime();
    ASSERT_TRUE(data.getXml("out.xml", &blob));
    tXML x;
    ASSERT_TRUE(x.parseText(tString(reinterpret_cast<const char*>(blob.getBuf()), blob.size())));
    EXPECT_EQ(x.GetXAttr("ver", "/dpi"), "1.1");
    EXPECT_EQ(x.GetX("/dpi/time"), "07:41");
    // The location element has a city attribute even though no city was loaded.
    EXPECT_TRUE(x.hasAttr("city", "/dpi/location"));
    // One departures element, with no children for an empty list.
    EXPECT_EQ(x.GetXCnt("/dpi/departures"), 1);
    EXPECT_EQ(x.GetXCnt("/dpi/departures/*"), 0);
}

TEST_F(DpiTest, XmlRoundTripsThroughAFile) {
    tDpiData data(kData + "/departures.xml");
    tBlob blob;
    ASSERT_TRUE(data.getXml("dpi.xml", &blob));
    tString text(reinterpret_cast<const char*>(blob.getBuf()), blob.size());
    EXPECT_NE(text.find("encoding=\"UTF-8\""), std::string::npos);
    EXPECT_NE(text.find("destination=\"K\xC3\xB6nigshufen\""), std::string::npos);
    // Categories are written as numbers, not as names.
    EXPECT_NE(text.find("cat=\"4\""), std::string::npos);

    testsupport::TempDir dir;
    tString path = dir.name("dpi.xml");
    ASSERT_TRUE(blob.saveToFile(path.c_str()));
    tDpiData back(path);
    EXPECT_TRUE(back.compare(data, false));
    EXPECT_EQ(back.getCity(), data.getCity());
}

// One thread reloads the list (time, city and district change with it), one
// adds departures, and readers take the texts and the XML meanwhile.
TEST_F(DpiTest, TimeAndPlaceAreReadWhileWritten) {
    tDpiData data;
    tDpiData other;
    std::vector<std::thread> threads;
    threads.emplace_back([&data] {
        // Each reload replaces the list, time, city and district.
        for (int i = 0; i < 50; ++i) EXPECT_TRUE(data.load(kData + "/departures.xml"));
    });
    threads.emplace_back([&data] {
        for (int i = 0; i < 100; ++i) {
            data.addDeparture("N" + tString::fromInt(i), "Y", "3", true, tDpiDeparture::CAT_BUS, "");
            data.updateTime();
        }
    });
    threads.emplace_back([&data, &other] {
        // Copies and compares while data changes; the compare result is not checked.
        for (int i = 0; i < 50; ++i) {
            other.set(data);
            other.compare(data, false);
        }
    });
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&data] {
            for (int i = 0; i < 100; ++i) {
                const tString city = data.getCity();
                // Before the first load finishes, city and time may still be empty.
                EXPECT_TRUE(city.empty() || city == "G\xC3\xB6rlitz") << city;
                const tString time = data.getTime();
                EXPECT_TRUE(time.empty() || time == "07:41") << time;
                tBlob xml;
                EXPECT_TRUE(data.getXml("dpi.xml", &xml));
            }
        });
    }
    for (auto& th : threads) th.join();
    // These values come from the loads; the added departures do not change them.
    EXPECT_EQ(data.getCity(), "G\xC3\xB6rlitz");
    EXPECT_EQ(data.getDistrict(), "Innenstadt");
    EXPECT_EQ(data.getTime(), "07:41");
}

TEST_F(DpiTest, SharedListSurvivesConcurrentUse) {
    tDpiData data;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&data, t] {
            for (int i = 0; i < 200; ++i) {
                // Line t with minutes i makes each of the 800 adds distinct, so the duplicate
                // check refuses none: 4 × 200 = 800.
                data.addDeparture(tString::fromInt(t), "X", tString::fromInt(i), false, tDpiDeparture::CAT_BUS, "");
                if (i % 50 == 0) data.sort();
                tDpiDeparture d;
                data.getFirstDeparture(d);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(data.getDepartureCount(), 800u);
    data.reduce(10);
    EXPECT_EQ(data.getDepartureCount(), 10u);
}

// A reload puts the new list in place in one step: a reader on another
// thread (the frame buffer cache drawing a board) never finds the list
// empty while a non-empty file is loaded again and again.
TEST_F(DpiTest, ReaderNeverSeesAnEmptyListDuringReloads) {
    tDpiData data(kData + "/departures.xml");
    const unsigned count = data.getDepartureCount();
    ASSERT_GT(count, 0u);
    std::atomic<bool> reading{false};
    std::atomic<bool> done{false};
    // Only the reader writes these, and they are read after join, which orders the accesses, so
    // they need not be atomic.
    unsigned reads = 0, empty = 0, otherCount = 0;
    std::thread reader([&] {
        tDpiDeparture first;
        while (!done.load()) {
            ++reads;
            if (!data.getFirstDeparture(first)) ++empty;
            if (data.getDepartureCount() != count) ++otherCount;
            reading.store(true);
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!reading.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(data.load(kData + "/departures.xml"));
    done.store(true);
    reader.join();
    EXPECT_GT(reads, 0u);
    // Every reload puts the complete new list in place in one step, so no read finds the list
    // empty or with a different count.
    EXPECT_EQ(empty, 0u) << "of " << reads << " reads";
    EXPECT_EQ(otherCount, 0u) << "of " << reads << " reads";
}
