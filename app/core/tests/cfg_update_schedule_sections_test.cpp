// The update and schedule sections of cfg.xml: bounds of the update
// temperatures, the schedule name's checks and the round trip.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cfg_fixture.h"
#include "core/pk_config.h"
#include "dfi_log_capture.h"
#include "testsupport/temp_dir.h"

namespace {

// When a schedule name is given, a file of that name holding an empty schedule element is created
// beside cfg.xml; otherwise no extra file is created.
struct LoadedWithSchedule : LoadedConfig {
    explicit LoadedWithSchedule(const std::string& body, const char* schedule = nullptr)
        : LoadedConfig(body, schedule ? Files{{schedule, "<schedule/>"}} : Files{}) {}
};

// The cases show the bounds: minTemp -30 becomes -25, temp 30 becomes 25, and temp -3 is kept. In
// the last case 250 is 250 - 256 = -6 as signed 8 bits, which lies inside the range. A time
// element with hour="3600" gives 3600 seconds, and the default is 46800.
TEST(UpdateSection, BoundsAndDefaults) {
    struct Case {
        const char* body;
        int minTemp, balance, temp;
        uint32_t time;
    };
    const Case cases[] = {
        {"", -20, 3, 5, 46800},
        {"<update minTemp=\"-30\" balanceTime=\"7\" temp=\"30\"><time hour=\"3600\"/></update>", -25, 7, 25, 3600},
        {"<update minTemp=\"-10\" temp=\"-3\"/>", -10, 3, -3, 46800},
        // Taken as signed 8 bits first: 200 is -56, which the floor lifts.
        {"<update minTemp=\"200\" temp=\"250\"/>", -25, 3, -6, 46800},
    };
    // Two passes as in the other section tests, so the bounded values must also read back the same
    // after a save.
    for (const Case& k : cases) {
        LoadedWithSchedule l(k.body);
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(l.cfg->getMinUpdateTemp(), k.minTemp) << k.body;
            EXPECT_EQ(l.cfg->getBalanceTime(), k.balance) << k.body;
            EXPECT_EQ(l.cfg->getUpdateTemp(), k.temp) << k.body;
            EXPECT_EQ(l.cfg->getUpdateTime_s(), k.time) << k.body;
            ASSERT_TRUE(l.cfg->saveConfig_());
            l.cfg = l.open();
        }
    }
}

// The name is kept only when the file exists and the name carries no directory part; a missing
// file, a parent reference or an absolute path all read as "". Dropping a name at read time does
// not mark the config as needing a save, and the result is the same after a save and reopen.
TEST(ScheduleSection, NameMustBeAnExistingPlainFile) {
    struct Case {
        const char* body;
        const char* file;
        const char* expected;
    };
    const Case cases[] = {
        {"<schedule current=\"plan.xml\"/>", "plan.xml", "plan.xml"},
        {"<schedule current=\"plan.xml\"/>", nullptr, ""},
        {"<schedule current=\"../cfg.xml\"/>", nullptr, ""},
        {"<schedule current=\"/etc/passwd\"/>", nullptr, ""},
        {"", nullptr, ""},
    };
    for (const Case& k : cases) {
        LoadedWithSchedule l(k.body, k.file);
        EXPECT_EQ(l.cfg->getCurrentSchedule(), k.expected) << k.body;
        EXPECT_FALSE(l.cfg->savingConfigRequired());
        ASSERT_TRUE(l.cfg->saveConfig_());
        EXPECT_EQ(l.open()->getCurrentSchedule(), k.expected) << k.body;
    }
}

TEST(ScheduleSection, SetterRefusesAPath) {
    // The capture starts before loading, so lines logged while reading are collected too.
    DfiLogCapture log;
    LoadedWithSchedule l("<schedule current=\"plan.xml\"/>", "plan.xml");
    // A name with a path is refused: the old name stays, a line is logged and no save is required.
    // An empty name is accepted and clears the schedule.
    l.cfg->setCurrentSchedule("../../etc/passwd");
    EXPECT_EQ(l.cfg->getCurrentSchedule(), "plan.xml");
    EXPECT_FALSE(l.cfg->savingConfigRequired());
    EXPECT_TRUE(log.contains("no plain file name"));
    l.cfg->setCurrentSchedule("");
    EXPECT_EQ(l.cfg->getCurrentSchedule(), "");
}

} // namespace
