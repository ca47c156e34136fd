// The controller's side of the line display: settings, rows by source and
// the departure task, on a real controller that builds no display driver.
#include <fstream>
#include <sstream>

#include "controller_fixture.h"

namespace {

using controllertest::ControllerFixture;

class LineDisplay : public ControllerFixture {
protected:
    void configure(int source, bool footnotes) {
        // The config sets the lcd source and the footnote option; kNoServerLink comes from the
        // fixture.
        dir_.file("work/cfg.xml", std::string("<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n") +
                                      kNoServerLink + "  <log sysLog=\"1\"/>\n  <lcd source=\"" + std::to_string(source) +
                                      "\"/>\n  <options showFootnoteDescription=\"" + (footnotes ? "1" : "0") +
                                      "\"/>\n</ovra>\n");
    }
};

TEST_F(LineDisplay, RowsAreLoggedBySourceAndNeverWrittenWithoutADriver) {
    struct Case {
        int configured;
        bool footnotes;
        int source;
        const char* logLine;
    };
    const Case cases[] = {
        {1, true, 1, "prxy: write line to lcd ('4', 'Hbf - via Markt', '5')"},
        {1, false, 1, "prxy: write line to lcd ('4', 'Hbf', '5')"},
        {2, true, 1, "prxy: source does not match"},
    };
    // Each case starts its own controller, then deletes it and removes the log files, so logged()
    // in the next case can't match earlier lines.
    for (const Case& c : cases) {
        configure(c.configured, c.footnotes);
        start();
        pk_proxy::set_globalBool(CFG_BOOL_SHOW_FOOTNOTE_DESCRIPTION, c.footnotes);
        pk_proxy::lcd_setDefaultDisplayText("unused");
        // The call returns false because no display driver is built; with footnotes on, the log
        // joins the destination and the via text with " - ".
        EXPECT_FALSE(pk_proxy::lcd_writeRow("4", "Hbf", "via Markt", "5", c.source));
        EXPECT_TRUE(logged(c.logLine)) << c.logLine;
        EXPECT_TRUE(logged("prxy: no lcd object available"));
        proxy_.reset();
        for (const tString& name : tFileInfo::getFileList(work_.c_str(), true, ".log")) std::remove(name.c_str());
    }
}

TEST_F(LineDisplay, DepartureTaskWritesTheFirstDeparture) {
    configure(2, false);
    start();
    // A file that doesn't exist is logged as "no meta file".
    EXPECT_FALSE(pk_proxy::refreshLcd("missing.xml"));
    EXPECT_TRUE(logged("prxy: no meta file"));

    dir_.file("work/empty.xml", "<?xml version=\"1.0\"?><dpi ver=\"1.1\"><departures/></dpi>");
    // work/empty.xml is the file read here despite the other directory in the path; with no
    // departures, an empty row is still written.
    EXPECT_FALSE(pk_proxy::refreshLcd("/elsewhere/empty.xml"));
    EXPECT_TRUE(logged("prxy: no data to write to LCD"));
    EXPECT_TRUE(logged("prxy: write line to lcd ('', '', '')"));

    dir_.file("work/dep.xml", "<?xml version=\"1.0\"?><dpi ver=\"1.1\"><departures>"
                              "<departure lineShort=\"A\" destination=\"Weinhuebel\" timeMinutes=\"4\" cat=\"bus\"/>"
                              "</departures></dpi>");
    // The first departure's lineShort, destination and timeMinutes make up the row.
    EXPECT_FALSE(pk_proxy::refreshLcd("dep.xml"));
    EXPECT_TRUE(logged("prxy: write line to lcd ('A', 'Weinhuebel', '4')"));
}

TEST_F(LineDisplay, TheBusAddressIsSaved) {
    start();
    // Both setters must save the config, since their values 50 and 17 are then searched for as
    // quoted attributes in cfg.xml.
    pk_proxy::lcd_setScrollSpeed_ms(50);
    pk_proxy::lcd_setKelosAddress(17);
    std::ifstream in(work_ + "/cfg.xml");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(std::string::npos, text.str().find("\"17\"")) << text.str();
    EXPECT_NE(std::string::npos, text.str().find("\"50\"")) << text.str();
}

} // namespace
