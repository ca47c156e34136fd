// The server connection section of cfg.xml: the enable rule, the default
// server and the image list, however long.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cfg_fixture.h"
#include "core/pk_config.h"
#include "testsupport/temp_dir.h"

namespace {

using Loaded = LoadedConfig;

// Each case is checked twice, once as read and once after saveConfig_ and a reopen, so every
// expected value must also survive being written back. Among these cases only the exact text
// "false" clears ena: "no" and "False" both leave it true.
TEST(ServerSection, ReadRulesAndRoundTrip) {
    struct Case {
        const char* body;
        const char* server;
        int port, rtFrame;
        bool ena, fbEna;
    };
    // The last case expects the port cut to its low 16 bits: 70000 & 0xffff is 70000 - 65536 =
    // 4464.
    const Case cases[] = {
        {"", tServerConn::DEFAULT_SERVER, 55755, 0, true, false},
        {"<serverConnection server=\"\" ena=\"no\"/>", tServerConn::DEFAULT_SERVER, 55755, 0, true, false},
        {"<serverConnection ena=\"False\"/>", tServerConn::DEFAULT_SERVER, 55755, 0, true, false},
        {"<serverConnection server=\"srv.example\" port=\"1234\" rtFrame=\"3\" ena=\"false\" fbEna=\"true\"/>",
         "srv.example", 1234, 3, false, true},
        {"<serverConnection port=\"70000\"/>", tServerConn::DEFAULT_SERVER, 70000 & 0xffff, 0, true, false},
    };
    for (const Case& k : cases) {
        Loaded l(k.body);
        for (int pass = 0; pass < 2; ++pass) {
            tServerConn s;
            l.cfg->srvConn_get(&s);
            tFallbackConfig f;
            l.cfg->getFallbackConfig(&f);
            EXPECT_EQ(s.server, k.server) << k.body;
            EXPECT_EQ(s.port, k.port) << k.body;
            EXPECT_EQ(s.rtFrame, k.rtFrame) << k.body;
            EXPECT_EQ(s.ena, k.ena) << k.body;
            EXPECT_EQ(f.srvConnFbEna, k.fbEna) << k.body;
            ASSERT_TRUE(l.cfg->saveConfig_());
            // Assigning l.open() drops the old config and reads the file just saved, so the second
            // pass checks the written form.
            l.cfg = l.open();
        }
    }
}

// 257 entries go past a 256 count, and the last name holds non-ASCII bytes, so a cap or an
// encoding loss on save would show.
TEST(ServerSection, AllFallbackImagesSurviveASave) {
    std::string body = "<serverConnection>";
    for (int i = 0; i < 256; ++i) body += "<fbRtImg img=\"img" + std::to_string(i) + ".png\"/>";
    body += "<fbRtImg img=\"\xc3\xa4.png\"/></serverConnection>";
    Loaded l(body);
    ASSERT_TRUE(l.cfg->saveConfig_());
    tFallbackConfig f;
    l.open()->getFallbackConfig(&f);
    // The size and the three checked positions show that no entry was dropped and that the order
    // was kept.
    ASSERT_EQ(f.srvConnRtImages.size(), 257u);
    EXPECT_EQ(f.srvConnRtImages[0], "img0.png");
    EXPECT_EQ(f.srvConnRtImages[255], "img255.png");
    EXPECT_EQ(f.srvConnRtImages[256], "\xc3\xa4.png");
}

} // namespace
