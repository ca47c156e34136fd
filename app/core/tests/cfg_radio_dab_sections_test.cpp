// The radio module and DAB sections of cfg.xml: the role and data-rate
// rules, the positional master list, numbers kept in 32 bits and the
// round trip through a save.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cfg_fixture.h"
#include "core/pk_config.h"
#include "dfi_log_capture.h"
#include "kt/tXML.h"
#include "testsupport/temp_dir.h"

namespace {

using Loaded = LoadedConfig;
// All-ones marker, expected in every master slot that holds no valid address.
constexpr uint64_t ANY = ~0ull;

// Copies the radio settings out through auxCntrl_getCfg.
tAuxControl auxOf(const pk_config& c) {
    tAuxControl a;
    c.auxCntrl_getCfg(&a);
    return a;
}

// The EXPECT records a failure if getDabCfg returns false, but the helper still returns the
// record, so the caller's checks still run.
tDabConfig dab(const pk_config& c) {
    tDabConfig d;
    EXPECT_TRUE(c.getDabCfg(&d));
    return d;
}

// The master list has four positional slots. The element without addr and the "-5" one leave ANY
// in their slots, the large number is kept, and the fifth element ("7") has no slot. authSeq
// 4000000000 fits in 32 bits and is kept. In the last case, role and dataRate "-1" end at 2 and 0,
// channelMask 65537 keeps its low 16 bits (1), and traceLevel 255 reads as -1.
TEST(RadioSection, ReadRulesAndRoundTrip) {
    struct Case {
        std::string body;
        uint32_t role, dataRate;
        uint16_t channelMask, panId, scan, sleep;
        uint32_t authSeq;
        int traceLevel;
        std::vector<uint64_t> masters;
    };
    const std::string masters = "<slave><validMasters><validMaster addr=\"1\"/><validMaster/>"
                                "<validMaster addr=\"18446744073709551614\"/><validMaster addr=\"-5\"/>"
                                "<validMaster addr=\"7\"/></validMasters></slave>";
    const Case cases[] = {
        {"", 2, 0, 15, 56976, 511, 1000, AUX_RADIO_DEFAULT_AUTH_SEQ, -1, {ANY, ANY, ANY, ANY}},
        {"<platform><luRadio role=\"0\" dataRate=\"3\" channelMask=\"3\" panId=\"1234\" scanTime_ms=\"100\" "
         "sleepTime_ms=\"2000\" authSeq=\"4000000000\" traceLevel=\"4\">" + masters + "</luRadio></platform>",
         0, 3, 3, 1234, 100, 2000, 4000000000u, 4, {1, ANY, 18446744073709551614ull, ANY}},
        // Past the last role is "Single", an unknown rate the first one; negative texts wrap first.
        {"<platform><luRadio role=\"7\" dataRate=\"4\" authSeq=\"x\"/></platform>", 2, 0, 15, 56976, 511, 1000,
         AUX_RADIO_DEFAULT_AUTH_SEQ, -1, {ANY, ANY, ANY, ANY}},
        {"<platform><luRadio role=\"-1\" dataRate=\"-1\" channelMask=\"65537\" traceLevel=\"255\"/></platform>", 2, 0,
         1, 56976, 511, 1000, AUX_RADIO_DEFAULT_AUTH_SEQ, -1, {ANY, ANY, ANY, ANY}},
    };
    for (const Case& k : cases) {
        Loaded l(k.body);
        for (int pass = 0; pass < 2; ++pass) {
            const tAuxControl a = auxOf(*l.cfg);
            EXPECT_EQ(a.role, k.role) << k.body;
            EXPECT_EQ(a.dataRate, k.dataRate) << k.body;
            EXPECT_EQ(a.channelMask, k.channelMask) << k.body;
            EXPECT_EQ(a.panId, k.panId) << k.body;
            EXPECT_EQ(a.scanTime_ms, k.scan) << k.body;
            EXPECT_EQ(a.sleepTime_ms, k.sleep) << k.body;
            EXPECT_EQ(a.authSeq, k.authSeq) << k.body;
            EXPECT_EQ(a.traceLevel, k.traceLevel) << k.body;
            EXPECT_EQ(std::vector<uint64_t>(a.validMasters, a.validMasters + 4), k.masters) << k.body;
            ASSERT_TRUE(l.cfg->saveConfig_());
            l.cfg = l.open();
        }
    }
}

// A master that is no number is logged with its position and text. After the save there is one
// platform element, all four master slots are written, the empty ones as the all-ones number, and
// traceLevel and authSeq are written from their defaults.
TEST(RadioSection, WrittenFormAndBadMasterLogged) {
    DfiLogCapture log;
    Loaded l("<platform><luRadio><slave><validMasters><validMaster addr=\"oops\"/></validMasters></slave>"
             "</luRadio></platform>");
    EXPECT_TRUE(log.contains("valid master 1 \"oops\" is no number"));
    ASSERT_TRUE(l.cfg->saveConfig_());
    tXML xml;
    ASSERT_TRUE(xml.openFile(l.dir.name("cfg.xml").c_str()));
    EXPECT_EQ(xml.GetXCnt("/ovra/platform"), 1);
    EXPECT_EQ(xml.GetXCnt("/ovra/platform/luRadio/slave/validMasters/validMaster"), 4);
    EXPECT_EQ(xml.GetXAttr("addr", "/ovra/platform/luRadio/slave/validMasters/validMaster[4]"), "18446744073709551615");
    EXPECT_EQ(xml.GetXAttr("traceLevel", "/ovra/platform/luRadio"), "-1");
    EXPECT_EQ(xml.GetXAttr("authSeq", "/ovra/platform/luRadio"), std::to_string(AUX_RADIO_DEFAULT_AUTH_SEQ));
}

// Without a read the timeout is 60, while a file without the dab element gives 30. sid 4294967297
// keeps its low 32 bits (1), cid "-1" becomes 4294967295 and is written back as that unsigned
// text, timeout 65600 keeps its low 16 bits (64), and timeSync reads "1" as on.
TEST(DabSection, DefaultsWidthsAndRoundTrip) {
    {
        testsupport::TempDir dir;
        pk_config initial(dir.name("cfg.xml"));
        EXPECT_EQ(dab(initial).timeout, 60);
    }
    Loaded empty("");
    const tDabConfig d0 = dab(*empty.cfg);
    EXPECT_FALSE(d0.userEnabled);
    EXPECT_EQ(d0.interval, 60u);
    EXPECT_EQ(d0.timeout, 30);
    EXPECT_EQ(d0.sid, 0u);
    EXPECT_EQ(d0.script, "");

    Loaded l("<dab userEnabled=\"true\" timeSync=\"1\" recvMot=\"true\" recvJournaline=\"false\" recvDLS=\"true\" "
             "sid=\"4294967297\" cid=\"-1\" freq=\"227360\" script=\"tune.sh\" directory=\"dab\" interval=\"120\" "
             "timeout=\"65600\" outFile=\"out.bin\" test=\"t\"/>");
    for (int pass = 0; pass < 2; ++pass) {
        const tDabConfig d = dab(*l.cfg);
        EXPECT_TRUE(d.userEnabled);
        EXPECT_TRUE(d.timeSync);
        EXPECT_TRUE(d.recvMot);
        EXPECT_FALSE(d.recvJournaline);
        EXPECT_TRUE(d.recvDLS);
        EXPECT_EQ(d.sid, 1u);
        EXPECT_EQ(d.cid, 4294967295u);
        EXPECT_EQ(d.freq, 227360u);
        EXPECT_EQ(d.script, "tune.sh");
        EXPECT_EQ(d.directory, "dab");
        EXPECT_EQ(d.interval, 120u);
        EXPECT_EQ(d.timeout, 65600 & 0xffff);
        EXPECT_EQ(d.outFile, "out.bin");
        EXPECT_EQ(d.test, "t");
        ASSERT_TRUE(l.cfg->saveConfig_());
        l.cfg = l.open();
    }
    tString text;
    ASSERT_TRUE(text.loadFromFile(l.dir.name("cfg.xml").c_str()));
    EXPECT_TRUE(text.contains("cid=\"4294967295\"")) << text;
}

} // namespace
