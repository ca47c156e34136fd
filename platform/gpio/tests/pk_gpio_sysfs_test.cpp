// pk_gpio on the kernel's sysfs GPIO tree, here a copy of its layout in a
// temporary directory: what the library writes into the line files and how
// it reads them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pk_gpio.h"
#include "testsupport/log_capture.h"
#include "testsupport/temp_dir.h"

namespace {

// Points every pk_gpio at a fresh temporary tree for each test and restores the real root
// afterwards. Because setSysfsRoot clears the remembered outputs, each test starts with no line
// known as an output.
class SysfsGpio : public ::testing::Test {
protected:
    SysfsGpio() { pk_gpio::setSysfsRoot(tree.path()); }
    ~SysfsGpio() override { pk_gpio::setSysfsRoot("/sys/class/gpio"); }

    // An exported line as the kernel shows it.
    void exportLine(unsigned line, const char* value = "0\n", const char* direction = "in\n") {
        // Creates the gpioN directory with its value and direction files, as an export would.
        tree.dir("gpio" + std::to_string(line));
        tree.file("gpio" + std::to_string(line) + "/value", value);
        tree.file("gpio" + std::to_string(line) + "/direction", direction);
    }
    std::string read(const std::string& entry) {
        std::ifstream in(tree.name(entry));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    testsupport::TempDir tree{"ovra-gpio"};
};

TEST_F(SysfsGpio, FirstWriteMakesTheLineAnOutputAtItsLevel) {
    exportLine(44);
    pk_gpio gpio;
    EXPECT_TRUE(gpio.set(44, 1));
    // The first set writes only the direction, so the value file keeps the "0\n" it was created
    // with.
    EXPECT_EQ(read("gpio44/direction"), "high");
    EXPECT_EQ(read("gpio44/value"), "0\n");  // the direction write set the level
    EXPECT_TRUE(gpio.set(44, 0));
    // The second write goes to value and truncates it, leaving just "0".
    EXPECT_EQ(read("gpio44/value"), "0");
    EXPECT_EQ(read("gpio44/direction"), "high");  // written once
}

TEST_F(SysfsGpio, LevelsAreReadFromTheValueFile) {
    struct Case {
        const char* value;
        bool level;
        bool pressed;  // as key 0: low and readable
    };
    // "x" and "" cannot be read: get answers false and the key still counts as not pressed.
    const Case cases[] = {{"1\n", true, false}, {"0\n", false, true}, {"x", false, false}, {"", false, false}};
    pk_gpio gpio(false, 5);
    const unsigned key = gpio.lines().key0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        exportLine(key, c.value);
        EXPECT_EQ(gpio.get(key), c.level);
        EXPECT_EQ(gpio.key0Pressed(3), c.pressed);
    }
}

TEST_F(SysfsGpio, LineNotExportedIsAskedForAndFailsWhenItDoesNotAppear) {
    tree.file("export", "");
    pk_gpio gpio;
    // The export file exists but no gpio61 directory appears, so set fails after writing "61" to
    // export.
    EXPECT_FALSE(gpio.set(61, 1));
    EXPECT_EQ(read("export"), "61");
    EXPECT_FALSE(gpio.get(61));
}

TEST_F(SysfsGpio, InitPreparesEveryLineAndLogsTheMissingOnes) {
    pk_gpio gpio(false, 5);
    const pk_gpio::Lines& n = gpio.lines();
    for (unsigned line : {n.usbHub, n.miniPciExpress, n.mobileWakeup, n.heating12V, n.heating230V, n.audioAmplifier,
                          n.audioAmplifierUnmute, n.userLed[0], n.userLed[1], n.userLed[2], n.heartbeatLed}) {
        exportLine(line, "1\n", "out\n");
    }
    exportLine(n.key0, "1\n", "out\n");
    testsupport::LogCapture log;
    // User LED 3 has no directory and the tree has no export file, so it is the only line that
    // fails and the only one logged.
    EXPECT_FALSE(gpio.init());  // user LED 3 is missing
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("line " + std::to_string(n.userLed[3])));
    // Exported high as an output, the line is driven low through its direction file on the first
    // write.
    EXPECT_EQ(read("gpio" + std::to_string(n.heating230V) + "/direction"), "low");
    EXPECT_EQ(read("gpio" + std::to_string(n.key0) + "/direction"), "in");

    exportLine(n.userLed[3]);
    log.clear();
    // The other lines are now remembered as outputs, so this init writes their value files.
    EXPECT_TRUE(gpio.init());
    EXPECT_TRUE(log.lines().empty());
}

} // namespace
