// The sleep section and the time-slot actions.
#include <gtest/gtest.h>

#include "config_test_device.h"
#include "dfi_log_capture.h"
#include "webconfig/pk_wa_configSleep.h"

namespace {

using cfgtest::device;
using cfgtest::has;

// Energy saving is switched on because the sleep section is empty without it. The two slots are
// morning, 07:03 to 09:59 with the DAB flag, and evening, 17:00 to 23:17 with the mobile flag.
class ConfigSleep : public cfgtest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        device.basic.saveEnergyEna = true;
        device.slots = {tTimeSlot("morning", 7 * 3600 + 3 * 60, 9 * 3600 + 59 * 60, true, false),
                        tTimeSlot("evening", 17 * 3600, 23 * 3600 + 17 * 60, false, true)};
    }
    // Declared before the actions that take it, so it is constructed first in member order.
    webconfig::tConfigPageCalls calls = cfgtest::fakeCalls();
    pk_wa_configSleep sleep{&cfgtest::fakeMethods()};
    pk_wa_configTimeSlot_Add add{&cfgtest::fakeMethods(), calls};
    pk_wa_configTimeSlot_Remove remove{&cfgtest::fakeMethods(), calls};
    pk_wa_configTimeSlot_Change change{&cfgtest::fakeMethods(), calls};
    // Tests search it for the wCnf log lines the actions write.
    DfiLogCapture log;
};

TEST_F(ConfigSleep, AddAppendsAnEmptySlot) {
    // An empty query still appends one slot, named "new timeSlot", with zero times and no flags.
    add.handleAction("");
    ASSERT_EQ(device.slots.size(), 3u);
    EXPECT_TRUE(device.slots[2] == tTimeSlot("new timeSlot", 0, 0, false, false));
    EXPECT_TRUE(log.contains("wCnf: add new time slot"));
    EXPECT_EQ(device.saves, tStringList({"timeslot add"}));
}

TEST_F(ConfigSleep, RemoveNeedsThePositionAndTheName) {
    // None of these three posts removes or saves anything. Index 0 holds morning, not evening;
    // index 5 does not exist; the third post has no idx at all. The footer gets one retry message,
    // and index 5 is logged.
    remove.handleAction("idx=0&slotName=evening");
    remove.handleAction("idx=5&slotName=morning");
    remove.handleAction("slotName=morning");
    EXPECT_EQ(device.slots.size(), 2u);
    EXPECT_TRUE(device.saves.empty());
    EXPECT_EQ(device.footer, tStringList({"the time slot was changed meanwhile; please try again"}));
    EXPECT_TRUE(log.contains("wCnf: invalid timeslot index 5"));

    // Position and name now match, so morning goes and evening moves to index 0.
    remove.handleAction("idx=0&slotName=morning");
    ASSERT_EQ(device.slots.size(), 1u);
    EXPECT_EQ(device.slots[0].name(), "evening");
    EXPECT_TRUE(log.contains("wCnf: remove time slot (0)"));
    EXPECT_EQ(device.saves, tStringList({"timeslot remove"}));
}

TEST_F(ConfigSleep, UnchangedRowKeepsItsMinutes) {
    // The row as the page shows it: 07:00 to 09:59, DAB on.
    device.basic.dabEna = true;
    // The page shows minutes that match the stored ones except the start, shown as 07:00 for
    // 07:03. Sending the row back unchanged keeps start 7*3600+3*60 = 25380 and stop 9*3600+59*60
    // = 35940, the values the log line shows.
    change.handleAction(
        "idx=0&slotName=morning&name=morning&cfgHourSTA=7&cfgMinuteSTA=0&cfgHourSTO=9&cfgMinuteSTO=59&dab=on");
    EXPECT_EQ(device.slots[0].start(), 7u * 3600 + 3 * 60);
    EXPECT_EQ(device.slots[0].stop(), 9u * 3600 + 59 * 60);
    EXPECT_TRUE(log.contains("wCnf: change time slot (morning, 0, start: 25380, stop: 35940, dab+: 1, mobile: 0)"));
    // The start moves to 06:30 = 23400 seconds and the name to early. The stop fields equal the
    // stored 09:59, so stop stays 35940.
    change.handleAction(
        "idx=0&slotName=morning&name=early&cfgHourSTA=6&cfgMinuteSTA=30&cfgHourSTO=9&cfgMinuteSTO=59&mobile=on");
    EXPECT_EQ(device.slots[0].name(), "early");
    EXPECT_EQ(device.slots[0].start(), 6u * 3600 + 30 * 60);
    EXPECT_EQ(device.slots[0].stop(), 9u * 3600 + 59 * 60);
    EXPECT_EQ(device.slots[0].activity(), tTimeSlot::ACT_MOBILE);  // DAB shown and unchecked
    EXPECT_EQ(device.saves, tStringList({"timeslot cfg", "timeslot cfg"}));
}

TEST_F(ConfigSleep, ChangeOfAMovedSlotOrWithoutNameChangesNothing) {
    // Refused in turn: idx 1 holds evening, not morning; idx -1 comes with an empty slotName; and
    // the new name is a single space. Nothing is saved.
    change.handleAction("idx=1&slotName=morning&name=x&cfgHourSTA=1&cfgMinuteSTA=0");
    change.handleAction("idx=-1&slotName=&name=x");
    change.handleAction("idx=0&slotName=morning&name=%20&cfgHourSTA=1&cfgMinuteSTA=0");
    EXPECT_EQ(device.slots[0].name(), "morning");
    EXPECT_EQ(device.slots[1].name(), "evening");
    EXPECT_EQ(device.slots[1].start(), 17u * 3600);
    EXPECT_TRUE(device.saves.empty());
}

TEST_F(ConfigSleep, DabBitStaysWhileThePageOffersNoDabBox) {
    device.basic.dabEna = false;
    // The absent dab field does not clear the DAB flag while the page has no DAB box.
    change.handleAction("idx=0&slotName=morning&name=morning");
    EXPECT_EQ(device.slots[0].activity(), tTimeSlot::ACT_DAB);
    EXPECT_FALSE(has(frame().sleepOptions(viewer()), "name=\"dab\""));
    device.basic.dabEna = true;
    EXPECT_TRUE(has(frame().sleepOptions(viewer()), "name=\"dab\""));
}

TEST_F(ConfigSleep, DisabledDropDownsKeepTheSleepImages) {
    device.frames = {"left", "right"};
    device.fallback.sleepFbEna = true;
    device.fallback.sleepImages = {"a.png", "b.png"};
    // Only user sleep is ticked. The absent fallback box turns fallback off, and the absent dua
    // fields keep both images.
    sleep.handleAction("cfgSleepUserEna=on");
    EXPECT_FALSE(device.fallback.sleepFbEna);
    EXPECT_TRUE(device.sleep.userEnabled);
    EXPECT_EQ(device.fallback.sleepImages, tStringList({"a.png", "b.png"}));
    // userEnabled goes off because its box is absent. The images are replaced, with the empty dua1
    // stored as "". Each post saves once.
    sleep.handleAction("cfgSleepFbEna=on&dua0=c.png&dua1=");
    EXPECT_TRUE(device.fallback.sleepFbEna);
    EXPECT_FALSE(device.sleep.userEnabled);
    EXPECT_EQ(device.fallback.sleepImages, tStringList({"c.png", ""}));
    EXPECT_EQ(device.saves, tStringList({"web: sleep cfg", "web: sleep cfg"}));
}

TEST_F(ConfigSleep, SectionOnlyWithEnergySaving) {
    EXPECT_TRUE(has(frame().sleepOptions(viewer()), "<img src=\"/svg_timingConfig\"/>"));
    device.basic.saveEnergyEna = false;
    // Without energy saving the section is exactly the empty string.
    EXPECT_EQ(frame().sleepOptions(viewer()), "");
}

TEST_F(ConfigSleep, RowsCarryPositionAndName) {
    // The quotes must come back as &quot; inside the hidden slotName field that pairs with idx.
    device.slots[1].setName("late \"one\"");
    const tString section = frame().sleepOptions(viewer());
    EXPECT_TRUE(has(section, "name=\"idx\" type=\"hidden\" value=\"1\"/><input name=\"slotName\" type=\"hidden\" "
                             "value=\"late &quot;one&quot;\"/>"));
    EXPECT_TRUE(has(section, "<form action=\"/config/addTimSlot.act\""));
}

} // namespace
