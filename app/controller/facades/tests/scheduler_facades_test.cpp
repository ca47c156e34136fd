// The scheduler in the controller: its slots, facades and device events on
// a controller built on the simulated board, and the facades' neutral
// answers once it is gone.
#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "kt/tFile.h"

namespace {

using controllertest::ControllerFixture;

// SetUp writes both schedule files before start(), so the controller loads them as it starts.
class SchedulerFacades : public ControllerFixture {
protected:
    void SetUp() override {
        dir_.file("work/plan.txt", "\r\nanzeige.ld:0;mode:dayly,28800=morning.png\r\n");
        // A looping instant message (kind 2) on logical display 0 since 1000.
        dir_.file("work/centralSchedules.xml",
                  "<?xml version=\"1.0\"?>\n<schedules>\n"
                  "  <schedule id=\"1\" name=\"im\" start=\"1000\" stop=\"0\" flags=\"5\" logicalDisplay=\"0\">\n"
                  "    <entry id=\"1\" name=\"e\" duration=\"10\" imageId=\"7\" handled=\"false\"/>\n"
                  "  </schedule>\n</schedules>\n");
        start();
    }

    // Reads the file again on each call, so every check sees the latest write.
    std::string plan() const {
        tString text;
        text.loadFromFile((work_ + "/plan.txt").c_str());
        return text;
    }
};

TEST_F(SchedulerFacades, SchedulesAreReachedThroughTheTableAndTheFacades) {
    tstPkGeneralMethods* m = proxy_->methods();
    // The instant message is on logical display 0, so only frame 0 reports it.
    EXPECT_TRUE(m->instantMessageActiveForFrame(0));
    EXPECT_FALSE(m->instantMessageActiveForFrame(1));
    EXPECT_FALSE(pk_proxy::checksumSchedules_lockSchdCent(4).empty());
    // Image id 7 gives this name; "image_id70.png" fails, so the match is exact, not a prefix.
    EXPECT_TRUE(pk_proxy::fileIsUsedByASchedule("image_id7.png"));
    EXPECT_FALSE(pk_proxy::fileIsUsedByASchedule("image_id70.png"));
    // Passing null leaves the loaded schedule in place: frame 0 stays active.
    pk_proxy::setCentralSchedules_ts(nullptr);
    EXPECT_TRUE(m->instantMessageActiveForFrame(0));

    // A new entry is for the default logical display.
    ASSERT_TRUE(m->sched_addNewLocalSchedulEntry(0));
    EXPECT_NE(plan().find("anzeige.ld:0;mode:date,"), std::string::npos) << plan();
    // Index 5 is refused.
    EXPECT_FALSE(m->sched_addNewLocalSchedulEntry(5));
    ASSERT_TRUE(pk_proxy::sched_removeLocalScheduleEntry_ts(0, 1));
    EXPECT_EQ(plan().find("mode:date"), std::string::npos) << plan();

    EXPECT_EQ(pk_proxy::scheduler_state(), "idle");
    EXPECT_TRUE(waitForLog("schd: first run, set next render time (none)"));

    // Destroying the controller removes the scheduler; from then on each facade gives its neutral
    // value, such as false, empty, "" and INT64_MAX.
    proxy_.reset();
    EXPECT_TRUE(logged("prxy: deleted.scheduler"));
    EXPECT_FALSE(pk_proxy::instantMessageActiveForFrame(0));
    EXPECT_TRUE(pk_proxy::checksumSchedules_lockSchdCent(4).empty());
    EXPECT_EQ(pk_proxy::scheduler_state(), "");
    EXPECT_EQ(pk_proxy::getSchedulerState().nextScheduledImageUpdate, INT64_MAX);
}

// later.txt is written after start, so only the reload event can find it.
TEST_F(SchedulerFacades, ReloadingTheWorkDirectoryReadsNewScheduleFiles) {
    dir_.file("work/later.txt", "\r\n");
    ASSERT_TRUE(pk_proxy::addDeviceEvent(PK_EVENT_RELOAD_WORK_DIRECTORY, tStringList()));
    EXPECT_TRUE(waitForLog("schL: found schedule: later.txt"));
}

} // namespace
