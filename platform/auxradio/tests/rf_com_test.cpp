/*
 * Runs the rf_com library against a SimulatedModule on a pseudo-terminal. Each test opens the
 * library on the module's line in SetUp and closes it in TearDown, which also requires that the
 * module saw no protocol violations. The tests drive the library's calls and check both the return
 * codes and the state the module recorded.
 */
#include "auxradio/rf_com.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "auxradio/simulated_module.h"
#include "testsupport/temp_dir.h"

using auxradio::Command;
using auxradio::SimulatedModule;

namespace {

// Atomic because the callback runs on a library thread, not the test's.
std::atomic<int> interfacesUp{0};
void onInterface(uint64_t*, const char*, uint32_t, uint32_t) { ++interfacesUp; }

struct RfCom : ::testing::Test {
    SimulatedModule module;
    void SetUp() override { ASSERT_EQ(rf_com_init(module.line().c_str(), true, &onInterface, 4388), 1); }
    void TearDown() override {
        rf_com_exit();
        EXPECT_TRUE(module.violations().empty());
    }
};

} // namespace

TEST_F(RfCom, ParametersTravelLittleEndianAndFailuresComeBackAsCodes) {
    const uint8_t mask[2] = {0x0F, 0x00};
    EXPECT_EQ(rf_com_set_param(1, mask, 2), 1);
    ASSERT_EQ(module.writes().size(), 1u);
    EXPECT_EQ(module.writes()[0].second, (auxradio::Bytes{0x0F, 0x00}));

    uint8_t humidity = 0;
    EXPECT_EQ(rf_com_get_param(13, &humidity, 1), 1);
    EXPECT_EQ(humidity, 45);

    // Each queued code comes back unchanged as the call's result, except kSilent, which leaves the
    // request unanswered and yields the -3 timeout.
    struct Case {
        int code;
        int expected;
    } cases[] = {{0, 0}, {-1, -1}, {-2, -2}, {SimulatedModule::kSilent, -3}, {-9, -9}, {-10, -10}};
    for (const Case& c : cases) {
        module.failNext(Command::GetParam, c.code, 1, 13);
        EXPECT_EQ(rf_com_get_param(13, &humidity, 1), c.expected) << c.code;
    }
    uint8_t state[16];
    // Parameter 20 holds 16 bytes in the module's store, so one dropped byte makes the call return
    // 15.
    module.failNext(Command::GetParam, SimulatedModule::kWrongSize, 1, 20);
    EXPECT_EQ(rf_com_get_param(20, state, 16), 15);
    // The answer of the timed-out request arrives never; the next exchange is in step.
    EXPECT_EQ(rf_com_get_param(13, &humidity, 1), 1);
}

TEST_F(RfCom, ApplicationVersionsAndI2c) {
    // Starts in the bootloader, so the first start answers 1 and the second, with the application
    // now running, answers 2.
    module.setApplication(false, "luRadio v1.20.0", "btl v1.4.0");
    EXPECT_EQ(rf_com_app_is_running(), 0);
    ASSERT_NE(rf_com_get_btl_version(), nullptr);
    EXPECT_STREQ(rf_com_get_btl_version(), "btl v1.4.0");
    EXPECT_EQ(rf_com_start_application(), 1);
    EXPECT_EQ(rf_com_start_application(), 2);
    EXPECT_STREQ(rf_com_get_app_version(), "luRadio v1.20.0");
    module.setI2cDevices({0x40});
    EXPECT_EQ(rf_com_check_I2C_device(0x40), 1);
    EXPECT_EQ(rf_com_check_I2C_device(0x41), 0);
}

TEST_F(RfCom, FirmwareArrivesWholeAndInterfacesReportFromTheLibrarysThread) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/fw.hex";
    // 1000 bytes go out in four data frames of 256, 256, 256 and 232 bytes.
    std::string image(1000, 'x');
    std::ofstream(path) << image;
    module.setFlashedVersion("luRadio v2.0.0");
    EXPECT_EQ(rf_com_write_fw(path.c_str()), 1);
    EXPECT_EQ(module.flashCount(), 1u);
    EXPECT_EQ(module.flashedImage().size(), image.size());
    // A missing file fails before any request is sent and returns 0.
    EXPECT_EQ(rf_com_write_fw((dir.path() + "/missing").c_str()), 0);

    module.setRadio(0x1122, {0x3344});
    EXPECT_EQ(rf_com_get_if_state(0x3344), 5);
    EXPECT_EQ(rf_com_new_if(0x3344, 0xC0A80A01, 0xC0A80A02), 1);
    EXPECT_EQ(rf_com_get_if_state(0x3344), 4);
    rf_com_exit();  // joins the callback threads
    EXPECT_EQ(interfacesUp.load(), 1);
}

TEST_F(RfCom, ErrorRateCountsFramesWithBadCheckSums) {
    EXPECT_EQ(rf_com_hdlcErrorRate(), 0.0);
    module.sendNoise();
    uint8_t humidity = 0;
    EXPECT_EQ(rf_com_get_param(13, &humidity, 1), 1);
    // The noise counts as one bad frame beside the one good answer, giving 1 of 2.
    EXPECT_DOUBLE_EQ(rf_com_hdlcErrorRate(), 0.5);
}
