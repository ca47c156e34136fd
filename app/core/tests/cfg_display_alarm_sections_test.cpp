// The line display and calamity mode sections of cfg.xml: defaults, the
// empty-text rules and the round trip through a save.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cfg_fixture.h"
#include "core/pk_config.h"
#include "testsupport/temp_dir.h"

namespace {

using Loaded = LoadedConfig;

// Built without read(), so these values come from the constructor alone.
TEST(LineDisplaySection, InitialValuesWithoutAFile) {
    testsupport::TempDir dir;
    pk_config c(dir.name("cfg.xml"));
    EXPECT_EQ(c.lcd_getKelosAddress(), 8);
    EXPECT_EQ(c.lcd_getScrollSpeed_ms(), 30);
    EXPECT_EQ(c.lcd_getDefaultDisplayText(), "Bitte Aushangfahrplaene beachten");
    EXPECT_EQ(c.lcd_getSource(), 0);
}

TEST(LineDisplaySection, ReadDefaultsAndRoundTrip) {
    struct Case {
        const char* body;
        int kelos, scroll, source;
        const char* text;
    };
    // The fourth case expects the stored values narrowed: 300 & 0xff is 44 and 70000 & 0xffff is
    // 4464. The second case shows that an empty defaultText and an unreadable kelosAddr both fall
    // back to the defaults.
    const Case cases[] = {
        {"", 8, 30, 0, "Bitte Aushangfahrplaene beachten"},
        {"<lcd defaultText=\"\" kelosAddr=\"x\"/>", 8, 30, 0, "Bitte Aushangfahrplaene beachten"},
        {"<lcd defaultText=\"Linie 5\" kelosAddr=\"12\" scrollSpeed_ms=\"45\" source=\"2\"/>", 12, 45, 2, "Linie 5"},
        {"<lcd kelosAddr=\"300\" scrollSpeed_ms=\"70000\"/>", 300 & 0xff, 70000 & 0xffff, 0,
         "Bitte Aushangfahrplaene beachten"},
    };
    for (const Case& k : cases) {
        Loaded l(k.body);
        // Pass 0 checks the values read from the body. Pass 1 checks the values after a save and a
        // reread, so defaults written by the save must read back unchanged.
        for (int pass = 0; pass < 2; ++pass) {
            pk_config& c = *l.cfg;
            EXPECT_EQ(c.lcd_getKelosAddress(), k.kelos) << k.body;
            EXPECT_EQ(c.lcd_getScrollSpeed_ms(), k.scroll) << k.body;
            EXPECT_EQ(int(c.lcd_getSource()), k.source) << k.body;
            EXPECT_EQ(c.lcd_getDefaultDisplayText(), k.text) << k.body;
            ASSERT_TRUE(c.saveConfig_());
            // Replaces the store with a fresh one that reads the file just saved.
            l.cfg = l.open();
        }
    }
}

TEST(CalamitySection, KeywordsTakeTheirDefaultsWhenEmpty) {
    struct Case {
        const char* body;
        bool userEna;
        const char* svg;
        const char* start;
        const char* end;
    };
    // Empty start and end tags take the defaults just as missing ones do; userEna and refSvgFile
    // default to false and empty.
    const Case cases[] = {
        {"", false, "", "ewf_alarm", "kein Alarm aktiv"},
        {"<calamityMode ewfStartTag=\"\" ewfEndTag=\"\"/>", false, "", "ewf_alarm", "kein Alarm aktiv"},
        {"<calamityMode userEna=\"true\" refSvgFile=\"warn.svg\" ewfStartTag=\"ALARM\" ewfEndTag=\"ENDE\"/>", true,
         "warn.svg", "ALARM", "ENDE"},
    };
    for (const Case& k : cases) {
        Loaded l(k.body);
        for (int pass = 0; pass < 2; ++pass) {
            tCalamityModeConfig got;
            ASSERT_TRUE(l.cfg->getCalamityModeConfig(&got));
            EXPECT_EQ(got.userEna, k.userEna) << k.body;
            EXPECT_EQ(got.refSvgFile, k.svg) << k.body;
            EXPECT_EQ(got.ewfStartTag, k.start) << k.body;
            EXPECT_EQ(got.ewfEndTag, k.end) << k.body;
            ASSERT_TRUE(l.cfg->saveConfig_());
            l.cfg = l.open();
        }
    }
}

} // namespace
