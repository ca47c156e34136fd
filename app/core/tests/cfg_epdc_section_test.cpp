// The e-paper operation section of cfg.xml: file defaults, the sixteen
// timings by index, the legacy waveform attribute and the written form.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cfg_fixture.h"
#include "core/pk_config.h"
#include "dfi_log_capture.h"
#include "epdc_common.h"
#include "kt/tXML.h"
#include "testsupport/temp_dir.h"

namespace {

using Loaded = LoadedConfig;

// The EXPECT reports a failing getter but still returns a default-constructed config, so the test
// goes on.
tEpdcOpCfg op(const pk_config& c) {
    tEpdcOpCfg o;
    EXPECT_TRUE(c.getEpdcOpCfg(&o));
    return o;
}

TEST(EpdcSection, WithoutTheElementEveryTimingIsTheLibraryDefault) {
    testsupport::TempDir dir;
    pk_config initial(dir.name("cfg.xml"));
    // Before read() both auto-load flags are true; reading a file without an epdc element turns
    // them false, as checked below.
    EXPECT_TRUE(op(initial).autoLoadWaveform);
    EXPECT_TRUE(op(initial).autoLoadVcom);

    Loaded l("");
    const tEpdcOpCfg o = op(*l.cfg);
    // Each of the TIMING_COUNT timings must equal the library default at its own index.
    for (int i = 0; i < tEpdcOpCfg::TIMING_COUNT; ++i) EXPECT_EQ(o.timing[i], epdc_getDefaultTiming(i)) << i;
    EXPECT_EQ(o.spiFreqHz, 3000000u);
    EXPECT_EQ(o.whiteImageInterval, 10);
    EXPECT_FALSE(o.autoLoadWaveform);
    EXPECT_FALSE(o.autoLoadVcom);
    EXPECT_EQ(o.waitIcon, "");
}

TEST(EpdcSection, TimingsByIndex) {
    DfiLogCapture log;
    // The first element of an index counts; unknown indexes and unreadable
    // values leave the default.
    Loaded l("<epdc><timing idx=\"3\" value=\"-7\"/><timing idx=\"3\" value=\"9\"/><timing idx=\"16\" value=\"1\"/>"
             "<timing idx=\"-1\" value=\"1\"/><timing idx=\"5\" value=\"x\"/><timing value=\"4\"/>"
             "<timing idx=\"15\" value=\"4294967297\"/><timing idx=\" 0 \" value=\"123456\"/></epdc>");
    // Only the unreadable value at a known index is logged; indexes that are out of range or
    // missing are not checked for a log line here.
    EXPECT_TRUE(log.contains("epdc timing 5 \"x\" is no number"));
    for (int pass = 0; pass < 2; ++pass) {
        const tEpdcOpCfg o = op(*l.cfg);
        for (int i = 0; i < tEpdcOpCfg::TIMING_COUNT; ++i) {
            // Traced from the body: idx 3 keeps its first value -7, and the later 9 is ignored.
            // idx 16 and -1 fall outside. idx 15 with 4294967297 (2^32 + 1) keeps its low 32 bits,
            // 1. idx " 0 " with spaces still reads as 0 and gives 123456.
            const int expected = i == 0 ? 123456 : i == 3 ? -7 : i == 15 ? 1 : epdc_getDefaultTiming(i);
            EXPECT_EQ(o.timing[i], expected) << i;
        }
        ASSERT_TRUE(l.cfg->saveConfig_());
        l.cfg = l.open();
    }
}

TEST(EpdcSection, SettingsRoundTripInTheirWrittenForm) {
    Loaded l("<epdc spiFreqHz=\"12000000\" whiteImageInterval=\"300\" autoLoadWaveform=\"true\" autoLoadVcom=\"1\" "
             "waitIconEnaOnKeyStroke=\"true\" omitImageComparissonOnKeyStroke=\"true\" waitIcon=\"wait.png\" "
             "waitIconPort=\"2\" horAlign=\"-4\" verAlign=\"6\"/>");
    for (int pass = 0; pass < 2; ++pass) {
        const tEpdcOpCfg o = op(*l.cfg);
        EXPECT_EQ(o.spiFreqHz, 12000000u);
        // 300 is stored as its low byte, 44, and the written form below shows the same 44.
        EXPECT_EQ(o.whiteImageInterval, 300 & 0xff);
        EXPECT_TRUE(o.autoLoadWaveform);
        EXPECT_TRUE(o.autoLoadVcom);
        EXPECT_TRUE(o.waitIconEnaOnKeyStroke);
        EXPECT_TRUE(o.omitImageComparissonOnKeyStroke);
        EXPECT_EQ(o.waitIcon, "wait.png");
        EXPECT_EQ(o.waitIconPort, 2);
        EXPECT_EQ(o.horAlign, -4);
        EXPECT_EQ(o.verAlign, 6);
        ASSERT_TRUE(l.cfg->saveConfig_());
        l.cfg = l.open();
    }
    tXML xml;
    ASSERT_TRUE(xml.openFile(l.dir.name("cfg.xml").c_str()));
    // After the save, every timing is written as its own element. The XPath index is 1-based, so
    // element i + 1 carries idx i.
    ASSERT_EQ(xml.GetXCnt("/ovra/epdc/timing"), tEpdcOpCfg::TIMING_COUNT);
    for (int i = 0; i < tEpdcOpCfg::TIMING_COUNT; ++i)
        EXPECT_EQ(xml.GetXAttr("idx", "/ovra/epdc/timing[%d]", i + 1), std::to_string(i));
    tString text;
    ASSERT_TRUE(text.loadFromFile(l.dir.name("cfg.xml").c_str()));
    // The written attribute order differs from the input: omitImageComparissonOnKeyStroke moves to
    // the end.
    EXPECT_TRUE(text.contains("<epdc spiFreqHz=\"12000000\" whiteImageInterval=\"44\" autoLoadWaveform=\"true\" "
                              "autoLoadVcom=\"true\" waitIconEnaOnKeyStroke=\"true\" waitIcon=\"wait.png\" "
                              "waitIconPort=\"2\" horAlign=\"-4\" verAlign=\"6\" "
                              "omitImageComparissonOnKeyStroke=\"true\">"))
        << text;
}

TEST(EpdcSection, LegacyWaveformGoesToEveryPortOnceAndIsNotWritten) {
    struct Case {
        const char* waveform;
        const char* expected;  // below the work directory; empty: nothing stored
    };
    // A path from elsewhere ends up at the file of the same name under epson. A missing name and a
    // traversal both end up at other.wbf.
    const Case cases[] = {
        {"/media/usb/panel.wbf", "/epson/panel.wbf"},
        {"missing.wbf", "/epson/other.wbf"},
        {"../../etc/passwd", "/epson/other.wbf"},
    };
    for (const Case& k : cases) {
        testsupport::TempDir dir;
        dir.dir("epson");
        dir.file("epson/panel.wbf", "w");
        dir.file("epson/other.wbf", "w");
        dir.file("cfg.xml", std::string("<?xml version=\"1.0\"?><ovra><epdc waveform=\"") + k.waveform +
                                "\"/></ovra>");
        pk_config c(dir.name("cfg.xml"));
        // Points the analog input root into the temporary directory, as LoadedConfig::open does.
        c.setAnalogInputRoot(dir.dir("sys"));
        ASSERT_TRUE(c.read(dir.path(), nullptr));
        for (uint8_t port = 0; port < 4; ++port)
            EXPECT_EQ(c.bid_getEpdcWaveformName(port), dir.path() + k.expected) << k.waveform;
        ASSERT_TRUE(c.saveConfig_());
        tString text;
        ASSERT_TRUE(text.loadFromFile(dir.name("cfg.xml").c_str()));
        // The legacy attribute is dropped on save, so it is read only on the first load.
        EXPECT_FALSE(text.contains("waveform=")) << text;
    }
}

} // namespace
