/*
 * Tests the system page, its live-data answer and its text helpers against a fake controller.
 * systemMethods and fakeCalls forward to the global systemDevice, which SetUp resets, so a test
 * sets fields and then renders. Thread and USB lookups are index walks that stop at the first
 * false answer. The fixture also holds a recording process runner, so the df and mount commands
 * the volume section runs get canned output and are recorded as argument vectors. sizeStr and
 * linkRateText are checked as plain functions.
 */
#include <gtest/gtest.h>

#include "core/hardware_devices.h"
#include "core/pk_lang.h"
#include "core/tParam.h"
#include "json/tJson.h"
#include "kt/tProcess.h"
#include "kt/tProcessState.h"
#include "pk_wjx_system.h"
#include "pk_wp_system.h"

namespace {

// What the fake controller answers; each test starts from the defaults.
struct tSystemDevice {
    uint32_t rights = 0;
    // With the default 5 the page shows the gyro part; 4 does not.
    int32_t baseRevision = 5;
    tSystemState state;
    std::vector<tThreadStat> threads;
    std::vector<tUsbDevice> usb;
    // When false, the EPD state call fails for every port.
    bool epdcAnswers = true;
};
tSystemDevice systemDevice;

tstPkGeneralMethods systemMethods() {
    tstPkGeneralMethods m;
    // The same bit rule as elsewhere: every bit of the asked right must be set, so 0xfffffe lacks
    // any right that uses the lowest bit.
    m.user_hasRight = [](int, teUserRight r) { return (systemDevice.rights & r) == r; };
    m.getSystemState = [](tSystemState* s) { *s = systemDevice.state; };
    m.getHwCfg = [](tHwConfig* hw) {
        hw->baseRevision = systemDevice.baseRevision;
        return true;
    };
    // A fixed 12000000 bytes, shown as "12 MB" on the page and as "12" in the live data.
    m.getApplicationRam = [] { return 12000000u; };
    // Returns false past the last element, which ends the caller's walk, so an empty vector gives
    // no rows.
    m.proc_getThreadState = [](uint32_t i, tThreadStat* out) {
        if (i >= systemDevice.threads.size()) return false;
        *out = systemDevice.threads[i];
        return true;
    };
    m.usb_getDevice = [](uint32_t i, tUsbDevice* out) {
        if (i >= systemDevice.usb.size()) return false;
        *out = systemDevice.usb[i];
        return true;
    };
    return m;
}

webstatus::tStatusCalls fakeCalls() {
    webstatus::tStatusCalls c;
    // *busy is always cleared. Only port 1, and only while epdcAnswers is set, gets its state
    // filled; other ports return false and their row shows no info.
    c.epdcState = [](uint8_t port, tstEpdcState* s, bool* busy) {
        *busy = false;
        if (!systemDevice.epdcAnswers || port != 1) return false;
        s->displayUpdateController = 2;
        s->powerSaveState = 3;
        s->displayEngine = 2;
        s->pllStable = 1;
        return true;
    };
    // Hands back the word but reports it as not valid, so the page prints the word followed by
    // "(invalid)".
    c.fusesValid = [](uint32_t* word) {
        *word = 0x1234ABCDu;
        return false;
    };
    return c;
}

bool hasPart(const tString& text, const tString& part) { return text.find(part) != tString::npos; }

// Resumes one past each hit, so overlapping matches are counted too.
size_t count(const tString& text, const tString& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != tString::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class SystemPage : public ::testing::Test {
protected:
    void SetUp() override { systemDevice = tSystemDevice(); }
    pk_lang lang{PK_LANG_ENGLISH};
    kt::ScopedRecordingRunner runner;
    tstPkGeneralMethods methods = systemMethods();
    pk_wp_system page{nullptr, &methods, fakeCalls()};
    pk_wjx_system ajax{nullptr, &methods};
};

// Units step up only above 1000: 1000 stays "1000 B" while 1001 becomes "1 kB". Division
// truncates, so 4294967295 shows as 4294 MB.
TEST(SystemPageTexts, SizeInDecimalUnitsTruncated) {
    struct Case {
        uint32_t bytes;
        const char* text;
    };
    for (const Case& c : {Case{0, "0 B"}, Case{1000, "1000 B"}, Case{1001, "1 kB"}, Case{1000000, "1000 kB"},
                          Case{1000001, "1 MB"}, Case{4294967295u, "4294 MB"}})
        EXPECT_EQ(pk_wp_system::sizeStr(c.bytes), c.text) << c.bytes;
}

// The second argument counts time-outs and the third errors. 3 ok and 1 time-out out of 4 give 75
// and 25, while all zeros give "zero" instead of percentages.
TEST(SystemPageTexts, LinkRateInPercentOrZero) {
    EXPECT_EQ(pk_wp_system::linkRateText(3, 1, 0), "o.k.: 75 | err: 0 | to: 25");
    EXPECT_EQ(pk_wp_system::linkRateText(0, 0, 0), "zero");
    EXPECT_EQ(pk_wp_system::linkRateText(1, 0, 1), "o.k.: 50 | err: 50 | to: 0");
}

TEST_F(SystemPage, StatusTableFromTheControllersState) {
    systemDevice.state.linkCounters[0] = 3;  // successful exchanges, low half
    systemDevice.state.linkCounters[2] = 1;  // time-outs
    systemDevice.state.cpuLoad = 42;
    systemDevice.state.proximitySensorType = 4;
    // -1 is printed as is, followed by a percent sign.
    systemDevice.state.linkErrorRate = -1;
    const tString content = page.getPageContent(nullptr);
    EXPECT_EQ(content.find("<h1>system</h1>\r\n<br/>\r\n<ta"), 0u);
    EXPECT_TRUE(hasPart(content, "<tr><td>AVR com rate</td><td>o.k.: 75 | err: 0 | to: 25</td></tr>"));
    EXPECT_TRUE(hasPart(content, "<tr><td>cpu load</td><td>42 %</td></tr>"));
    EXPECT_TRUE(hasPart(content, "<tr><td>cpu frequency</td><td>-1 Hz</td></tr>"));  // no cpufreq-info here
    EXPECT_TRUE(hasPart(content, "<tr><td>proximity sensor</td><td>invalid</td></tr>"));
    EXPECT_TRUE(hasPart(content, "<tr><td>fuse configuration</td><td>0x1234ABCD (invalid)</td></tr>"));
    EXPECT_TRUE(hasPart(content, "<tr><td>hdlc error rate</td><td>-1%</td></tr>"));
    EXPECT_TRUE(hasPart(content, "<tr><td>application ram</td><td>12 MB ("));
    EXPECT_TRUE(hasPart(content, "<tr><th colspan=\"2\">auxillary controller</th></tr>"));

    // A default state has zero link counters, which gives "zero".
    systemDevice.state = tSystemState();
    EXPECT_TRUE(hasPart(page.getPageContent(nullptr), "<tr><td>AVR com rate</td><td>zero</td></tr>"));
}

TEST_F(SystemPage, GyroPartFromBaseRevisionFive) {
    systemDevice.baseRevision = 4;
    tString content = page.getPageContent(nullptr);
    EXPECT_TRUE(hasPart(content, "id=\"idPowerChart\""));
    EXPECT_FALSE(hasPart(content, "Gyro:"));
    systemDevice.baseRevision = 5;
    content = page.getPageContent(nullptr);
    EXPECT_TRUE(hasPart(content, "</br></br>Gyro:</br><canvas id=\"idGyroChart\""));
    for (const char* id : {"idAx", "idAy", "idAz", "idGx", "idGy", "idGz"})
        EXPECT_TRUE(hasPart(content, tString("<span id=\"") + id + "\"></span>")) << id;
}

TEST_F(SystemPage, ControllerAndThreadTablesOnlyWithEveryRight) {
    // Every bit but the lowest: the EPD and thread tables need a right this lacks, while the
    // charts script and the volumes still show.
    systemDevice.rights = 0xfffffe;
    tString content = page.getPageContent(nullptr);
    EXPECT_FALSE(hasPart(content, "EPD Controller State"));
    EXPECT_FALSE(hasPart(content, "<table id=\"idTblPkProc\""));
    EXPECT_TRUE(hasPart(content, "src=\"/web/js/smoothie.js\""));
    EXPECT_TRUE(hasPart(content, "System Volumes"));

    systemDevice.rights = 0xffffff;
    content = page.getPageContent(nullptr);
    EXPECT_TRUE(hasPart(content, "<h2>EPD Controller State</h2>"));
    EXPECT_TRUE(hasPart(content, "<h2>application processes</h2><table id=\"idTblPkProc\""));
    // A header cell over every cell of the rows.
    const tString table = content.strAfter("EPD Controller State").strBefor("</table>");
    const tString header = table.strAfter("<tr>").strBefor("</tr>");
    EXPECT_EQ(count(header, "<th>"), 18u);
    EXPECT_TRUE(hasPart(header, "<th>I2C</th><th>SPI</th><th>host<br/>iface</th>"));
    // Port 0 gets no answer from the fake, so its row reads "no info", "no" and "unknown".
    EXPECT_TRUE(hasPart(table, "<tr><td>0</td><td>no info</td><td>no</td>" + tString("<td>unknown</td>") +
                               "<td>unknown</td>"));
    const tString port1 = table.strAfter("<tr><td>1</td>").strBefor("</tr>");
    // strAfter drops the port-number cell, so the row has one <td> fewer than the header's 18
    // cells.
    EXPECT_EQ(count(port1, "<td>") + 1, 18u);
    EXPECT_EQ(port1.find("<td>o.k.</td><td>yes</td><td>busy</td><td>unknown"), 0u);
    EXPECT_TRUE(hasPart(port1, "<td>standby</td>"));
    EXPECT_TRUE(hasPart(port1, "<td>busy</td><td>stable</td>"));  // display engine, then the PLL
}

TEST_F(SystemPage, VolumesFromDfAndMountRunWithArgumentVectors) {
    // The mount point in the second line carries markup that must come out escaped. The page names
    // the first volume root and the second work. Only the first has a mount line, so the second's
    // system-type cell is empty.
    runner->answer("df", {0, "Filesystem 1K-blocks Used Available Use% Mounted on\n"
                             "/dev/mmcblk0p2      1000    250       750  25% /\n"
                             "/dev/mmcblk1p1      2000    500      1500  25% /mnt/<b>\n"});
    runner->answer("mount", {0, "/dev/mmcblk0p2 on / type ext4 (rw,relatime)\n"});
    const tString section = pk_wp_system::systemSpace();
    EXPECT_TRUE(hasPart(section, "<h2>System Volumes</h2>"));
    EXPECT_TRUE(hasPart(section, "<tr><th>volume</th><th>used</th><th>available</th><th>mount point</th>"
                             "<th>system type</th></tr>"));
    EXPECT_TRUE(hasPart(section, "<tr><td>root</td><td>250.0 kB (25%)</td><td>1.0 MB</td><td>/</td>"
                             "<td> ext4 (rw,relatime)</td></tr>"));
    EXPECT_TRUE(hasPart(section, "<tr><td>work</td><td>500.0 kB (25%)</td><td>2.0 MB</td><td>/mnt/&lt;b&gt;</td>"
                             "<td></td></tr>"));
    // Both commands run as bare argument vectors, df first and then mount.
    const auto calls = runner->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::vector<std::string>{"df"});
    EXPECT_EQ(calls[1], std::vector<std::string>{"mount"});
}

TEST_F(SystemPage, FailedDfLeavesTheHeaderAndANoneRow) {
    // A negative exit code discards the output, even though it holds a volume line, leaving the
    // header and one "none" row.
    runner->answer("df", {-2, "/dev/mmcblk0p2 1000 250 750 25% /\n"});
    const tString section = pk_wp_system::systemSpace();
    EXPECT_FALSE(hasPart(section, "<td>root</td>"));
    EXPECT_TRUE(hasPart(section, "<th>system type</th></tr><tr><td colspan=\"5\">none</td></tr></table>"));
}

TEST_F(SystemPage, UsbDevicesEscapedWithTheirInterfacesInOneCell) {
    // Vendor and product ids print as four hex digits. The interfaces go into one cell as "number
    // - name" joined by <br/>.
    tUsbDevice d(0x0403, 0x601c, "<i>FTDI</i>", "FT4222", "A&B", "1-1.2");
    d.addInterface(0, "ttyUSB0");
    d.addInterface(1, "ttyUSB1");
    d.addInterface(2, "card1");
    systemDevice.usb.push_back(d);
    const tString section = page.getUsbDevices();
    EXPECT_TRUE(hasPart(section, "<tr><td>0403</td><td>601c</td><td>1-1.2</td><td>&lt;i&gt;FTDI&lt;/i&gt;</td>"
                             "<td>FT4222</td><td>A&amp;B</td><td>0 - ttyUSB0<br/>1 - ttyUSB1<br/>2 - card1</td></tr>"));
    EXPECT_TRUE(hasPart(section, "<h3>supported usb devices</h3>"));
    // No device the hardware description knows: the table says so.
    EXPECT_TRUE(hasPart(section, "<th>interface</th></tr><tr><td colspan=\"4\">none</td></tr></table>"));
    EXPECT_TRUE(hasPart(section, "<tr><td>png</td><td>supported</td><td>supported</td></tr>"));
    EXPECT_TRUE(hasPart(section, "<tr><td>jpg</td><td>supported</td><td>NOT supported</td></tr>"));
    EXPECT_TRUE(hasPart(section, "<tr><td>bmp</td><td>supported</td><td>supported</td></tr>"));
    EXPECT_TRUE(hasPart(section, "<tr><td>svg</td><td>supported</td><td>NOT supported</td></tr>"));
}

// The expected power 6500 follows from 12000 mV times 500 mA plus 5000 mV times 100 mA in
// milliwatts: 6000 plus 500.
TEST_F(SystemPage, LiveDataMembersInOrder) {
    systemDevice.state.cpuLoad = 7;
    systemDevice.state.voltage1_mV = 12000;
    systemDevice.state.current1_mA = 500;
    systemDevice.state.voltage2_mV = 5000;
    systemDevice.state.current2_mA = 100;
    systemDevice.state.motion[0] = 0.5f;
    systemDevice.state.motion[5] = -2.0f;
    tThreadStat t;
    t.threadId = 17;
    // The name carries a quote and closing tags. The parsed JSON must give it back unchanged, so
    // the answer must carry it as a valid JSON string.
    t.name = "web\"</script><img src=x onerror=alert(1)>";
    t.state = 'S';
    t.load = 0.5f;
    t.avgLoad = 0.125f;
    t.loopCount = 9;
    t.maxLoopTimeMs = 40;
    t.memoryBytes = 1024;
    t.memoryReported = true;
    // The second thread is default-constructed, so memoryReported keeps its default.
    systemDevice.threads = {t, tThreadStat()};

    // Without the right the threads array stays empty. The answer is a list of JSON members
    // without enclosing braces, which is why the test wraps it before parsing.
    const tString withoutRight = ajax.answer(false);
    EXPECT_EQ(withoutRight.find("\"threads\":[],\"cpu\":"), 0u);
    tJson parsed;
    ASSERT_TRUE(parsed.parse("{" + withoutRight + "}")) << withoutRight;
    EXPECT_EQ(parsed.getString("cpu"), "7");
    EXPECT_EQ(parsed.getString("power"), "6500");
    EXPECT_EQ(parsed.getString("appRam"), "12");
    EXPECT_TRUE(hasPart(withoutRight,
                    ",\"appRam\":\"12\",\"gyro\":{\"ax\":0.5,\"ay\":0,\"az\":0,\"gx\":0,\"gy\":0,\"gz\":-2}"));
    // freeRam must follow cpu directly: 10 is the length of "cpu":"7", including the comma.
    EXPECT_EQ(withoutRight.find("\"freeRam\""), withoutRight.find("\"cpu\":\"7\",") + 10);

    const tString withRight = ajax.answer(true);
    ASSERT_TRUE(parsed.parse("{" + withRight + "}")) << withRight;
    ASSERT_EQ(parsed.arraySize("threads"), 2);
    tJson first;
    ASSERT_TRUE(parsed.arrayItem("threads", 0, first));
    EXPECT_EQ(first.getString("name"), t.name);
    EXPECT_EQ(first.getInt("pid"), 17);
    // state is the character 'S' given as its number, 83.
    EXPECT_EQ(first.getInt("state"), 83);
    // load 0.5 and avgLoad 0.125 are fractions that appear as percentages with two decimals.
    EXPECT_EQ(first.getString("load"), "50.00");
    EXPECT_EQ(first.getString("avgLoad"), "12.50");
    EXPECT_EQ(first.getString("loopCnt"), "9");
    EXPECT_EQ(first.getString("minLoopTime"), "0");
    EXPECT_EQ(first.getString("maxLoopTime"), "40");
    EXPECT_EQ(first.getString("memCons"), "1024");
    // A thread that never told its memory has no figure, not 0 bytes.
    tJson second;
    ASSERT_TRUE(parsed.arrayItem("threads", 1, second));
    EXPECT_EQ(second.getString("memCons"), "-");
    // The RAM chart's scale: this machine's whole RAM, above its free RAM.
    EXPECT_GT(parsed.getString("totalRam").toIntDef(0), 0);
    EXPECT_GE(parsed.getString("totalRam").toIntDef(0), parsed.getString("freeRam").toIntDef(0));
}

TEST_F(SystemPage, NoThreadsGiveAnEmptyArray) {
    // Even with the right and no thread, the answer opens with an empty array.
    EXPECT_EQ(ajax.answer(true).substr(0, 13), "\"threads\":[],");
}

} // namespace
