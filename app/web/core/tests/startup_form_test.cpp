#include "startup_form.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Every field the commissioning page sends, as a technician fills it in.
std::map<std::string, std::string> fullForm() {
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
        f["cfgPort" + n + "EpdcSerial"] = std::to_string(3000000000u + unsigned(p));
    }
    for (int i = 0; i < 16; ++i) f["epdcTim" + std::to_string(i)] = std::to_string(100 + i);
    return f;
}

std::string query(const std::map<std::string, std::string>& f) {
    std::string q;
    for (const auto& kv : f) q += (q.empty() ? "" : "&") + kv.first + "=" + kv.second;
    return q;
}

TEST(StartupForm, FullFormIsReadWithScannedSerialsAndExactFactors) {
    auto f = fullForm();
    f["cfgStartupLcdActive"] = "on";
    f["cfgMesTempSrc"] = "cfgMesTempSrcIgnore";
    f["wavfrm2"] = "panel.wbf";
    startupform::tValues v;
    tString error;
    ASSERT_TRUE(startupform::parse(query(f).c_str(), &v, &error)) << error;
    EXPECT_EQ(12345u, v.identity.deviceSerial);
    EXPECT_EQ(4294967295u, v.identity.baseSerial);
    EXPECT_EQ(2, v.powerSupplyType);
    EXPECT_EQ(4, v.baseRevision);
    EXPECT_EQ(2, v.tempSource);
    EXPECT_TRUE(v.identity.lcdActive);
    EXPECT_FALSE(v.identity.lcdRotate);  // absent: unticked
    EXPECT_FALSE(v.identity.testEcho);
    EXPECT_EQ(935u, v.identity.currentFactor_m[0]);
    EXPECT_EQ(1001u, v.identity.currentFactor_m[1]);
    EXPECT_EQ(-11, v.identity.currentOffset_mA[0]);
    EXPECT_EQ("/dev/ttyO1", v.identity.testIface);
    EXPECT_EQ("/etc/wvdial.conf", v.identity.mobileConfigFile);
    EXPECT_EQ("/dev/spidev1.0", v.identity.lcdSpiDevice);
    EXPECT_EQ(-3, v.identity.lcdTopOffset);
    EXPECT_EQ(45u, v.identity.mobileSignalTimeout_s);
    EXPECT_EQ(18446744073709551615ull, v.port[3].displayId);
    EXPECT_EQ(3000000003u, v.port[3].epdcSerial);
    EXPECT_EQ(-2100, v.port[0].vcom);
    EXPECT_EQ("panel.wbf", v.port[2].waveform);
    EXPECT_TRUE(v.port[1].waveform.empty());  // no list sent: keep the stored one
    EXPECT_EQ(115, v.timing[15]);
}

TEST(StartupForm, WithoutTheTemperatureChoiceTheBoardSensorIsUsed) {
    startupform::tValues v;
    ASSERT_TRUE(startupform::parse(query(fullForm()).c_str(), &v, nullptr));
    EXPECT_EQ(1, v.tempSource);
}

// A cut query would store defaults over the board's data: refused whole,
// and so is any value its target cannot take.
TEST(StartupForm, MissingOrInvalidFieldsRefuseTheWholeForm) {
    const struct {
        const char* key;
        const char* value;  // null: the key is left out
        const char* error;
    } cases[] = {
        {"cfgPowerSupplyType", nullptr, "field 'cfgPowerSupplyType' missing, nothing stored"},
        {"cfgLuvornBaseRevision", nullptr, "field 'cfgLuvornBaseRevision' missing, nothing stored"},
        {"epdcTim7", nullptr, "field 'epdcTim7' missing, nothing stored"},
        {"serial", nullptr, "field 'serial' missing, nothing stored"},
        {"cfgTestUart", nullptr, "field 'cfgTestUart' missing, nothing stored"},
        {"cfgPowerSupplyType", "3", "invalid value in field 'cfgPowerSupplyType', nothing stored"},
        {"cfgPowerSupplyType", "-1", "invalid value in field 'cfgPowerSupplyType', nothing stored"},
        {"serial", "4294967296", "invalid value in field 'serial', nothing stored"},
        {"serial", "-5", "invalid value in field 'serial', nothing stored"},
        {"serial", "12a", "invalid value in field 'serial', nothing stored"},
        {"in1219ACurFac", "65.536", "invalid value in field 'in1219ACurFac', nothing stored"},
        {"in1219ACurFac", "-0.5", "invalid value in field 'in1219ACurFac', nothing stored"},
        {"in1219BCurFac", "abc", "invalid value in field 'in1219BCurFac', nothing stored"},
        {"in1219BCurFac", "0.9355", "invalid value in field 'in1219BCurFac', nothing stored"},
        {"cfgPort1VCOM", "40000", "invalid value in field 'cfgPort1VCOM', nothing stored"},
        {"cfgStartupLcdTopOffset", "128", "invalid value in field 'cfgStartupLcdTopOffset', nothing stored"},
        {"cfgMobileSigQualityTimeout", "256", "invalid value in field 'cfgMobileSigQualityTimeout', nothing stored"},
        {"wavfrm0", "../../cfg.xml", "invalid value in field 'wavfrm0', nothing stored"},
        {"cfgTestUart", "/dev/../etc/shadow", "invalid value in field 'cfgTestUart', nothing stored"},
        {"cfgStartupLcdSpiDevice", "/etc/passwd", "invalid value in field 'cfgStartupLcdSpiDevice', nothing stored"},
        {"cfgMobileUmtsCfgFile", "/etc/ppp/../shadow", "invalid value in field 'cfgMobileUmtsCfgFile', nothing stored"},
        {"cfgMesTempSrc", "elsewhere", "invalid value in field 'cfgMesTempSrc', nothing stored"},
    };
    for (const auto& c : cases) {
        auto f = fullForm();
        if (c.value)
            f[c.key] = c.value;
        else
            f.erase(c.key);
        startupform::tValues v;
        tString error;
        EXPECT_FALSE(startupform::parse(query(f).c_str(), &v, &error)) << c.key;
        EXPECT_EQ(c.error, error) << c.key;
    }
}

TEST(StartupForm, SerialsAndFactorsAtTheirEdges) {
    uint64_t u = 0;
    EXPECT_TRUE(startupform::parseSerial("LU12345", UINT32_MAX, &u));
    EXPECT_EQ(12345u, u);
    EXPECT_FALSE(startupform::parseSerial("LULU1", UINT32_MAX, &u));  // only one LU goes
    EXPECT_FALSE(startupform::parseSerial("", UINT32_MAX, &u));
    EXPECT_FALSE(startupform::parseSerial("99999999999999999999", UINT64_MAX, &u));
    const struct {
        const char* text;
        int thousandths;  // -1: refused
    } factors[] = {{"0.935", 935}, {"1.001", 1001}, {"65.535", 65535}, {"65.536", -1}, {"2", 2000},
                   {".5", 500},    {"1.", 1000},    {"-1", -1},        {"1e3", -1},     {"", -1}};
    for (const auto& c : factors) {
        uint16_t f = 0;
        EXPECT_EQ(c.thousandths >= 0, startupform::parseFactor(c.text, &f)) << c.text;
        if (c.thousandths >= 0) {
            EXPECT_EQ(c.thousandths, f) << c.text;
        }
    }
}

} // namespace
