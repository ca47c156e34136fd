// The temperature measuring section of cfg.xml: the source rule and its
// written form.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/pk_config.h"
#include "kt/tXML.h"
#include "testsupport/temp_dir.h"

namespace {

// Each case puts the body inside the ovra root, reads it, checks the two values, saves and reads
// the written attributes back. A missing section and an unknown source text ("other") both read as
// 1 and are written as "luB3", while "ignore" reads as 2 and keeps its text.
TEST(MeasuringSection, SourceReadsAndIsWrittenBack) {
    struct Case {
        const char* body;
        int source, spreading;
        const char* written;
    };
    const Case cases[] = {
        {"", 1, 0, "luB3"},
        {"<measuring><temperature source=\"other\" spreading=\"1\"/></measuring>", 1, 1, "luB3"},
        {"<measuring><temperature source=\"ignore\"/></measuring>", 2, 0, "ignore"},
        {"<measuring><temperature source=\"luB3\"/></measuring>", 1, 0, "luB3"},
    };
    for (const Case& k : cases) {
        testsupport::TempDir dir;
        dir.file("cfg.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ovra>") + k.body + "</ovra>");
        pk_config c(dir.name("cfg.xml"));
        // The analog input root is pointed at a directory inside the temporary one before read is
        // called.
        c.setAnalogInputRoot(dir.dir("sys"));
        ASSERT_TRUE(c.read(dir.path(), nullptr));
        tEpdcConfig e;
        c.getEpdcConfig(&e);
        EXPECT_EQ(e.measTempSource, k.source) << k.body;
        EXPECT_EQ(e.measTempSpreading, k.spreading) << k.body;
        ASSERT_TRUE(c.saveConfig_());
        tXML xml;
        ASSERT_TRUE(xml.openFile(dir.name("cfg.xml").c_str()));
        EXPECT_EQ(xml.GetXAttr("source", "/ovra/measuring/temperature"), k.written) << k.body;
        // spreading is written as its decimal number: the "other" case comes back as "1", the
        // others as "0".
        EXPECT_EQ(xml.GetXAttr("spreading", "/ovra/measuring/temperature"), std::to_string(k.spreading));
    }
}

} // namespace
