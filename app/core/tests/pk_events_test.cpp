/*
 * Exercises the event journal pk_events in a temporary work directory with a manual clock. Each
 * test builds a journal over an image directory and an events directory, adds events with
 * addEvent, and checks two things: the in-memory list (count, getEvent, getEventList) and the
 * events.xml file read back through readEventsXml. The tests pin down when two events merge, the
 * XML form, how reference pictures are copied into the events directory and removed again, what
 * savingAllowed and clear do, how an existing file is loaded, and use from several threads.
 */
#include "core/pk_events.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/events_file.h"
#include "kt/clock.h"
#include "kt/tFile.h"
#include "kt/tXML.h"
#include "testsupport/temp_dir.h"

namespace {

// Members initialise in declaration order, so dir_ must stay above images_ and events_, which are
// built from it.
class EventsTest : public ::testing::Test {
protected:
    testsupport::TempDir dir_;
    kt::ScopedManualClock clock_;
    std::string images_ = dir_.dir("work");
    std::string events_ = dir_.dir("work/events");

    // Reads the file rather than the journal, so it shows what was actually written; EXPECT is
    // used instead of ASSERT because the helper returns a value.
    std::vector<pk_messageEvent> onDisk() {
        tString text;
        std::vector<pk_messageEvent> list;
        EXPECT_TRUE(text.loadFromFile((events_ + "/events.xml").c_str()));
        EXPECT_TRUE(readEventsXml(text, list));
        return list;
    }
};

TEST_F(EventsTest, EqualEventsMergeKeepingFirstTime) {
    pk_events journal(images_, events_);
    // The second equal event at 2000 s folds into the first: occ becomes 2, first stays 1000, last
    // becomes 2000, and the merged entry carries id 2, the id of the newest addition.
    clock_->setWallSeconds(1000);
    journal.addEvent("disk full", 1, 0, nullptr, "");
    clock_->setWallSeconds(2000);
    journal.addEvent("disk full", 1, 0, nullptr, "");

    ASSERT_EQ(journal.count(), 1u);
    pk_messageEvent e;
    ASSERT_TRUE(journal.getEvent(e, 0));
    EXPECT_EQ(e.occ, 2u);
    EXPECT_EQ(e.first, 1000u);
    EXPECT_EQ(e.last, 2000u);
    EXPECT_EQ(e.id, 2u);
    const auto disk = onDisk();
    ASSERT_EQ(disk.size(), 1u);
    EXPECT_EQ(disk[0].occ, 2u);
}

TEST_F(EventsTest, DifferingEventsStaySeparate) {
    pk_events journal(images_, events_);
    tStringList empty;
    tStringList lines{"a", "b"};
    journal.addEvent("x", 1, 0, nullptr, "");
    journal.addEvent("x", 1, 0, &empty, "");  // a null list equals an empty one
    EXPECT_EQ(journal.count(), 1u);
    // A different category, type or sub-event list each starts a new event, so the one merged
    // entry plus these three gives 4.
    journal.addEvent("x", 1, 1, nullptr, "");
    journal.addEvent("x", 2, 0, nullptr, "");
    journal.addEvent("x", 1, 0, &lines, "");
    EXPECT_EQ(journal.count(), 4u);
    // Neither of these two additions enters the list; the count stays at 4.
    journal.addEvent("y", 7, 0, nullptr, "");
    journal.addEvent("y", 1, 3, nullptr, "");
    EXPECT_EQ(journal.count(), 4u);
}

// The inner scope destroys the journal before the file is read; the text and sub-events hold
// markup characters and non-ASCII letters, so both escaping and restoring on reload are checked.
TEST_F(EventsTest, FileFormRoundTripsTextsAndSubEvents) {
    {
        pk_events journal(images_, events_);
        tStringList lines{"first <line>", "zweite Zeile äö"};
        journal.addEvent("text & more", 3, 2, &lines, "");
    }
    tString text;
    ASSERT_TRUE(text.loadFromFile((events_ + "/events.xml").c_str()));
    // Fixes attribute order, the text ahead of the first subEvent element, and the escaping of &
    // as &amp;.
    EXPECT_NE(text.find("<event first=\"1767225600\" last=\"1767225600\" id=\"1\" type=\"3\" cat=\"2\" occ=\"1\" "
                        "refImage=\"\">text &amp; more<subEvent>"),
              std::string::npos)
        << text;
    // A second journal over the same directories loads the file written above.
    pk_events again(images_, events_);
    pk_messageEvent e;
    ASSERT_TRUE(again.getEvent(e, 0));
    EXPECT_EQ(e.text, "text & more");
    EXPECT_EQ(e.subEvents, (tStringList{"first <line>", "zweite Zeile äö"}));
}

TEST_F(EventsTest, EmptyJournalIsBareRoot) {
    pk_events journal(images_, events_);
    // clear(false) does not write, so save is called to get the bare root with no children.
    journal.clear(false);
    ASSERT_TRUE(journal.save());
    tXML xml;
    ASSERT_TRUE(xml.openFile((events_ + "/events.xml").c_str()));
    EXPECT_TRUE(xml.XExists("/events"));
    EXPECT_EQ(xml.GetXCnt("/events/*"), 0);
}

TEST_F(EventsTest, ReferenceImageIsCopiedAndOldCopiesGo) {
    // Set up before the journal exists: construction deletes the stray png in the events directory
    // but leaves other files such as notes.html.
    dir_.file("work/a.png", "picture one");
    dir_.file("work/events/x.png", "stray");
    dir_.file("work/events/notes.html", "page");
    pk_events journal(images_, events_);
    EXPECT_FALSE(tFileInfo::exists((events_ + "/x.png").c_str()));
    EXPECT_TRUE(tFileInfo::exists((events_ + "/notes.html").c_str()));

    // Sixteen fillers take ids 1 to 16, so the picture event gets id 17 and its copy is named
    // evtId17_a.png.
    for (int i = 0; i < 16; ++i) journal.addEvent("filler " + tString::fromInt(i), 1, 2, nullptr, "");
    journal.addEvent("shown", 2, 1, nullptr, "a.png");
    EXPECT_TRUE(tFileInfo::exists((events_ + "/evtId17_a.png").c_str()));

    // Same picture: merged, the copy moves to the new id.
    journal.addEvent("shown", 2, 1, nullptr, "a.png");
    EXPECT_FALSE(tFileInfo::exists((events_ + "/evtId17_a.png").c_str()));
    EXPECT_TRUE(tFileInfo::exists((events_ + "/evtId18_a.png").c_str()));
    EXPECT_EQ(journal.count(), 17u);

    // Another picture under the same name: a new event.
    dir_.file("work/a.png", "picture two");
    // Same name but different content does not merge: the new event gets id 19 and both copies
    // stay.
    journal.addEvent("shown", 2, 1, nullptr, "a.png");
    EXPECT_EQ(journal.count(), 18u);
    EXPECT_TRUE(tFileInfo::exists((events_ + "/evtId18_a.png").c_str()));
    EXPECT_TRUE(tFileInfo::exists((events_ + "/evtId19_a.png").c_str()));
}

TEST_F(EventsTest, EventsDroppedByAFullListTakeTheirCopiesAlong) {
    dir_.file("work/a.png", "picture");
    pk_events journal(images_, events_);
    journal.savingAllowed = false;
    journal.addEvent("shown", 2, 1, nullptr, "a.png");
    ASSERT_TRUE(tFileInfo::exists((events_ + "/evtId1_a.png").c_str()));
    // Adding kMaxEvents more events pushes the oldest one, the picture event with id 1, out of the
    // full list; its copy is deleted with it and the count stays at kMaxEvents.
    for (size_t i = 0; i < pk_messageEventsRsp::kMaxEvents; ++i)
        journal.addEvent("filler " + tString::fromUInt(i), 1, 2, nullptr, "");
    EXPECT_EQ(journal.count(), unsigned(pk_messageEventsRsp::kMaxEvents));
    EXPECT_FALSE(tFileInfo::exists((events_ + "/evtId1_a.png").c_str()));
}

TEST_F(EventsTest, ReferenceNamesCannotLeaveTheDirectories) {
    dir_.file("secret.png", "outside");
    pk_events journal(images_, events_);
    // The path is cut to its last part and looked up in the image directory only; nothing is found
    // there, so nothing is copied.
    journal.addEvent("shown", 2, 1, nullptr, "../secret.png");
    pk_messageEvent e;
    ASSERT_TRUE(journal.getEvent(e, 0));
    EXPECT_EQ(e.refImage, "secret.png");  // reduced to its name in the image directory, where it is not
    EXPECT_EQ(tFileInfo::getFileList(events_.c_str(), false), (tStringList{"events.xml"}));
}

TEST_F(EventsTest, ClearWithNoteLeavesOneEvent) {
    pk_events journal(images_, events_);
    journal.addEvent("a", 1, 0, nullptr, "");
    journal.addEvent("b", 1, 0, nullptr, "");
    // clear(false) only empties memory; clear(true) also writes a file with a single note event of
    // type 1, category 2.
    journal.clear(false);
    EXPECT_EQ(onDisk().size(), 2u);  // the file waits for the next save
    journal.clear(true);
    const auto disk = onDisk();
    ASSERT_EQ(disk.size(), 1u);
    EXPECT_EQ(disk[0].text, "event list cleared");
    EXPECT_EQ(disk[0].type, 1);
    EXPECT_EQ(disk[0].cat, 2);
}

TEST_F(EventsTest, NothingIsWrittenWhileSavingIsNotAllowed) {
    pk_events journal(images_, events_);
    journal.addEvent("a", 1, 0, nullptr, "");
    // From here on addEvent keeps events in memory only: the list shows 2 while the file still
    // holds the first one.
    journal.savingAllowed = false;
    journal.addEvent("b", 1, 0, nullptr, "");
    pk_messageEventsRsp list(4);
    ASSERT_TRUE(journal.getEventList(list));
    EXPECT_EQ(list.count(), 2u);
    EXPECT_EQ(onDisk().size(), 1u);
}

TEST_F(EventsTest, LoadingKeepsCountsAndSkipsIncompleteElements) {
    // Two equal "disk full" elements merge on load: occ 3+2=5, first 10, last 40, id 9. The
    // element without cat is skipped, and the one with a sub-event stays separate.
    dir_.file("work/events/events.xml",
              "<events>"
              "<event first=\"10\" last=\"20\" id=\"5\" type=\"1\" cat=\"0\" occ=\"3\" refImage=\"\">disk full</event>"
              "<event first=\"30\" last=\"40\" id=\"9\" type=\"1\" cat=\"0\" occ=\"2\" refImage=\"\">disk full</event>"
              "<event first=\"1\" last=\"1\" id=\"50\" type=\"1\" occ=\"1\">no category</event>"
              "<event first=\"50\" last=\"60\" id=\"7\" type=\"4\" cat=\"1\" occ=\"4\">modem<subEvent>s</subEvent></event>"
              "</events>");
    pk_events journal(images_, events_);
    ASSERT_EQ(journal.count(), 2u);
    pk_messageEvent e;
    ASSERT_TRUE(journal.getEvent(e, 0));
    EXPECT_EQ(e.occ, 5u);
    EXPECT_EQ(e.first, 10u);
    EXPECT_EQ(e.last, 40u);
    EXPECT_EQ(e.id, 9u);
    ASSERT_TRUE(journal.getEvent(e, 1));
    EXPECT_EQ(e.occ, 4u);
    EXPECT_EQ(e.text, "modem");
    // The next id follows the highest complete one.
    journal.addEvent("new", 1, 2, nullptr, "");
    ASSERT_TRUE(journal.getEvent(e, 2));
    EXPECT_EQ(e.id, 10u);
}

TEST_F(EventsTest, UnreadableFileGivesEmptyJournal) {
    // A truncated file gives an empty journal, and the next addEvent rewrites the file with just
    // that event.
    dir_.file("work/events/events.xml", "<events><event");
    pk_events journal(images_, events_);
    EXPECT_EQ(journal.count(), 0u);
    journal.addEvent("a", 1, 0, nullptr, "");
    EXPECT_EQ(onDisk().size(), 1u);
}

TEST_F(EventsTest, ConcurrentAddersAndReadersAgree) {
    pk_events journal(images_, events_);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&journal, t] {
            for (int i = 0; i < 20; ++i) journal.addEvent("t" + tString::fromInt(t), 1, 0, nullptr, "");
        });
    threads.emplace_back([&journal] {
        for (int i = 0; i < 50; ++i) {
            pk_messageEventsRsp list(4);
            journal.getEventList(list);
            // Checked while writers run: the count never rises above three.
            EXPECT_LE(journal.count(), 3u);
        }
    });
    for (auto& t : threads) t.join();
    ASSERT_EQ(journal.count(), 3u);
    unsigned total = 0;
    for (const auto& e : onDisk()) total += e.occ;
    // 3 writers × 20 = 60 occurrences on disk, so no addition was lost and the last save held all
    // of them.
    EXPECT_EQ(total, 60u);
}

} // namespace
