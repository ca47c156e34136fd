/*
 * Tests startupform::parse, which reads the commissioning form's query into tValues, and its
 * helpers parseSerial and parseFactor. fullForm builds one valid value for every field, and query
 * joins them in key order with '&'; each test edits that map before parsing. parse returns the
 * names of the identity fields it could not take. Those fields keep whatever tValues held before
 * the call, while plain settings fall back to the form's defaults. The case table presets distinct
 * stored values, so a kept value can be told apart from a default.
 */
#include "startup_form.h"

#include <gtest/gtest.h>

#include <map>

#include "core/cfg_structs.h"

namespace {

// Every field the commissioning page sends, as a technician fills it in.
std::map<std::string, std::string> fullForm() {
    // Serials carry an LU prefix that parse strips; the display id below is the largest 64-bit
    // value, so any narrowing would show.
    std::map<std::string, std::string> f = {
        {"serial", "LU12345"},
        {"luVornBaseSerial", "4294967295"},
        {"powerBackupSerial", "0"},
        {"cfgPowerSupplyType", "2"},
        {"cfgLuvornBaseRevision", "4"},
        {"cfgTempSpreading", "1"},
        {"cfgMobileUmtsCfgFile", "/etc/wvdial.conf"},
        {"cfgMobileSigQualityTimeout", "45"},
        {"heatingRes", "3300"},
        {"cfgTestUart", "ttyO1"},
        {"in1219ACurOff", "-11"},
        {"in1219ACurFac", "0.935"},
        {"in1219BCurOff", "12"},
        {"in1219BCurFac", "1.001"},
        {"cfgStartupLcdSpiDevice", "/dev/spidev1.0"},
        {"cfgStartupLcdSpiSpeedHz", "350000"},
        {"cfgStartupLcdTopOffset", "-3"},
    };
    for (int p = 0; p < 4; ++p) {
        const std::string n = std::to_string(p);
        f["cfgPort" + n + "VCOM"] = "-2100";
        f["cfgPort" + n + "DisplayId"] = "LU18446744073709551615";
        // The four panel serials run from 3000000000 to 3000000003, above the signed 32-bit range,
        // so they must be read as unsigned.
        f["cfgPort" + n + "EpdcSerial"] = std::to_string(3000000000u + unsigned(p));
    }
    // Timing i is 100 + i, so timing 15 reads back as 115.
    for (int i = 0; i < 16; ++i) f["epdcTim" + std::to_string(i)] = std::to_string(100 + i);
    return f;
}

std::string query(const std::map<std::string, std::string>& f) {
    std::string q;
    // std::map iterates in key order, so the query is the same on every run; values are joined as
    // they are, without URL encoding, which these fixed values do not need.
    for (const auto& kv : f) q += (q.empty() ? "" : "&") + kv.first + "=" + kv.second;
    return q;
}

TEST(StartupForm, FullFormIsReadWithScannedSerialsAndFactors) {
    auto f = fullForm();
    f["cfgStartupLcdActive"] = "on";
    f["cfgMesTempSrc"] = "cfgMesTempSrcIgnore";
    f["wavfrm2"] = "panel.wbf";
    startupform::tValues v;
    // An empty returned list means no identity field had to keep its earlier value.
    EXPECT_TRUE(startupform::parse(query(f).c_str(), &v).empty());
    EXPECT_EQ(12345u, v.identity.deviceSerial);
    EXPECT_EQ(4294967295u, v.identity.baseSerial);
    EXPECT_EQ(2, v.powerSupplyType);
    EXPECT_EQ(4, v.baseRevision);
    EXPECT_EQ(2, v.tempSource);
    EXPECT_TRUE(v.identity.lcdActive);
    EXPECT_FALSE(v.identity.lcdRotate);  // absent: unticked
    EXPECT_FALSE(v.identity.testEcho);
    // Current factors are stored in thousandths: 0.935 becomes 935 and 1.001 becomes 1001.
    EXPECT_EQ(935u, v.identity.currentFactor_m[0]);
    EXPECT_EQ(1001u, v.identity.currentFactor_m[1]);
    EXPECT_EQ(-11, v.identity.currentOffset_mA[0]);
    // The UART is sent without its directory and comes back with /dev/ in front.
    EXPECT_EQ("/dev/ttyO1", v.identity.testIface);
    EXPECT_EQ("/etc/wvdial.conf", v.identity.mobileConfigFile);
    EXPECT_EQ("/dev/spidev1.0", v.identity.lcdSpiDevice);
    EXPECT_EQ(-3, v.identity.lcdTopOffset);
    EXPECT_EQ(45u, v.identity.mobileSignalTimeout_s);
    EXPECT_EQ(3300u, v.identity.heatingResistance_mOhm);
    EXPECT_EQ(18446744073709551615ull, v.port[3].displayId);
    EXPECT_EQ(3000000003u, v.port[3].epdcSerial);
    EXPECT_EQ(-2100, v.port[0].vcom);
    EXPECT_EQ("panel.wbf", v.port[2].waveform);
    EXPECT_TRUE(v.port[1].waveform.empty());  // no list sent: keep the stored one
    EXPECT_EQ(115, v.timing[15]);
}

TEST(StartupForm, WithoutTheTemperatureChoiceTheBoardSensorIsUsed) {
    startupform::tValues v;
    // fullForm sends no cfgMesTempSrc, so the source falls back to 1.
    startupform::parse(query(fullForm()).c_str(), &v);
    EXPECT_EQ(1, v.tempSource);
}

// Settings take the form's default when missing or no number and are cut
// to their width; what identifies the board keeps its stored value instead
// of becoming 0, and a name outside its directory is never taken.
TEST(StartupForm, EachFieldTakesItsDefaultOrKeepsTheStoredIdentity) {
    // Each case changes or removes one field, and check inspects the one value that field decides.
    struct Case {
        const char* key;
        const char* value;  // null: the key is left out
        bool kept;          // the key is reported as kept
        void (*check)(const startupform::tValues& v);
    };
    // Worked numbers for the settings: 0.9355 is cut to 935 thousandths; 65.537 is 65537
    // thousandths, which wraps to 1 in 16 bits; a timeout of 256 wraps to 0 in 8 bits; -0.5 gives
    // 0.
    const Case cases[] = {
        {"cfgPowerSupplyType", nullptr, false, [](const startupform::tValues& v) { EXPECT_EQ(1, v.powerSupplyType); }},
        {"cfgPowerSupplyType", "3", false, [](const startupform::tValues& v) { EXPECT_EQ(7, v.powerSupplyType); }},
        {"cfgLuvornBaseRevision", nullptr, false, [](const startupform::tValues& v) { EXPECT_EQ(2, v.baseRevision); }},
        {"cfgLuvornBaseRevision", "9", false, [](const startupform::tValues& v) { EXPECT_EQ(9, v.baseRevision); }},
        {"epdcTim7", nullptr, false, [](const startupform::tValues& v) { EXPECT_EQ(tEpdcOpCfg().timing[7], v.timing[7]); }},
        {"epdcTim7", "x", false, [](const startupform::tValues& v) { EXPECT_EQ(tEpdcOpCfg().timing[7], v.timing[7]); }},
        {"in1219ACurOff", "abc", false, [](const startupform::tValues& v) { EXPECT_EQ(-11, v.identity.currentOffset_mA[0]); }},
        {"in1219ACurFac", nullptr, false, [](const startupform::tValues& v) { EXPECT_EQ(935, v.identity.currentFactor_m[0]); }},
        {"in1219ACurFac", "-0.5", false, [](const startupform::tValues& v) { EXPECT_EQ(0, v.identity.currentFactor_m[0]); }},
        {"in1219BCurFac", "0.9355", false, [](const startupform::tValues& v) { EXPECT_EQ(935, v.identity.currentFactor_m[1]); }},
        {"in1219BCurFac", "65.537", false, [](const startupform::tValues& v) { EXPECT_EQ(1, v.identity.currentFactor_m[1]); }},
        {"cfgMobileSigQualityTimeout", "256", false, [](const startupform::tValues& v) { EXPECT_EQ(0, v.identity.mobileSignalTimeout_s); }},
        {"cfgMobileSigQualityTimeout", nullptr, false, [](const startupform::tValues& v) { EXPECT_EQ(30, v.identity.mobileSignalTimeout_s); }},
        {"cfgStartupLcdSpiSpeedHz", "fast", false, [](const startupform::tValues& v) { EXPECT_EQ(350000u, v.identity.lcdSpiSpeedHz); }},
        {"serial", nullptr, true, [](const startupform::tValues& v) { EXPECT_EQ(77u, v.identity.deviceSerial); }},
        {"serial", "4294967296", true, [](const startupform::tValues& v) { EXPECT_EQ(77u, v.identity.deviceSerial); }},
        {"serial", "12a", true, [](const startupform::tValues& v) { EXPECT_EQ(77u, v.identity.deviceSerial); }},
        {"luVornBaseSerial", "", true, [](const startupform::tValues& v) { EXPECT_EQ(78u, v.identity.baseSerial); }},
        {"powerBackupSerial", "-5", true, [](const startupform::tValues& v) { EXPECT_EQ(79u, v.identity.powerBackupSerial); }},
        {"heatingRes", nullptr, true, [](const startupform::tValues& v) { EXPECT_EQ(80u, v.identity.heatingResistance_mOhm); }},
        {"cfgStartupLcdTopOffset", "128", true, [](const startupform::tValues& v) { EXPECT_EQ(5, v.identity.lcdTopOffset); }},
        {"cfgPort1VCOM", "40000", true, [](const startupform::tValues& v) { EXPECT_EQ(-1900, v.port[1].vcom); }},
        {"cfgPort1DisplayId", nullptr, true, [](const startupform::tValues& v) { EXPECT_EQ(901u, v.port[1].displayId); }},
        {"cfgPort2EpdcSerial", "x", true, [](const startupform::tValues& v) { EXPECT_EQ(902u, v.port[2].epdcSerial); }},
        {"cfgTestUart", nullptr, true, [](const startupform::tValues& v) { EXPECT_EQ("/dev/ttyS9", v.identity.testIface); }},
        {"cfgTestUart", "/dev/../etc/shadow", true, [](const startupform::tValues& v) { EXPECT_EQ("/dev/ttyS9", v.identity.testIface); }},
        {"cfgStartupLcdSpiDevice", "/etc/passwd", true, [](const startupform::tValues& v) { EXPECT_EQ("/dev/spidev9.0", v.identity.lcdSpiDevice); }},
        {"cfgMobileUmtsCfgFile", "/etc/ppp/../shadow", true, [](const startupform::tValues& v) { EXPECT_EQ("/etc/stored.conf", v.identity.mobileConfigFile); }},
        {"cfgMobileUmtsCfgFile", "", false, [](const startupform::tValues& v) { EXPECT_EQ("", v.identity.mobileConfigFile); }},
        {"wavfrm0", "../../cfg.xml", true, [](const startupform::tValues& v) { EXPECT_EQ("", v.port[0].waveform); }},
        {"cfgMesTempSrc", "elsewhere", false, [](const startupform::tValues& v) { EXPECT_EQ(1, v.tempSource); }},
    };
    // For the identity cases, 4294967296 exceeds 32 bits, and 128 as top offset and 40000 as VCOM
    // are refused; each keeps its preset (77, 5 and -1900) instead of wrapping as the settings do.
    for (const Case& c : cases) {
        auto f = fullForm();
        if (c.value)
            f[c.key] = c.value;
        else
            f.erase(c.key);
        // The presets are values the full form never sends, so a kept value cannot be mistaken for
        // a parsed one or a default.
        startupform::tValues v;
        v.powerSupplyType = 7;
        v.identity.deviceSerial = 77;
        v.identity.baseSerial = 78;
        v.identity.powerBackupSerial = 79;
        v.identity.heatingResistance_mOhm = 80;
        v.identity.lcdTopOffset = 5;
        v.identity.testIface = "/dev/ttyS9";
        v.identity.lcdSpiDevice = "/dev/spidev9.0";
        v.identity.mobileConfigFile = "/etc/stored.conf";
        // Port p gets vcom -2000 + 100 * p, so port 1 holds -1900, and display id and EPDC serial
        // 900 + p.
        for (int p = 0; p < 4; ++p) {
            v.port[p].vcom = int16_t(-2000 + 100 * p);
            v.port[p].displayId = 900u + unsigned(p);
            v.port[p].epdcSerial = 900u + unsigned(p);
        }
        // The list must hold exactly the changed key for a kept case and be empty otherwise. A
        // path climbing with "..", a device outside /dev, or a waveform name leaving its directory
        // is refused this way, while an empty mobile config file is taken as empty and not
        // reported.
        const tStringList kept = startupform::parse(query(f).c_str(), &v);
        SCOPED_TRACE(std::string(c.key) + "=" + (c.value ? c.value : "(none)"));
        EXPECT_EQ(c.kept ? tStringList{c.key} : tStringList{}, kept);
        c.check(v);
    }
}

TEST(StartupForm, SerialsAndFactorsAtTheirEdges) {
    uint64_t u = 0;
    // parseSerial takes the largest allowed value, here UINT32_MAX for 32-bit serials; it accepts
    // a single LU prefix and rejects empty text and digits past the 64-bit range.
    EXPECT_TRUE(startupform::parseSerial("LU12345", UINT32_MAX, &u));
    EXPECT_EQ(12345u, u);
    EXPECT_FALSE(startupform::parseSerial("LULU1", UINT32_MAX, &u));  // only one LU goes
    EXPECT_FALSE(startupform::parseSerial("", UINT32_MAX, &u));
    EXPECT_FALSE(startupform::parseSerial("99999999999999999999", UINT64_MAX, &u));
    // Factors come back in thousandths kept to 16 bits: 65.536 wraps to 0, and 1e3 is 1000000
    // thousandths, which wraps to 1000000 - 15 * 65536 = 16960. -1 and 1e300 give 0, and empty
    // text, nan or inf give the default 935.
    const struct {
        const char* text;
        int thousandths;
    } factors[] = {{"0.935", 935}, {"1.001", 1001}, {"65.535", 65535}, {"65.536", 0}, {"2", 2000},
                   {".5", 500},    {"1.", 1000},    {"-1", 0},         {"1e3", 16960}, {"", 935},
                   {"nan", 935},   {"inf", 935},    {"1e300", 0}};
    // A bare integer counts as whole units (2 is 2000), and either part of a decimal may be
    // missing (.5 is 500, 1. is 1000).
    for (const auto& c : factors) EXPECT_EQ(c.thousandths, startupform::parseFactor(c.text)) << c.text;
}

} // namespace
