// The sleep section of cfg.xml: the user's switch, the fallback switch and
// the image list, however long.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/pk_config.h"
#include "testsupport/temp_dir.h"

namespace {

// The read is checked with EXPECT rather than ASSERT, so a failed read is reported but the config
// is still returned to the caller.
std::unique_ptr<pk_config> openIn(const testsupport::TempDir& dir) {
    auto c = std::make_unique<pk_config>(dir.name("cfg.xml"));
    c->setAnalogInputRoot(dir.name("sys"));
    EXPECT_TRUE(c->read(dir.path(), nullptr));
    return c;
}

// userEnabled="1" counts as true, and an fbImg with no img attribute still adds an entry with an
// empty name, which is why the second case expects 2 images.
TEST(SleepSection, SwitchesAndImagesRoundTrip) {
    struct Case {
        std::string body;
        bool user, fb;
        size_t images;
    };
    std::string many = "<sleep userEnabled=\"true\">";
    for (int i = 0; i < 256; ++i) many += "<fbImg img=\"s" + std::to_string(i) + ".png\"/>";
    many += "</sleep>";
    const Case cases[] = {
        {"", false, false, 0},
        {"<sleep userEnabled=\"1\" fbEna=\"true\"><fbImg img=\"a.png\"/><fbImg/></sleep>", true, true, 2},
        {many, true, false, 256},
    };
    for (const Case& k : cases) {
        testsupport::TempDir dir;
        // Each case gets a fresh directory, and the body is wrapped in an XML declaration and an
        // ovra root element.
        dir.file("cfg.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ovra>" + k.body + "</ovra>");
        auto c = openIn(dir);
        for (int pass = 0; pass < 2; ++pass) {
            tFallbackConfig f;
            c->getFallbackConfig(&f);
            EXPECT_EQ(c->sleep_getUserEnabled(), k.user) << pass;
            EXPECT_EQ(f.sleepFbEna, k.fb) << pass;
            ASSERT_EQ(f.sleepImages.size(), k.images) << pass;
            if (k.images) {
                // For the two-image case the last entry is the empty name; for the long case it is
                // s255.png.
                EXPECT_EQ(f.sleepImages[k.images - 1], k.images == 2 ? "" : "s255.png");
            }
            ASSERT_TRUE(c->saveConfig_());
            // Reopening from the same directory makes the second pass check what saveConfig_
            // wrote.
            c = openIn(dir);
        }
    }
}

} // namespace
