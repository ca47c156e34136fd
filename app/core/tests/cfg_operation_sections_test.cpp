// The operation, heating and station-bus sections of cfg.xml: file
// defaults that differ from the initial values, the widths values are
// taken in and the round trip through a save.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cfg_fixture.h"
#include "core/pk_config.h"
#include "testsupport/temp_dir.h"

namespace {

using Loaded = LoadedConfig;

// Without a read, the constructor gives a slideshow interval of 5, normal operation mode and
// address 1.
TEST(OperationSections, InitialValuesWithoutAFile) {
    testsupport::TempDir dir;
    pk_config c(dir.name("cfg.xml"));
    EXPECT_EQ(c.getSlideShowInterval_s(), 5);
    EXPECT_EQ(c.getOperationMode(), pk_messageSetConfigReq::OP_NORMAL);
    EXPECT_EQ(c.kelos_getAddress(), 1);
}

// Each case is read, checked, saved and reopened twice. The third case shows the widths: slideshow
// 70000 keeps its low 16 bits (4464), heating mode 258 its low 8 bits (2) and address 300 its low
// 8 bits (44). Texts that are no numbers read like missing elements: mode 0, interval 0, heating
// 1, address 1.
TEST(OperationSections, ReadWidthsAndRoundTrip) {
    struct Case {
        const char* body;
        int mode, slideshow, heating, kelos;
    };
    const Case cases[] = {
        // A file without the elements: the interval's file default is 0, not the initial 5.
        {"", 0, 0, 1, 1},
        {"<operation mode=\"2\" slideshowInterval_sec=\"12\"/><heating mode=\"0\"/><kelos addr=\"17\"/>", 2, 12, 0, 17},
        {"<operation mode=\"3\" slideshowInterval_sec=\"70000\"/><heating mode=\"258\"/><kelos addr=\"300\"/>", 3,
         70000 & 0xffff, 2, 300 & 0xff},
        {"<operation mode=\"slides\" slideshowInterval_sec=\"\"/><heating mode=\"x\"/><kelos addr=\"-\"/>", 0, 0, 1, 1},
    };
    for (const Case& k : cases) {
        Loaded l(k.body);
        for (int pass = 0; pass < 2; ++pass) {
            const pk_config& c = *l.cfg;
            EXPECT_EQ(c.getOperationMode(), k.mode) << k.body;
            EXPECT_EQ(c.getSlideShowInterval_s(), k.slideshow) << k.body;
            EXPECT_EQ(c.getHeatingMode(), k.heating) << k.body;
            EXPECT_EQ(c.kelos_getAddress(), k.kelos) << k.body;
            // The second pass reads the saved file, so each value narrowed on the first read must
            // be written back as that same narrowed number.
            ASSERT_TRUE(l.cfg->saveConfig_());
            l.cfg = l.open();
        }
    }
}

TEST(OperationSections, WrittenForm) {
    Loaded l("<operation mode=\"1\" slideshowInterval_sec=\"8\"/><heating mode=\"2\"/><kelos addr=\"9\"/>");
    ASSERT_TRUE(l.cfg->saveConfig_());
    tString text;
    ASSERT_TRUE(text.loadFromFile(l.dir.name("cfg.xml").c_str()));
    // Only the three elements are matched, not their place in the file.
    for (const char* w : {"<operation mode=\"1\" slideshowInterval_sec=\"8\"/>", "<heating mode=\"2\"/>",
                          "<kelos addr=\"9\"/>"})
        EXPECT_TRUE(text.contains(w)) << w << "\n" << text;
}

// kelos_setAddress returns false when the address equals the current one and true when it changes
// it. The changed value must reach the file through saveConfig_.
TEST(OperationSections, KelosAddressReportsAChange) {
    Loaded l("<kelos addr=\"4\"/>");
    EXPECT_FALSE(l.cfg->kelos_setAddress(4));
    EXPECT_TRUE(l.cfg->kelos_setAddress(5));
    ASSERT_TRUE(l.cfg->saveConfig_());
    EXPECT_EQ(l.open()->kelos_getAddress(), 5);
}

} // namespace
