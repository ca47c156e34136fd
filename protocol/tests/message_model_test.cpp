#include <gtest/gtest.h>

#include <ctime>

#include "kt/tFile.h"
#include "protocol/pk_messages.h"
#include "testsupport/log_capture.h"
#include "testsupport/temp_dir.h"

namespace {

// A local time of today at the given time of day.
tTime at(int hour, int minute, int second) {
    time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return tTime(static_cast<int64_t>(mktime(&local)));
}

TEST(TimeSlots, DurationToTheNextSlot) {
    pk_messageSetConfigReq cfg(4);
    EXPECT_EQ(cfg.timeSlot_durationToNextTimeSlotFromTime_sec_ts(at(0, 0, 10)), 0u);  // no slot
    ASSERT_TRUE(cfg.timeSlot_add_ts("ts 1", 3600, 7200, false, false));
    struct Case {
        int h, m, s;
        uint32_t expected;
    };
    for (const Case& c : {Case{0, 0, 10, 3590}, Case{23, 0, 0, 7200}, Case{1, 30, 0, 0}, Case{2, 0, 0, 82800}}) {
        SCOPED_TRACE(std::to_string(c.h) + ":" + std::to_string(c.m));
        EXPECT_EQ(cfg.timeSlot_durationToNextTimeSlotFromTime_sec_ts(at(c.h, c.m, c.s)), c.expected);
    }
    // A slot over midnight covers the early morning; an empty slot never counts.
    ASSERT_TRUE(cfg.timeSlot_add_ts("night", 82800, 90000, true, false));
    ASSERT_TRUE(cfg.timeSlot_add_ts("new timeSlot", 0, 0, false, false));
    EXPECT_EQ(cfg.timeSlot_durationToNextTimeSlotFromTime_sec_ts(at(0, 30, 0)), 0u);
    EXPECT_EQ(cfg.timeSlot_durationToNextTimeSlotFromTime_sec_ts(at(2, 0, 0)), 82800u - 7200u);
    EXPECT_TRUE(cfg.timeSlot_activeAt_ts(at(0, 30, 0), tTimeSlot::ACT_DAB));
    EXPECT_FALSE(cfg.timeSlot_activeAt_ts(at(0, 30, 0), tTimeSlot::ACT_MOBILE));
    EXPECT_FALSE(cfg.timeSlot_activeAt_ts(at(1, 30, 0), tTimeSlot::ACT_DAB));  // ts 1 has no activity
}

TEST(TimeSlots, IndexedAccessAnswersFalsePastTheEnd) {
    pk_messageSetConfigReq cfg(4);
    cfg.timeSlot_add_ts("a", 1, 2, true, true);
    tTimeSlot slot;
    ASSERT_TRUE(cfg.timeSlot_get_ts(0, &slot));
    EXPECT_EQ(slot.activity(), tTimeSlot::ACT_DAB | tTimeSlot::ACT_MOBILE);
    EXPECT_FALSE(cfg.timeSlot_get_ts(1, &slot));
    EXPECT_FALSE(cfg.timeSlot_set_ts(1, slot));
    EXPECT_FALSE(cfg.timeSlot_remove_ts(static_cast<unsigned>(-1)));
    EXPECT_TRUE(cfg.timeSlot_remove_ts(0));
    for (size_t i = 0; i < pk_messageSetConfigReq::kMaxTimeSlots; ++i) ASSERT_TRUE(cfg.timeSlot_add_ts("x", 0, 1, 0, 0));
    EXPECT_FALSE(cfg.timeSlot_add_ts("one too many", 0, 1, false, false));
    tTimeslots all;
    cfg.timeSlots_get_ts(all);
    all.slots.push_back(tTimeSlot("over", 0, 1, false, false));
    EXPECT_FALSE(cfg.timeSlots_set_ts(all));
}

TEST(ConfigMessage, FramesChecksumAndTakeOver) {
    pk_messageSetConfigReq a(4);
    a.frm_change_ts("main", 0, 0, 100, 50, 1, 0, 120);
    a.frm_change_ts("main", 1, 2, 3, 4, 1, 0, 120);  // same id: changed in place
    a.frm_change_ts("side", 0, 0, 10, 10, 9, 1, 120);
    ASSERT_EQ(a.frm_count(), 2u);
    EXPECT_EQ(a.frm_get(0).left, 1);
    EXPECT_EQ(a.frm_getListOfFrameIds(), (std::vector<uint32_t>{1, 9}));
    EXPECT_TRUE(a.frm_remove(1));
    EXPECT_FALSE(a.frm_remove(1));
    tFrame f;
    EXPECT_TRUE(a.frame_get_ts(9, f));
    EXPECT_EQ(f.name, "side");
    a.setOperationMode(pk_messageSetConfigReq::OP_SLIDESHOW);
    EXPECT_STREQ(a.operatingModeName(), "slide show");

    pk_messageSetConfigReq b(4);
    EXPECT_NE(a.checksum(4), b.checksum(4));
    b.setConfigFrom(a);
    EXPECT_EQ(a.checksum(4), b.checksum(4));
    EXPECT_EQ(a.checksum(4).size(), 40u);
    // Version 1 does not carry the time slots, so they do not count there.
    b.timeSlot_add_ts("t", 0, 1, false, false);
    EXPECT_EQ(a.checksum(1), b.checksum(1));
    EXPECT_NE(a.checksum(2), b.checksum(2));
}

TEST(Schedules, Expiry) {
    struct Case {
        const char* what;
        uint32_t flags;
        int64_t now;
        bool expired;
    };
    // start 1000, entries 10 s and 20 s, stop 5000
    const Case cases[] = {
        {"running", 0x00, 1020, false},  {"at its end", 0x00, 1030, false}, {"after its end", 0x00, 1031, true},
        {"looping", 0x01, 999999, false}, {"window open", 0x0c, 4000, false}, {"window closed", 0x0c, 5001, true},
        {"looping window closed", 0x0d, 5001, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pk_messageSetSchedulesReq set(4);
        pk_messageSchedule* s = set.addSchedule_(1, "s", 1000, 5000, c.flags, 0);
        s->addScheduleEntry(1, "a", 10, 11, false);
        s->addScheduleEntry(2, "b", 20, 12, false);
        EXPECT_EQ(s->scheduleExpired(c.now), c.expired);
    }
    pk_messageSchedule bad;
    bad.addScheduleEntry(1, "neg", -1, 1, false);
    EXPECT_EQ(bad.overallDuration(), -1);
    EXPECT_TRUE(bad.scheduleExpired(0));
    EXPECT_FALSE(pk_messageSchedule().scheduleExpired(INT64_MIN));
}

TEST(Schedules, TakeOverKeepsHandledEntriesAndReportsRemovals) {
    pk_messageSetSchedulesReq store(4);
    pk_messageSchedule* kept = store.addSchedule_(1, "kept", 0, 0, 0, 0);
    kept->addScheduleEntry(10, "a", 5, 100, true);
    kept->addScheduleEntry(11, "b", 5, 101, false);
    store.addSchedule_(2, "dropped", 0, 0, 0, 0)->addScheduleEntry(20, "c", 5, 200, true);
    const tString before = store.checksum(4);
    store.getSchedule(0)->markAllEntriesHandled();
    EXPECT_EQ(store.checksum(4), before);  // handled flags never count

    pk_messageSetSchedulesReq request(4);
    pk_messageSchedule* again = request.addSchedule_(1, "kept", 0, 0, 0, 0);
    again->addScheduleEntry(10, "a", 5, 100, false);
    again->addScheduleEntry(11, "b", 5, 999, false);  // new image: shown again
    request.addSchedule_(3, "new", 0, 0, 0, 0)->addScheduleEntry(30, "d", 5, 300, false);
    EXPECT_TRUE(store.schedulePresent(kept));
    EXPECT_FALSE(request.schedulePresent(store.getSchedule(1)));

    EXPECT_TRUE(store.setSchedulesFromWithoutClear(request));
    ASSERT_EQ(store.scheduleCount(), 2u);
    EXPECT_TRUE(store.getSchedule(0)->getScheduleEntry(0)->handled);
    EXPECT_FALSE(store.getSchedule(0)->getScheduleEntry(1)->handled);
    EXPECT_EQ(store.getSchedule(1)->id, 3);
    EXPECT_EQ(store.checksum(4), request.checksum(4));
    EXPECT_FALSE(store.setSchedulesFromWithoutClear(request));

    const pk_messageSchedule* s = store.getSchedule(0);
    EXPECT_EQ(s->lastEntryImageId(), 999u);
    EXPECT_TRUE(s->scheduleEntryIsLastEntry(s->getScheduleEntry(1)));
    EXPECT_FALSE(s->scheduleEntryIsLastEntry(s->getScheduleEntry(0)));
}

TEST(EventsList, TheOldestEventIsDroppedThroughTheCallbackWhenFull) {
    struct Dropped {
        std::vector<uint32_t> ids;
    } dropped;
    pk_messageEventsRsp list(4, &dropped, [](void* owner, pk_messageEvent* e) {
        static_cast<Dropped*>(owner)->ids.push_back(e->id);
    });
    for (uint32_t i = 1; i <= pk_messageEventsRsp::kMaxEvents + 2; ++i) list.addEvent(i, i, i, 1, "e", 2, nullptr, 1, "");
    EXPECT_EQ(list.count(), pk_messageEventsRsp::kMaxEvents);
    EXPECT_EQ(dropped.ids, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(list.getEvent(0u)->id, 3u);
    EXPECT_EQ(list.getEvent(pk_messageEventsRsp::kMaxEvents), nullptr);

    pk_messageEventsRsp copy(4);
    copy.setFrom(list);
    EXPECT_EQ(copy.count(), list.count());
    pk_messageEvent e;
    EXPECT_TRUE(copy.getEvent(e, 1));
    EXPECT_EQ(e.id, 4u);
    EXPECT_STREQ(pk_messageEvent::typeName(7), "unknown");
}

TEST(EventsList, SortsByEitherOccurrenceBothWaysKeepingTiesInOrder) {
    pk_messageEventsRsp list(4);
    list.addEvent(20, 30, 1, 1, "a", 0, nullptr, 1, "");
    list.addEvent(10, 40, 2, 1, "b", 0, nullptr, 1, "");
    list.addEvent(20, 10, 3, 1, "c", 0, nullptr, 1, "");
    const auto ids = [&] {
        std::string out;
        for (unsigned i = 0; list.getEvent(i); ++i) out += std::to_string(list.getEvent(i)->id);
        return out;
    };
    struct Case {
        int criterion;
        const char* order;
    };
    for (const Case& c : {Case{0, "132"}, Case{1, "213"}, Case{2, "213"}, Case{3, "312"}, Case{7, "312"}}) {
        list.sort(c.criterion);
        EXPECT_EQ(ids(), c.order) << c.criterion;
    }
    EXPECT_STREQ(pk_messageEventsRsp::categoryColor(3), "");
    EXPECT_STRNE(pk_messageEventsRsp::categoryColor(0), "");
}

TEST(MsgFile, SavesUnderItsIdNameAndRefusesPaths) {
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    pk_msgFile f;
    f.id = 1234567890123ull;
    f.type = pk_msgFile::TYPE_JPG;
    f.content = {1, 2, 3};
    tString path = f.saveToDir(dir.path(), false, "");
    EXPECT_EQ(path, dir.path() + "/image_id1234567890123.jpg");
    tBlob saved;
    ASSERT_TRUE(saved.loadFromFile(path.c_str()));
    EXPECT_EQ(saved.bytes(), f.content);

    pk_msgFile other = f;
    other.content = {9};
    EXPECT_EQ(other.saveToDir(dir.path(), false, ""), path);  // kept
    ASSERT_TRUE(saved.loadFromFile(path.c_str()));
    EXPECT_EQ(saved.size(), 3u);
    EXPECT_EQ(other.saveToDir(dir.path(), true, ""), path);
    ASSERT_TRUE(saved.loadFromFile(path.c_str()));
    EXPECT_EQ(saved.size(), 1u);

    for (const char* bad : {"../escape.png", "a/b.png", "..", "."}) {
        EXPECT_TRUE(f.saveToDir(dir.path(), true, bad).empty()) << bad;
    }
    EXPECT_FALSE(tFileInfo::exists((dir.path() + "/../escape.png").c_str()));
    EXPECT_TRUE(log.contains("not a bare file name"));
    EXPECT_EQ(f.saveToDir(dir.path(), true, "fbc.png"), dir.path() + "/fbc.png");
    EXPECT_EQ(pk_msgFile::typeOfMime("IMAGE/PNG"), pk_msgFile::TYPE_PNG);
    EXPECT_EQ(pk_msgFile::typeOfMime("text/plain"), pk_msgFile::kTypeUnknown);
}

TEST(DisplayConfiguration, LogicalDisplaysNeedAConfiguration) {
    pk_messageGetDisplayConfigurationRsp m(4);
    EXPECT_FALSE(m.addLogicalDisplay("x", 0, 1, 1, false, 0, 0));
    ASSERT_TRUE(m.addDisplayConfiguration("c", 0, true));
    EXPECT_TRUE(m.addLogicalDisplay("x", 0, 1, 1, true, 0, 0));
    EXPECT_EQ(m.getDisplayConfiguration(0)->logicalDisplays.size(), 1u);
    EXPECT_EQ(m.getDisplayConfiguration(1), nullptr);
}

} // namespace
