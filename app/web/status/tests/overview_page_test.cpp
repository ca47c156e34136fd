/*
 * Checks the status overview page, rendered from a fake controller, for output that follows the
 * controller's state. The fixture copies the fake methods table and hands the page a pointer to
 * that copy, and content() joins the chunks the page emits into one string. Most tests change
 * fields of the global `fake` and render again, so each case sees the values set just before it.
 * The last test renders with an empty methods table to show that the page still produces its
 * defaults.
 */
#include <gtest/gtest.h>

#include "fake_controller.h"
#include "webstatus/pk_wp_index.h"

using namespace webstatustest;

namespace {

class OverviewPage : public ::testing::Test {
protected:
    tString content() {
        tStringList chunks;
        // The first argument is passed as nullptr in every test here, so no request context
        // reaches the page.
        page.getPageContent(nullptr, chunks);
        return tStringList(chunks).join("");
    }
    FakeScope scope;
    // Declared before `page` because members are initialized in declaration order, and the page
    // keeps a pointer to this copy.
    tstPkGeneralMethods methods = fakeMethods();
    pk_wp_index page{nullptr, &methods};
};

TEST_F(OverviewPage, HeatingLabelFollowsTheBoardRevision) {
    const struct {
        int32_t revision;
        const char* label;
    } cases[] = {{1, "(global / 1&amp;2 / 3&amp;4)"}, {2, "(global / 1&amp;2 / 3&amp;4)"},
                 {3, "(global / 12V / 230V)"},     {5, "(global / 12V / 230V)"}};
    for (const auto& c : cases) {
        fake.hw.baseRevision = c.revision;
        EXPECT_TRUE(has(content(), c.label)) << c.revision;
    }
}

TEST_F(OverviewPage, DisplayTemperatureCellsFollowTheActivePorts) {
    const struct {
        bool p1, p2, p3;
        bool t3, t45;
    } cases[] = {{false, false, false, false, false}, {true, false, false, true, false},
                 {false, true, true, false, true},    {true, true, false, true, false},
                 {false, false, true, false, false},  {true, true, true, true, true}};
    for (const auto& c : cases) {
        // Port 0 stays active, and cell T2 is expected in every case.
        fake.epdc.port[0].active = true;
        fake.epdc.port[1].active = c.p1;
        fake.epdc.port[2].active = c.p2;
        fake.epdc.port[3].active = c.p3;
        const tString html = content();
        EXPECT_TRUE(has(html, "id=\"idT2\""));
        // T3 follows port 1 alone, while T4 and T5 appear only when ports 2 and 3 are both active:
        // true, true gives them, but true, false or false, true does not.
        EXPECT_EQ(has(html, "id=\"idT3\""), c.t3) << c.p1 << c.p2 << c.p3;
        EXPECT_EQ(has(html, "id=\"idT4\""), c.t45) << c.p1 << c.p2 << c.p3;
        EXPECT_EQ(has(html, "id=\"idT5\""), c.t45) << c.p1 << c.p2 << c.p3;
    }
}

TEST_F(OverviewPage, OneFramebufferLinkPerLogicalDisplay) {
    // With the fake's default display count the table is empty.
    EXPECT_TRUE(has(content(), "<table border=\"1\" width=\"100%\"></table>"));
    // The count is given as text; "3" gives links for displays 0 to 2 and none for 3.
    fake.displayCount = "3";
    const tString html = content();
    for (int n = 0; n < 3; ++n) {
        const tString number = tString::fromInt(n);
        EXPECT_TRUE(has(html, "<a href=\"#\" onclick=\"window.open('/fbc_" + number +
                                  "', '', 'scrollbars=0, width=600, height=800');\">framebuffer content display " +
                                  number + "</a>"));
    }
    EXPECT_FALSE(has(html, "/fbc_3"));
}

TEST_F(OverviewPage, ConditionalRowsFollowTheirSwitches) {
    tString html = content();
    for (const char* id : {"idNextWakeup", "idStateVisHandMode", "idPcdiConnection", "idMobileState", "idDabState",
                           "idCalModeState"})
        EXPECT_FALSE(has(html, tString("id=\"") + id + "\"")) << id;
    for (const char* id : {"idImgUpdCntrl", "idStateScheduler", "idOpenVpn", "idSync", "idPowerFailModeState"})
        EXPECT_TRUE(has(html, tString("id=\"") + id + "\"")) << id;

    fake.basic.pcdiEna = true;
    // The PCDI row needs both switches: the system one alone or the user one alone is not enough.
    EXPECT_FALSE(has(content(), "idPcdiConnection"));
    fake.basic.pcdiEna = false;
    fake.pcdi.userEnabled = true;
    EXPECT_FALSE(has(content(), "idPcdiConnection"));

    // userEnabled is still true from the step above, so this enables both PCDI switches.
    fake.basic.pcdiEna = true;
    fake.basic.saveEnergyEna = true;
    fake.basic.vhcmEna = true;
    fake.basic.calamityModeEna = true;
    fake.mobile.mobileEna = true;
    fake.dab = true;
    html = content();
    for (const char* id : {"idNextWakeup", "idStateVisHandMode", "idPcdiConnection", "idMobileState", "idDabState",
                           "idCalModeState"})
        EXPECT_TRUE(has(html, tString("id=\"") + id + "\"")) << id;
}

TEST_F(OverviewPage, CountersArePrefilledAndOutsideTextsEscaped) {
    fake.state.operatingMinutes = 4711;
    fake.state.imageUpdates = 42;
    fake.state.keystrokes[8] = 3;
    fake.state.keystrokes[11] = 9;
    fake.serial = 12345;
    fake.basic.cus = "<b>x</b>";
    fake.server.server = "host\"<i>";
    fake.server.port = 8080;
    fake.operatingMode = "<script>mode</script>";
    fake.schedule = "a&b";
    const tString html = content();
    EXPECT_TRUE(has(html, "<td colspan=\"2\" id=\"idOperatingTime\">4711</td>"));
    EXPECT_TRUE(has(html, "<td colspan=\"2\" id=\"idImageUpdateCount\">42</td>"));
    // keystrokes[8] fills the VHCM activation cell, while keystrokes[11] fills the cell for key
    // 11.
    EXPECT_TRUE(has(html, "<td colspan=\"2\" id=\"idVhcmActivationCnt\">3</td>"));
    EXPECT_TRUE(has(html, "(usage 11)</b></td><td colspan=\"2\" id=\"idKey11KeystrokeCnt\">9</td>"));
    EXPECT_TRUE(has(html, "12345&nbsp;(&lt;b&gt;x&lt;/b&gt;)&nbsp;<span id=\"idCusSrvConn\"></span>"));
    // Angle brackets in the server name are escaped, but the double quote is left as it is.
    EXPECT_TRUE(has(html, "host\"&lt;i&gt; | 8080"));
    EXPECT_TRUE(has(html, "&lt;script&gt;mode&lt;/script&gt;"));
    EXPECT_TRUE(has(html, "a&amp;b"));
    // No literal script tag may appear anywhere, so the operating mode is escaped wherever it is
    // used.
    EXPECT_FALSE(has(html, "<script>"));
    EXPECT_TRUE(has(html, "onclick=\"comm_action('resetStatistics', {stat:'all'}, null);\""));
}

TEST_F(OverviewPage, WithoutTheEveryRightThereIsNoConsole) {
    // No web front: nobody holds any right.
    EXPECT_FALSE(has(content(), "idConsole"));
}

TEST_F(OverviewPage, FailingFacadesShowDefaults) {
    tstPkGeneralMethods none;
    // A methods table with no functions set, so every lookup on it fails.
    pk_wp_index bare(nullptr, &none);
    tStringList chunks;
    bare.getPageContent(nullptr, chunks);
    const tString html = chunks.join("");
    // Failed lookups leave a serial of 0 and fall back to the voltage heating label.
    EXPECT_TRUE(has(html, "0&nbsp;(lu)&nbsp;"));
    EXPECT_TRUE(has(html, "(global / 12V / 230V)"));
    // The page still emits exactly five chunks.
    EXPECT_EQ(chunks.size(), 5u);
}

} // namespace
