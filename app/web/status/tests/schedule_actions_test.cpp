// The schedule page's six forms and the DAB rendering test form, on a fake
// scheduler that records what each asks for.
#include <gtest/gtest.h>

#include "pk_wa_configDabTest.h"
#include "pk_wa_schedule.h"
#include "schedule_fake.h"

using schedtest::entry;
using schedtest::fake;
using webstatus::tScheduleEntryRecord;

namespace {

// 07:03 in seconds of the day: 7 * 3600 + 3 * 60 = 25380.
constexpr uint32_t k0703 = 7 * 3600 + 3 * 60;

class ScheduleActions : public ::testing::Test {
protected:
    // Two local schedules: the first has two date entries at 00:00 and 07:03, the second is empty.
    void SetUp() override {
        fake = schedtest::tFake();
        fake.local = {{"Planung_1.txt", {entry(tScheduleEntryRecord::DATE, 0, "a.png"),
                                         entry(tScheduleEntryRecord::DATE, k0703, "b.png")}},
                      {"Planung_2.txt", {}}};
    }

    template <typename Action>
    std::vector<tString> run(const char* query) {
        // Cleared first, so the result holds only what this one action asked for.
        fake.changes.clear();
        Action action(&schedtest::methods(), schedtest::calls());
        action.handleAction(query);
        return fake.changes;
    }

    // Schedule 1, entry 2 with a date and time as the page sends them.
    std::vector<tString> change(const tString& rest) {
        // The page's numbers start at 1: schedule 1 and entry 2 arrive at the calls as 0 and 1.
        const tString query = "idSched=1&idEntry=2&cfgDateSchedMDay=24&cfgDateSchedMonth=12&cfgDateSchedYear=2026"
                              "&cfgHourSched=18&cfgMinuteSched=30&currentImage=c.png&drpDwnFrameSelection=3" +
                              rest;
        return run<pk_wa_scheduleChange>(query.c_str());
    }

    // Entry 2 of schedule 1 as the page numbers them.
    const tScheduleEntryRecord& second() const { return fake.local[0].entries[1]; }
};

using Changes = std::vector<tString>;

TEST_F(ScheduleActions, WeeklyStoresTheTickedDaysAndKeepsTheDate) {
    // A successful change records the entry change followed by event 16; 65 is the stored value
    // for the monday and sunday ticks.
    EXPECT_EQ(change("&selSchedExec=weekly&monday=on&sunday=on"), (Changes{"change 0 1", "event 16"}));
    EXPECT_EQ(second().weekdays, 65);
    EXPECT_EQ(second().kind, tScheduleEntryRecord::WEEKLY);
    // A weekly entry keeps the form's date: 24 replaces the 14 the fixture stored.
    EXPECT_EQ(second().day, 24);
    EXPECT_EQ(second().month, 12);
    EXPECT_EQ(second().year, 2026);
    EXPECT_EQ(second().dayTime, 18u * 3600 + 30 * 60);
    EXPECT_EQ(second().file, "c.png");
    EXPECT_EQ(second().logicalDisplay, 3);
}

TEST_F(ScheduleActions, DailyStoresNoDateAndNoDaysAndADateEntryNoDays) {
    change("&selSchedExec=dayly&monday=on");
    EXPECT_EQ(second().kind, tScheduleEntryRecord::DAILY);
    // A daily entry clears the weekday ticks and the date; a date entry clears the ticks but keeps
    // its day.
    EXPECT_EQ(second().weekdays, 0);
    EXPECT_EQ(second().day, 0);
    EXPECT_EQ(second().month, 0);
    EXPECT_EQ(second().year, 0);

    change("&selSchedExec=date&monday=on");
    EXPECT_EQ(second().kind, tScheduleEntryRecord::DATE);
    EXPECT_EQ(second().weekdays, 0);
    EXPECT_EQ(second().day, 24);
}

TEST_F(ScheduleActions, AnEntryNumberThatNamesNoEntryChangesNothingAndRaisesNoEvent) {
    const tScheduleEntryRecord before = second();
    // Entry 0, schedule 0, a missing entry, entry 3 of two, schedule 3 of two, a negative number
    // and a non-number are all refused.
    for (const char* ids : {"idSched=1&idEntry=0", "idSched=0&idEntry=2", "idSched=1", "idSched=1&idEntry=3",
                            "idSched=3&idEntry=1", "idSched=-1&idEntry=2", "idSched=x&idEntry=2"}) {
        const tString query = tString(ids) + "&selSchedExec=dayly&cfgHourSched=1";
        EXPECT_EQ(run<pk_wa_scheduleChange>(query.c_str()), Changes{}) << ids;
    }
    EXPECT_EQ(second().dayTime, before.dayTime);
    // A null query changes nothing either.
    EXPECT_EQ(run<pk_wa_scheduleChange>(nullptr), Changes{});
}

TEST_F(ScheduleActions, AnEntrySavedUnchangedKeepsItsTime) {
    struct Case {
        uint32_t stored;
        const char* hour;
        const char* minute;
        uint32_t expected;
    };
    const Case cases[] = {
        {k0703, "7", "0", k0703},                            // shown as 07:00
        {k0703, "7", "5", 7 * 3600 + 5 * 60},                // a real change
        {k0703, "8", "0", 8 * 3600},                         // another hour
        {7 * 3600 + 59 * 60 + 30, "7", "59", 7 * 3600 + 59 * 60 + 30},
        {7 * 3600 + 58 * 60, "7", "55", 7 * 3600 + 58 * 60},  // 58 shows as 55
    };
    for (const Case& c : cases) {
        fake.local[0].entries[1].dayTime = c.stored;
        const tString query = tString("idSched=1&idEntry=2&selSchedExec=dayly&cfgHourSched=") + c.hour +
                              "&cfgMinuteSched=" + c.minute;
        run<pk_wa_scheduleChange>(query.c_str());
        EXPECT_EQ(second().dayTime, c.expected) << c.hour << ":" << c.minute;
    }
}

TEST_F(ScheduleActions, RefusedValuesLeaveTheEntryAsItWas) {
    const tScheduleEntryRecord before = second();
    // Refused here: an image path leaving the folder, an encoded newline in the image, frame 256
    // or -1, month 13 and day 0.
    for (const char* rest : {"&selSchedExec=dayly&currentImage=../cfg.xml", "&selSchedExec=dayly&currentImage=a%0Ab",
                             "&selSchedExec=dayly&drpDwnFrameSelection=256",
                             "&selSchedExec=dayly&drpDwnFrameSelection=-1", "&selSchedExec=date&cfgDateSchedMonth=13",
                             "&selSchedExec=date&cfgDateSchedMDay=0"}) {
        // The later pair of a key loses: put the bad values first.
        const tString query =
            tString("idSched=1&idEntry=2") + rest + "&cfgDateSchedMDay=24&cfgDateSchedMonth=12&currentImage=c.png";
        // The fake stores an edit only when the action accepts it, so a refusal leaves no recorded
        // change and the entry unchanged.
        EXPECT_EQ(run<pk_wa_scheduleChange>(query.c_str()), Changes{}) << rest;
        EXPECT_EQ(second().file, before.file) << rest;
        EXPECT_EQ(second().kind, before.kind) << rest;
    }
    // An empty image choice is a choice.
    EXPECT_EQ(change("&selSchedExec=dayly&currentImage="), (Changes{"change 0 1", "event 16"}));
    // change() already sends currentImage=c.png before the empty one, and the first pair wins.
    EXPECT_EQ(second().file, "c.png") << "the first currentImage counts";
    run<pk_wa_scheduleChange>("idSched=1&idEntry=2&selSchedExec=dayly&currentImage=");
    // Sent alone, an empty image choice clears the file.
    EXPECT_EQ(second().file, "");
}

TEST_F(ScheduleActions, ARenameTakesPlainNamesWithOrWithoutTxt) {
    // ".txt" is added when missing, and id 1 reaches the rename call as index 0.
    EXPECT_EQ(run<pk_wa_scheduleChangeName>("id=1&name=week.txt"), Changes{"rename 0 week.txt"});
    EXPECT_EQ(run<pk_wa_scheduleChangeName>("id=1&name=week"), Changes{"rename 0 week.txt"});
    // Percent escapes and '+' are decoded: "sp%C3%A4t+abends" becomes "spät abends.txt".
    EXPECT_EQ(run<pk_wa_scheduleChangeName>("id=2&name=sp%C3%A4t+abends"), Changes{"rename 1 spät abends.txt"});
    // Refused: names with a slash, names that are only ".txt", empty names, names with a newline,
    // id 0 and a missing id.
    for (const char* query : {"id=1&name=..%2Fcfg", "id=1&name=a%2Fb.txt", "id=1&name=.txt", "id=1&name=",
                              "id=1&name=a%0Ab", "id=0&name=week", "name=week"})
        EXPECT_EQ(run<pk_wa_scheduleChangeName>(query), Changes{}) << query;
}

TEST_F(ScheduleActions, TheCurrentScheduleIsStoredAndSavedOnlyWhenItExists) {
    // Setting an existing schedule also saves the config, with the reason "schedule current".
    EXPECT_EQ(run<pk_wa_scheduleSetCurrentSchedule>("currentSchedule=Planung_2.txt"),
              (Changes{"setCurrent Planung_2.txt", "save schedule current"}));
    EXPECT_EQ(fake.current, "Planung_2.txt");
    // An unknown name is tried, but the call fails, so nothing is saved and the current schedule
    // stays.
    EXPECT_EQ(run<pk_wa_scheduleSetCurrentSchedule>("currentSchedule=Planung_9.txt"),
              Changes{"setCurrent Planung_9.txt"});
    EXPECT_EQ(run<pk_wa_scheduleSetCurrentSchedule>("currentSchedule="), Changes{});
    // Empty names and names with a path are refused before the call is made.
    EXPECT_EQ(run<pk_wa_scheduleSetCurrentSchedule>("currentSchedule=..%2FPlanung_1.txt"), Changes{});
    EXPECT_EQ(fake.current, "Planung_2.txt");
}

TEST_F(ScheduleActions, AddAndRemoveTakeThePagesNumbers) {
    // Numbers from the page are converted from 1-based to 0-based; 0 or a missing number is
    // refused.
    EXPECT_EQ(run<pk_wa_scheduleAddNewEntry>("idSched=2"), Changes{"add 1"});
    EXPECT_EQ(run<pk_wa_scheduleAddNewEntry>("idSched=0"), Changes{});
    EXPECT_EQ(run<pk_wa_scheduleRemove>("idSched=2"), Changes{"remove 1"});
    EXPECT_EQ(run<pk_wa_scheduleRemove>(""), Changes{});
    EXPECT_EQ(run<pk_wa_scheduleRemove>("idSched=0"), Changes{});
    EXPECT_EQ(run<pk_wa_scheduleRemoveEntry>("idSched=1&idEntry=2"), Changes{"removeEntry 0 1"});
    EXPECT_EQ(run<pk_wa_scheduleRemoveEntry>("idSched=1"), Changes{});
}

TEST_F(ScheduleActions, EveryFormReturnsToTheSchedulePage) {
    const webstatus::tScheduleCalls calls = schedtest::calls();
    tstPkGeneralMethods* m = &schedtest::methods();
    // Built in a lambda because a std::initializer_list holds const elements, so unique_ptrs
    // cannot be moved out of it.
    const std::vector<std::pair<std::unique_ptr<tWebAction>, const char*>> actions = [&] {
        std::vector<std::pair<std::unique_ptr<tWebAction>, const char*>> a;
        a.emplace_back(std::make_unique<pk_wa_scheduleSetCurrentSchedule>(m, calls), "/sched/currentSchedule.act");
        a.emplace_back(std::make_unique<pk_wa_scheduleChange>(m, calls), "/sched/change.act");
        a.emplace_back(std::make_unique<pk_wa_scheduleChangeName>(m, calls), "/sched/changeName.act");
        a.emplace_back(std::make_unique<pk_wa_scheduleAddNewEntry>(m, calls), "/sched/addEntryNew.act");
        a.emplace_back(std::make_unique<pk_wa_scheduleRemove>(m, calls), "/sched/remove.act");
        a.emplace_back(std::make_unique<pk_wa_scheduleRemoveEntry>(m, calls), "/sched/entryRemove.act");
        return a;
    }();
    for (const auto& [action, path] : actions) {
        EXPECT_EQ(action->path(), path);
        // Every form sends the browser back to the schedule page.
        EXPECT_EQ(action->target(), "/schedule.html") << path;
        EXPECT_EQ(action->type(), tWebAction::GET_FORM) << path;
    }
}

// Counts renderTest calls.
int g_renderTests = 0;

TEST(DabTestAction, StartsTheRenderingTestWhateverTheQuery) {
    webstatus::tDabCalls calls;
    calls.renderTest = [] { ++g_renderTests; };
    pk_wa_configDabTest action(calls);
    EXPECT_EQ(action.path(), "/dab/test.act");
    EXPECT_EQ(action.target(), "/config.html");
    action.handleAction("anything=1");
    action.handleAction(nullptr);
    // Both queries start the test, including a null query.
    EXPECT_EQ(g_renderTests, 2);
    pk_wa_configDabTest(webstatus::tDabCalls()).handleAction("");  // without a controller: nothing
}

} // namespace
