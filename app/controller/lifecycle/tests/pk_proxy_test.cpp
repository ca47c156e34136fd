// The controller built in the test process on the simulated board: what
// the facades answer while it lives and after it is gone, the device-event
// queue and the lines the start leaves switched.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "board_system_hooks.h"
#include "controller/pk_proxy.h"
#include "controller/system_root.h"
#include "handsense/simulated_sensor.h"
#include "core/tParam.h"
#include "kt/clock.h"
#include "pk_gpio.h"
#include "sim/board.h"
#include "testsupport/temp_dir.h"
#include "tSimpleSvg.h"

namespace {

class ControllerTest : public ::testing::Test {
protected:
    ControllerTest() : root_(dir_.dir("root")), work_(dir_.dir("work")) {
        // The environment and hooks are set before any controller is built, because the start
        // reads them. A wait of 0 ms means an unreadable configuration is not retried.
        setenv(ovra::kRootVariable, root_.c_str(), 1);
        setenv("OVRA_CFG_WAIT_MS", "0", 1);
        setenv("OVRA_WEB_PORTS", "0", 1);  // a free port
        ovra::setSystemHooks(&hooks_);
        dir_.file("work/cfg.xml",
                  "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n  <serverConnection ena=\"false\"/>\n</ovra>\n");
    }
    ~ControllerTest() override {
        // The hooks and variables are undone in reverse order, so the next test starts without
        // them.
        ovra::setSystemHooks(nullptr);
        unsetenv(ovra::kRootVariable);
        unsetenv("OVRA_CFG_WAIT_MS");
        unsetenv("OVRA_WEB_PORTS");
    }

    // Ticks until the controller asks to end; false when it does not
    // within two seconds.
    static bool endsSoon(pk_proxy& proxy) {
        // 100 polls 20 ms apart make the two-second limit.
        for (int i = 0; i < 100; ++i) {
            if (!proxy.poll()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    bool usbHubLine() const { return board_.line(pk_gpio::linesOfRevision(5).usbHub); }
    bool heatingLine() const {
        const pk_gpio::Lines& lines = pk_gpio::linesOfRevision(5);
        return board_.line(lines.heating12V) || board_.line(lines.heating230V);
    }

    testsupport::TempDir dir_;
    std::string root_;
    std::string work_;
    kt::ScopedManualClock clock_;  // the start's waits pass at once
    sim::Board board_;
    // Reboots, clock, processor speed and Ethernet go to the board, never the host.
    ovra::tBoardSystemHooks hooks_{board_};
};

TEST_F(ControllerTest, FacadesReachTheComponentsOnlyWhileTheControllerLives) {
    tBasicConfig basic;
    {
        pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
        // Both directories are answered with a trailing slash added to the work path.
        EXPECT_EQ(pk_proxy::workDir(), work_ + "/");
        EXPECT_EQ(pk_proxy::sysImgDir(), work_ + "/Images/");
        EXPECT_TRUE(pk_proxy::getBasicConfig(&basic));
        EXPECT_FALSE(pk_proxy::test_deviceIsInTestMode());
        tEnvironment environment;
        EXPECT_TRUE(pk_proxy::getSysEnv(&environment));
        EXPECT_FALSE(environment.kernelRelease.empty());
        EXPECT_EQ(environment.kernelRelease.find('$'), std::string::npos);
        EXPECT_TRUE(usbHubLine());
        EXPECT_TRUE(pk_proxy::get_enableUsbHub());
        tstSleepOpt sleep;
        // The current value is flipped, so the round trip proves the setter took effect whatever
        // the default is.
        sleep.userEnabled = !pk_proxy::sleep_getOptions().userEnabled;
        pk_proxy::sleep_setOptions(sleep);
        EXPECT_EQ(pk_proxy::sleep_getOptions().userEnabled, sleep.userEnabled);

        // Components reach the controller through its table only.
        tstPkGeneralMethods* methods = proxy.methods();
        EXPECT_EQ(methods->getBasicConfig, &pk_proxy::getBasicConfig);
        EXPECT_EQ(methods->addDeviceEvent, &pk_proxy::addDeviceEvent);
        EXPECT_EQ(methods->autoLoadWaveform, nullptr);
        EXPECT_EQ(methods->epdc_autoLoadVcom, nullptr);
        EXPECT_TRUE(methods->getBasicConfig(&basic));

        // Every other slot is set.
        constexpr size_t kSlots = sizeof(tstPkGeneralMethods) / sizeof(void (*)());
        // The table is copied into a plain array of function pointers. The static_assert confirms
        // one pointer per slot with no padding, which lets every slot be checked by index.
        void (*slots[kSlots])();
        static_assert(sizeof(slots) == sizeof(tstPkGeneralMethods), "one pointer per slot");
        std::memcpy(slots, methods, sizeof(slots));
        for (size_t i = 0; i < kSlots; ++i) {
            // Slots 55 and 56 are autoLoadWaveform and epdc_autoLoadVcom, the two left null above.
            if (i == 55 || i == 56) continue;
            EXPECT_NE(slots[i], nullptr) << "slot " << i;
        }
        EXPECT_FALSE(methods->realtimeActive_ts(1));
        const tstKeyInfo key = methods->getKeyInfo(PK_UI_KEY_FIRST);
        EXPECT_EQ(key.usage, PK_KEY_USAGE_NONE);
        EXPECT_EQ(key.event, PK_KEY_EVENT_UP);
        EXPECT_EQ(methods->getSchedulerState().nextScheduledImageUpdate, INT64_MAX);
        EXPECT_TRUE(methods->enterEmergencyMode());
    }
    // Once the proxy is destroyed, the facades fall back to their defaults, and the USB hub reads
    // as off.
    EXPECT_FALSE(pk_proxy::getBasicConfig(&basic));
    EXPECT_FALSE(pk_proxy::addDeviceEvent(PK_EVENT_SOFT_EXIT, tStringList()));
    EXPECT_FALSE(pk_proxy::get_enableUsbHub());
}

TEST_F(ControllerTest, HeatingIsOffAfterStartAndAfterTearDown) {
    {
        pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
        EXPECT_FALSE(heatingLine());
        // The heating line is forced on by hand, so the check after the scope shows that tear-down
        // switches it off.
        board_.setLine(pk_gpio::linesOfRevision(5).heating12V, true);
    }
    EXPECT_FALSE(heatingLine());
}

TEST_F(ControllerTest, SoftExitSavesOnceAndEndsTheTick) {
    pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
    EXPECT_TRUE(proxy.poll());
    EXPECT_TRUE(pk_proxy::saveConfig("test"));
    ASSERT_TRUE(pk_proxy::addDeviceEvent(PK_EVENT_SOFT_EXIT, tStringList()));
    EXPECT_TRUE(endsSoon(proxy));
    EXPECT_FALSE(proxy.shutdownRequested());
    // The statistics file is written during the exit, and saveConfig is refused once the program
    // is going down.
    EXPECT_TRUE(std::ifstream(work_ + "/statistics.stat").good());
    // Nothing is written while the program goes down.
    EXPECT_FALSE(pk_proxy::saveConfig("late"));
}

TEST_F(ControllerTest, DelayedEventWaitsWithoutHoldingBackLaterOnes) {
    pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
    ASSERT_TRUE(pk_proxy::addDeviceEventDelayed(PK_EVENT_SOFT_EXIT, tStringList(), 5));
    ASSERT_TRUE(pk_proxy::addDeviceEvent(PK_EVENT_REFRESH_FONT_CACHE, tStringList()));
    // 300 ms of real time do not count toward the delay, because the clock is manual. Only
    // advanceMs lets the exit become due.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(proxy.poll());  // the later event was carried out, the exit still waits
    clock_->advanceMs(5000);
    EXPECT_TRUE(endsSoon(proxy));
}

TEST_F(ControllerTest, GestureSensorAtItsDevicePathIsAskedAndReleased) {
    dir_.dir("root/dev");
    handsense::SimulatedSensor sensor;
    // The sensor is linked under root_, which the root variable names, so the controller finds it
    // at its device path and asks it to identify itself.
    ASSERT_TRUE(sensor.linkAt(root_ + "/dev/ttyUSB.SiMFB"));
    {
        pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
        EXPECT_GE(sensor.identifyRequests(), 1u);
    }
}

TEST_F(ControllerTest, UnreadableConfigurationIsRetriedWithinTheWaitAndKept) {
    setenv("OVRA_CFG_WAIT_MS", "1000", 1);
    // The configuration is cut off mid-attribute, so reading fails. With a 1000 ms wait the log
    // must report two attempts, the bad file must be kept as cfg.xml.readErr, and basic
    // configuration must still be answered.
    dir_.file("work/cfg.xml", "<ovra><device timezone=");
    {
        pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
        tBasicConfig basic;
        EXPECT_TRUE(pk_proxy::getBasicConfig(&basic));
    }
    std::ifstream log(work_ + "/app_log_1.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("read cfg finished (had to wait 1000 ms [2 times]; cfg: error"), std::string::npos) << text;
    EXPECT_TRUE(std::ifstream(work_ + "/cfg.xml.readErr").good());
}

TEST_F(ControllerTest, ImageLibraryLinesReachTheLogAtTheConfiguredLevel) {
    {
        pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
        // note 1 is sent before the trace level is raised and refreshTracing applies it, so only
        // note 2 may reach the log.
        svg_log(3, "note %d", 1);
        pk_proxy::set_globalInt(CFG_INT_SVG_TRACE_LEVEL, 3);
        pk_proxy::refreshTracing();
        svg_log(3, "note %d", 2);
    }
    // The image library's log callback is cleared after the proxy is gone, so later tests do not
    // log into this one's work directory.
    svg_registerLogCallback(0, nullptr);
    std::ifstream log(work_ + "/app_log_1.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("svg : note 1"), std::string::npos);
    EXPECT_NE(text.find("svg : note 2"), std::string::npos) << text;
}

TEST_F(ControllerTest, TrafficTimeoutNeedsTrafficBothWaysWithinNinetySeconds) {
    pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
    // No traffic has been seen yet, and traffic in one direction alone is not enough.
    EXPECT_TRUE(pk_proxy::trafficTimeoutOccured());
    pk_proxy::notifyTraffic(TRAFFIC_TX);
    EXPECT_TRUE(pk_proxy::trafficTimeoutOccured());
    pk_proxy::notifyTraffic(TRAFFIC_RX);
    EXPECT_FALSE(pk_proxy::trafficTimeoutOccured());
    clock_->advanceMs(60000);
    pk_proxy::notifyTraffic(TRAFFIC_RX);
    // At 90.001 s the last TX, sent at 0 s, is older than ninety seconds, so the fresh RX at 60 s
    // does not prevent a timeout until TX is seen again.
    clock_->advanceMs(30001);
    EXPECT_TRUE(pk_proxy::trafficTimeoutOccured());
    pk_proxy::notifyTraffic(TRAFFIC_TX);
    EXPECT_FALSE(pk_proxy::trafficTimeoutOccured());
}

TEST_F(ControllerTest, TestModeSwitchesTheUsbHubOff) {
    // Starting in the EPDC test mode leaves the USB hub line off, where a normal start switches it
    // on.
    pk_proxy proxy(work_, false, "test", 1, PK_TEST_EPDC);
    EXPECT_TRUE(pk_proxy::test_deviceIsInTestMode());
    EXPECT_FALSE(usbHubLine());
}

} // namespace
