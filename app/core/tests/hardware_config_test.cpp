// The hardware description against a fake USB device tree and a
// description file in a temporary directory.
#include <gtest/gtest.h>

#include <thread>

#include "core/hw_description.h"
#include "core/tDeviceHardwareConfig.h"
#include "dfi_log_capture.h"
#include "testsupport/temp_dir.h"

namespace {

using testsupport::TempDir;

// The entries test the id parsing: a 0x prefix, an uppercase pid, an iface of "x", a vid of 0, a
// vid above 16 bits, a missing iface, a serial name with a parent reference and an empty name.
const char* const description = R"(<?xml version="1.0"?>
<pkHw>
  <sys id="1" name="bbb"/>
  <sys id="2" name=""/>
  <audio>
    <device name="hw:0" volMultiplier_percent="85"/>
    <device name="hw:1"/>
    <device name=""/>
  </audio>
  <usb>
    <device usage="modem" vid="0x12d1" pid="15C1" iface="2" refSys="1" hwRev="1,3,9,x"/>
    <device usage="aux" vid="0403" pid="6001" iface="0"/>
    <device usage="gps" vid="1546" pid="01a7" iface="x"/>
    <device usage="zero" vid="0" pid="1" iface="0"/>
    <device usage="low" vid="10000" pid="1" iface="0"/>
    <device usage="radio" vid="abcd" pid="1234" iface="0"/>
    <device usage="noiface" vid="abcd" pid="1234"/>
  </usb>
  <serial>
    <device usage="gps" name="ttyO4"/>
    <device usage="radio" name="ttyO1" refSys="1" hwRev="2"/>
    <device usage="evil" name="../mem"/>
    <device usage="empty" name=""/>
  </serial>
</pkHw>
)";

class HardwareTest : public testing::Test {
protected:
    // The fake tree gives each device idVendor, idProduct and the count files, with interfaces in
    // "<device>:1.N" subdirectories. The tty node sits either directly in the interface or under
    // tty/. Devices 1-2 and 1-3 share vid and pid, 1-4 has vid 0, and usb/1-2:1.0 is an entry
    // without ids.
    HardwareTest() {
        usb = dir.dir("usb");
        device("1-1", "12d1", "15c1", 5);
        dir.dir("usb/1-1/1-1:1.0");
        dir.dir("usb/1-1/1-1:1.3/ttyUSB0");
        dir.dir("usb/1-1/1-1:1.4/ttyUSB1");
        dir.file("usb/1-1/manufacturer", "Huawei\n");
        dir.file("usb/1-1/serial", "0123\n");
        device("1-2", "0403", "6001", 1);
        dir.dir("usb/1-2/1-2:1.0/tty/ttyUSB2");
        dir.dir("usb/1-2:1.0");  // an interface entry: no ids
        device("1-3", "0403", "6001", 1);
        dir.dir("usb/1-3/1-3:1.0/tty/ttyUSB3");
        device("1-4", "0000", "6001", 1);
        device("usb1", "1d6b", "0002", 1);
        file = dir.file("pkHw.xml", description);
    }

    void device(const std::string& name, const char* vid, const char* pid, int interfaces) {
        dir.dir("usb/" + name);
        dir.file("usb/" + name + "/idVendor", std::string(vid) + "\n");
        dir.file("usb/" + name + "/idProduct", std::string(pid) + "\n");
        // The interface count is written with a leading space and a newline, so the reader must
        // skip the whitespace around the number.
        dir.file("usb/" + name + "/bNumInterfaces", " " + std::to_string(interfaces) + "\n");
        dir.file("usb/" + name + "/bNumConfigurations", "1\n");
    }

    TempDir dir;
    DfiLogCapture log;
    std::string usb;
    std::string file;
};

TEST_F(HardwareTest, DeviceNodesByUsage) {
    tDeviceHardwareConfig hw(file, usb);
    struct Case {
        const char* usage;
        const char* system;
        const char* node;
    } cases[] = {
        {"modem", "", "ttyUSB0"},  // the first serial interface of this modem counts as 2
        {"modem", "bbb", "ttyUSB0"},
        {"modem", "other", ""},
        {"aux", "", "ttyUSB2"},    // the first of two equal devices
        {"gps", "", "ttyO4"},      // its USB entry has no interface number
        {"radio", "", "ttyO1"},    // USB device not plugged in
        {"radio", "other", ""},
        {"evil", "", ""},
        {"empty", "", ""},
        {"zero", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(hw.getDeviceName(c.usage, 5, c.system), c.node) << c.usage << "/" << c.system;
    // Lookups pass 5 here and -1 later as the second argument. The logged lines show the -1 offset
    // set for the listed modem's ids and the serial entries with their system name and revisions.
    EXPECT_TRUE(log.contains("pkHw: set enum offset to -1 for 0x12d1|0x15c1"));
    EXPECT_TRUE(log.contains("pkHw: serial: radio (name: ttyO1, sys: bbb, revs: 2)"));
    EXPECT_TRUE(log.contains("pkHw: serial: gps (name: ttyO4, sys: , revs: )"));
}

TEST_F(HardwareTest, PresentDevicesOncePerVidAndPid) {
    tDeviceHardwareConfig hw(file, usb);
    tUsbDevice d;
    // Present devices come in the order 1-1, 1-2, usb1, so index 3 fails. 1-3 repeats the vid and
    // pid of 1-2, 1-4 has vid 0, and usb/1-2:1.0 has no ids. A scanned device's usage() is its
    // directory name.
    ASSERT_TRUE(hw.get(0, d));
    EXPECT_EQ(d.usage(), "1-1");
    EXPECT_EQ(d.manufacturer(), "Huawei");
    EXPECT_EQ(d.serial(), "0123");
    tUsbDeviceIface iface;
    // Interface 1 of 1-1 is the one in directory 1-1:1.4, with ttyUSB1, and it reports index 3;
    // there is no interface 2.
    ASSERT_TRUE(d.get(1, iface));
    EXPECT_EQ(iface.ifaceIndex(), 3);
    EXPECT_EQ(iface.devicePath(), "ttyUSB1");
    EXPECT_FALSE(d.get(2, iface));
    ASSERT_TRUE(hw.get(1, d));
    EXPECT_EQ(d.usage(), "1-2");
    EXPECT_EQ(d.getDevPath(0), "ttyUSB2");
    ASSERT_TRUE(hw.get(2, d));
    EXPECT_EQ(d.vid(), 0x1d6b);
    EXPECT_FALSE(hw.get(3, d));

    // A device added after construction is not seen until refresh(). Until then, radio falls back
    // to its serial entry.
    device("2-1", "abcd", "1234", 1);
    dir.dir("usb/2-1/2-1:1.0/ttyACM0");
    EXPECT_EQ(hw.getDeviceName("radio", -1, ""), "ttyO1");
    hw.refresh();
    EXPECT_EQ(hw.getDeviceName("radio", -1, ""), "ttyACM0") << "plugged in since the last scan";
}

TEST_F(HardwareTest, ListedDevicesKeepTheirRules) {
    tDeviceHardwareConfig hw(file, usb);
    tUsbDevice d;
    // Only modem, aux and radio are known. gps has a non-numeric iface, zero and low have a vid
    // that is 0 in its low 16 bits, and noiface has no iface. The modem's serial() gives the iface
    // text "2", and of hwRev "1,3,9,x" only 1 and 3 are kept.
    ASSERT_TRUE(hw.getKnownDevice(0, d));
    EXPECT_EQ(d.usage(), "modem");
    EXPECT_EQ(d.vid(), 0x12d1);
    EXPECT_EQ(d.serial(), "2");
    EXPECT_EQ(d.revisions(), (std::vector<uint8_t>{1, 3}));
    EXPECT_EQ(d.systemName, "") << "a copy leaves the system name behind";
    ASSERT_TRUE(hw.getKnownDevice(1, d));
    EXPECT_EQ(d.usage(), "aux");
    ASSERT_TRUE(hw.getKnownDevice(2, d));
    EXPECT_EQ(d.usage(), "radio") << "vid 0x10000 is 0 in its low 16 bits";
    EXPECT_FALSE(hw.getKnownDevice(3, d));
}

TEST_F(HardwareTest, LookupsWhileAnotherThreadRescans) {
    tDeviceHardwareConfig hw(file, usb);
    // refresh() runs on another thread while lookups run here, and each lookup must still return
    // the full, expected result.
    std::thread rescans([&hw] {
        for (int i = 0; i < 20; ++i) hw.refresh();
    });
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(hw.getDeviceName("modem", 5, ""), "ttyUSB0");
        tUsbDevice d;
        ASSERT_TRUE(hw.get(1, d));
        ASSERT_EQ(d.getDevPath(0), "ttyUSB2");
    }
    rescans.join();
}

TEST_F(HardwareTest, VolumeFactors) {
    tDeviceHardwareConfig hw(file, usb);
    // A listed device with a factor gets that factor, a listed device without one gets 70, and an
    // unlisted or empty name gets 100.
    EXPECT_EQ(hw.getVolumeMultiplierForAudioDevice("hw:0"), 85);
    EXPECT_EQ(hw.getVolumeMultiplierForAudioDevice("hw:1"), 70);
    EXPECT_EQ(hw.getVolumeMultiplierForAudioDevice("hw:2"), 100);
    EXPECT_EQ(hw.getVolumeMultiplierForAudioDevice(""), 100);
}

TEST_F(HardwareTest, AMissingOrBrokenFileListsNothing) {
    // Each path is tried in turn: an empty path, a missing file and a cut-off XML file. Each
    // leaves the known list empty and the volume factors at 100, while the USB scan still works.
    for (const std::string& path : {std::string(), dir.name("missing.xml"), dir.file("bad.xml", "<pkHw><usb>")}) {
        tDeviceHardwareConfig hw(path, usb);
        tUsbDevice d;
        EXPECT_FALSE(hw.getKnownDevice(0, d)) << path;
        EXPECT_EQ(hw.getDeviceName("gps", 5, ""), "") << path;
        EXPECT_EQ(hw.getVolumeMultiplierForAudioDevice("hw:0"), 100) << path;
        EXPECT_TRUE(hw.get(0, d)) << "the scan does not depend on the file";
    }
}

TEST(HardwareNode, RevisionMatching) {
    tUsbDevice d;
    EXPECT_TRUE(d.matchesRevision(3)) << "no revisions listed";
    // Of the text, 9, x and -1 are dropped and 1, 3 and 5 kept. A revision of -1 still matches,
    // while -2 and the dropped 9 do not.
    d.setRevisions("1, 3,9,x,-1,5");
    EXPECT_EQ(d.revisionsText(), "1|3|5");
    struct Case {
        signed char r;
        bool match;
    } cases[] = {{-1, true}, {1, true}, {3, true}, {5, true}, {2, false}, {9, false}, {-2, false}};
    for (const Case& c : cases) EXPECT_EQ(d.matchesRevision(c.r), c.match) << int(c.r);
}

TEST(UsbId, HexTextWithOrWithoutPrefix) {
    struct Case {
        const char* text;
        uint32_t id;
    } cases[] = {{"12d1", 0x12d1}, {"0x15C1\n", 0x15c1}, {"", 0}, {"0x", 0}, {"12g1", 0}, {"123456789", 0}};
    for (const Case& c : cases) EXPECT_EQ(parseUsbId(c.text), c.id) << c.text;
}

} // namespace
