// The power-fail, display synchronisation and remote image sections of
// cfg.xml: defaults, image lists however long, and the remote image list's
// copies.
#include <gtest/gtest.h>

#include <string>

#include "cfg_fixture.h"
#include "core/pk_config.h"

namespace {

// Each case is checked, saved and reopened twice. Without dispSync the role is PK_SYNC_ROLE_NONE,
// the port 55551 and the source IP empty. The server attribute supplies the source IP, and a port
// that is no number gives 55551.
TEST(DisplaySyncSection, ReadsWithDefaultsAndSurvivesASave) {
    struct Case {
        const char* body;
        int role;
        int port;
        const char* sourceIp;
    };
    const Case cases[] = {
        {"", PK_SYNC_ROLE_NONE, 55551, ""},
        {"<dispSync role=\"2\" server=\"10.0.0.5\"/>", PK_SYNC_ROLE_DRAIN, 55551, "10.0.0.5"},
        {"<dispSync role=\"1\" port=\"6000\"/>", PK_SYNC_ROLE_SOURCE, 6000, ""},
        // An unknown role is kept as it is: it starts no synchronisation.
        {"<dispSync role=\"7\" port=\"x\"/>", 7, 55551, ""},
    };
    for (const Case& k : cases) {
        LoadedConfig l(k.body);
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(l.cfg->sync_getRole(), k.role) << k.body;
            EXPECT_EQ(l.cfg->sync_getPort(), k.port) << k.body;
            EXPECT_EQ(l.cfg->sync_getSourceIp(), k.sourceIp) << k.body;
            ASSERT_TRUE(l.cfg->saveConfig_());
            l.cfg = l.open();
        }
    }
}

// Values given through the setters must reach the file, as the reopened config shows.
TEST(DisplaySyncSection, SettersAreKept) {
    LoadedConfig l("");
    l.cfg->sync_setRole(PK_SYNC_ROLE_DRAIN);
    l.cfg->sync_setSourceIp("192.168.1.20");
    l.cfg->sync_setPort(55600);
    ASSERT_TRUE(l.cfg->saveConfig_());
    auto c = l.open();
    EXPECT_EQ(c->sync_getRole(), PK_SYNC_ROLE_DRAIN);
    EXPECT_EQ(c->sync_getSourceIp(), "192.168.1.20");
    EXPECT_EQ(c->sync_getPort(), 55600);
}

// ena must be exactly "true" to turn the switch on, since "yes" reads as off. A voltage that is no
// number gives 11800. The case "many" holds 256 fbImg elements, and all of them must come back in
// order, the last being p255.png.
TEST(PowerFailSection, SwitchVoltageAndImagesRoundTrip) {
    struct Case {
        std::string body;
        bool ena;
        uint32_t voltage;
        size_t images;
        const char* last;
    };
    std::string many = "<powerFail ena=\"true\">";
    for (int i = 0; i < 256; ++i) many += "<fbImg img=\"p" + std::to_string(i) + ".png\"/>";
    many += "</powerFail>";
    const Case cases[] = {
        {"", false, 11800, 0, ""},
        // An element without "img" is no image.
        {"<powerFail ena=\"true\" activationVoltage=\"12000\"><fbImg img=\"a.png\"/><fbImg/>"
         "<fbImg img=\"\xc3\xa4.png\"/></powerFail>",
         true, 12000, 2, "\xc3\xa4.png"},
        {"<powerFail ena=\"yes\" activationVoltage=\"x\"/>", false, 11800, 0, ""},
        {many, true, 11800, 256, "p255.png"},
    };
    for (const Case& k : cases) {
        LoadedConfig l(k.body);
        for (int pass = 0; pass < 2; ++pass) {
            tFallbackConfig f;
            l.cfg->getFallbackConfig(&f);
            EXPECT_EQ(f.powerFailEna, k.ena) << pass;
            EXPECT_EQ(f.activationVoltage, k.voltage) << pass;
            ASSERT_EQ(f.powerFailImages.size(), k.images) << pass;
            // back() is only called when the list has entries.
            if (k.images) {
                EXPECT_EQ(f.powerFailImages.back(), k.last);
            }
            ASSERT_TRUE(l.cfg->saveConfig_());
            l.cfg = l.open();
        }
    }
}

// The element without a link is skipped, so four elements give three entries in file order, and
// the repeated link is kept as a separate entry. frame 300 keeps its low 8 bits (44) and a missing
// frame reads 0. update is on only for "true"; "no" and a missing attribute read as off.
TEST(RemoteImagesSection, EntriesReadInOrderAndSurviveASave) {
    LoadedConfig l(
        "<images><remoteImages>"
        "<remoteImage link=\"http://a.example/1.png\" frame=\"2\" update=\"true\"/>"
        "<remoteImage frame=\"3\"/>"
        "<remoteImage link=\"http://b.example/\xc3\xa4.png\" frame=\"300\"/>"
        "<remoteImage link=\"http://a.example/1.png\" update=\"no\"/>"
        "</remoteImages></images>");
    struct Expected {
        const char* link;
        int frame;
        bool update;
    };
    const Expected expected[] = {
        {"http://a.example/1.png", 2, true},
        {"http://b.example/\xc3\xa4.png", 300 & 0xff, false},
        {"http://a.example/1.png", 0, false},
    };
    for (int pass = 0; pass < 2; ++pass) {
        tRemoteFileList list;
        // A stale entry goes in first; a count of 3 shows that getRemoteImageList replaces the
        // list's contents instead of appending.
        list.add("stale", 1, true);
        ASSERT_TRUE(l.cfg->getRemoteImageList(&list));
        ASSERT_EQ(list.count(), 3u);
        for (unsigned i = 0; i < list.count(); ++i) {
            EXPECT_EQ(list.get(i)->link, expected[i].link) << i;
            EXPECT_EQ(list.get(i)->frame, expected[i].frame) << i;
            EXPECT_EQ(list.get(i)->update, expected[i].update) << i;
        }
        ASSERT_TRUE(l.cfg->saveConfig_());
        l.cfg = l.open();
    }
}

// Both calls return false for a null pointer. setRemoteImageList keeps its own copy, so clearing
// mine afterwards still leaves two entries. Setting an empty list and saving gives zero entries
// after a reopen.
TEST(RemoteImagesSection, ListIsReplacedByCopies) {
    LoadedConfig l("");
    EXPECT_FALSE(l.cfg->getRemoteImageList(nullptr));
    EXPECT_FALSE(l.cfg->setRemoteImageList(nullptr));
    tRemoteFileList mine;
    mine.add("http://x.example/a.png", 1, false);
    mine.add("http://x.example/b.png", 0, true);
    ASSERT_TRUE(l.cfg->setRemoteImageList(&mine));
    mine.clear();
    tRemoteFileList copy;
    ASSERT_TRUE(l.cfg->getRemoteImageList(&copy));
    ASSERT_EQ(copy.count(), 2u);
    EXPECT_EQ(copy.get(1)->link, "http://x.example/b.png");

    tRemoteFileList empty;
    ASSERT_TRUE(l.cfg->setRemoteImageList(&empty));
    ASSERT_TRUE(l.cfg->saveConfig_());
    tRemoteFileList reread;
    ASSERT_TRUE(l.open()->getRemoteImageList(&reread));
    EXPECT_EQ(reread.count(), 0u);
}

} // namespace
