// What the running sign reports is what its components say: the status
// answer of the JSON endpoint (server link, modem and its signal, power
// supervision, visually handicapped mode), the measurement log, the
// heating's power and energy in the statistics and in the server link's
// statistics answer, the heating's switch on the auxiliary module, the
// version table and the main loop's heartbeat, each with the component
// present and, where it can be missing, without it, and the address the
// server link answers at.  The auxiliary module of the simulated board
// reads 21 °C, 45 % and 12.6 V at 250 mA.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <sstream>

#include "boardinfo/board_record.h"
#include "demo_workdir.h"
#include "json/tJson.h"
#include "kt/tFile.h"
#include "modemsim/at_responder.h"
#include "pk_testServer.h"
#include "protocol/pk_messages.h"
#include "read_and_wait.h"
#include "testsupport/time_scale.h"
#include "web_sign.h"

namespace {

using e2e::countOf;
using e2e::fileText;
using testsupport::waitUntil;

constexpr int kStartMs = 30000;
constexpr int kStateMs = 60000;
constexpr int kStopMs = 30000;
// The modem control waits 15 s before it first powers the modem.
constexpr int kModemMs = 120000;
constexpr uint32_t kSerial = 4711;

const e2e::SignUser kTech{"tech", 2, 16777215, "tech-Pass1"};

class SignFacts : public e2e::WebSign {
protected:
    // The panels and a board record with the sign's serial and a heating
    // of heaterResistance_mOhm on base board revision 5; heatingType 0 is
    // the 12 V battery supply, 1 the 230 V mains.
    void writeBoard(uint32_t heaterResistance_mOhm, int32_t heatingType = 0) {
        ASSERT_TRUE(ovra::writePanelFiles(work_));
        ASSERT_TRUE(ovra::writeHardwareDescription(work_));
        boardinfo::tBoardRecord record;
        record.hardwareConfigIndex = 0;
        record.baseRevision = 5;
        record.heatingType = heatingType;
        record.deviceSerial = kSerial;
        record.heatingResistance_mOhm = heaterResistance_mOhm;
        for (auto& p : record.port) p.waveform = work_ + "/epson/panel.wbf";
        const std::vector<uint8_t> bytes = boardinfo::encodeBoardRecord(record);
        ASSERT_TRUE(tFile::writeFileAtomic((work_ + "/boardId.rec").c_str(), bytes.data(), bytes.size()));
    }

    // The index page's status answer.
    tJson status(const std::string& cookie) {
        const e2e::WebAnswer a =
            web_.get("/ajaxLuVorn", {"-b", cookie, "--data", "{\"action\":\"getIndex\",\"state\":true}"});
        tJson reply;
        EXPECT_EQ(a.status, 200);
        EXPECT_TRUE(reply.parse(a.body)) << a.body;
        return reply;
    }

    // The status member key once check accepts it; the last one seen otherwise.
    std::string waitForMember(const std::string& cookie, const char* key,
                              const std::function<bool(const std::string&)>& check) {
        std::string seen;
        waitUntil(
            [&] {
                const tJson reply = status(cookie);
                tString text;
                bool flag = false;
                if (reply.getString(key, text))
                    seen = text.c_str();
                else if (reply.getBool(key, flag))
                    seen = flag ? "true" : "false";
                return check(seen);
            },
            kStateMs);
        return seen;
    }

    // The test page's key switch: task "keyDown" or "keyUp".
    e2e::WebAnswer key(const std::string& cookie, const char* task, int index) {
        return web_.get("/ajaxLuVorn", {"-b", cookie, "--data",
                                        std::string("{\"action\":\"test\",\"task\":\"") + task +
                                            "\",\"idx\":" + std::to_string(index) + "}"});
    }

    std::string testPoll(const std::string& cookie, const std::string& query) {
        return web_.get("/ajaxTest?test=1" + query, {"-b", cookie}).body;
    }

    std::vector<std::string> devices(bool aux) {
        std::vector<std::string> env = {"OVRA_SIM_EPDC=0:1280x960:32,1:1280x960:33",
                                        "OVRA_SIM_EPDC_OUT=" + dir_.dir("panels")};
        if (aux) env.push_back("OVRA_SIM_AUX=1");
        return env;
    }
};

// The status answer: server connection, modem control, power supervision
// and display modes.  The server link reaches the test server on the
// loopback, or is switched off.
TEST_F(SignFacts, StatusAnswerTellsWhatTheComponentsSay) {
    struct Case {
        bool link;
        bool aux;  // and the power supervision on
        const char* connected;
        const char* powerFail;
    };
    // The power supervision runs when switched on; it starts as "power good".
    const Case cases[] = {{true, true, "true", "power good"}, {false, false, "false", "deactivated"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link ? "with server link and module" : "without");
        pk_testServer server;
        ASSERT_TRUE(server.start(0));
        const std::string link = c.link ? "<serverConnection server=\"127.0.0.1\" port=\"" +
                                              std::to_string(server.port()) + "\"/>"
                                        : "<serverConnection server=\"127.0.0.1\" ena=\"false\"/>";
        seed("<device timezone=\"UTC\"/>" + link + (c.aux ? "<powerFail ena=\"1\"/>" : ""), {kTech});
        writeBoard(0);
        ASSERT_NO_FATAL_FAILURE(start(devices(c.aux)));
        const std::string tech = sessionOf("tech");
        ASSERT_FALSE(tech.empty());
        if (c.link) {
            ASSERT_TRUE(server.waitForDevice(kStateMs)) << output();
        }

        EXPECT_EQ(waitForMember(tech, "cusSrvConn", [&](const std::string& v) { return v == c.connected; }),
                  c.connected);
        EXPECT_EQ(waitForMember(tech, "powerFailModeState", [&](const std::string& v) { return v == c.powerFail; }),
                  c.powerFail);
        // The modem control stops the disabled modem, then reports it off.
        EXPECT_EQ(waitForMember(tech, "mobileState", [](const std::string& v) { return v == "deactivated"; }),
                  "deactivated");
        EXPECT_EQ(status(tech).getString("stateVisHcMode"), "not active");

        // The version table names the e-paper controller library, the
        // solar charger library and the speech engine.
        const std::string info = web_.get("/info.html", {"-b", tech}).body;
        EXPECT_NE(info.find("<td>lib.</td><td>epdc</td><td>3.9.2.196</td>"), std::string::npos) << info;
        EXPECT_NE(info.find("<td>lib.</td><td>solarCharger</td><td>1.0.0</td>"), std::string::npos) << info;
        EXPECT_NE(info.find("<td>lib.</td><td>tts</td><td>eSpeak NG "), std::string::npos) << info;

        ASSERT_NO_FATAL_FAILURE(stopCleanly(kStopMs));
        server.stop();
        ovra_.reset();
    }
}

// The modem's signal in the status answer and the measurement record: the
// simulated modem unlocks its SIM, registers at home on E-UTRAN and answers
// its scripted received signal strength indication, which the modem control
// turns into dBm and a condition.
TEST_F(SignFacts, StatusAndMeasurementLogTellTheModemsSignal) {
    const modemsim::ModemScript modem;
    std::remove((work_ + "/log_1.log").c_str());
    seed("<device timezone=\"UTC\"/><serverConnection server=\"127.0.0.1\" ena=\"false\"/>"
         "<log envLog=\"1\"><interval slow=\"2\" fast=\"2\"/></log>"
         "<basic bidMig=\"true\" mobileEna=\"true\"/><mobileCommunication pin=\"" +
             modem.pin + "\"><smsControl userEnabled=\"true\"/></mobileCommunication>",
         {kTech});
    writeBoard(0);
    std::vector<std::string> env = devices(false);
    env.push_back("OVRA_SIM_MODEM=1");
    ASSERT_NO_FATAL_FAILURE(start(env));
    const std::string tech = sessionOf("tech");
    ASSERT_FALSE(tech.empty());

    // RSSI 0..31 is -113 dBm in 2 dB steps; 20 and above is "excellent".
    ASSERT_GE(modem.rssi, 20);
    ASSERT_LT(modem.rssi, 32);
    ASSERT_EQ(modem.regState, 1);
    ASSERT_EQ(modem.act, 7);
    const int dBm = 2 * modem.rssi - 113;
    const std::string expected =
        "idle (rssi: " + std::to_string(dBm) + "dBm, excellent)<br/>registered (home) - E-UTRAN";
    // The modem control powers the modem 15 s after the start.
    ASSERT_TRUE(ovra_->waitForOutput("umts: start daemon -> idle", kModemMs)) << output();
    EXPECT_EQ(waitForMember(tech, "mobileState", [&](const std::string& v) { return v == expected; }), expected);

    const std::string signal = "\"mR\":" + std::to_string(dBm) + ",";
    std::string log;
    EXPECT_TRUE(waitUntil(
        [&] {
            log = fileText(work_ + "/log_1.log");
            return log.find(signal) != std::string::npos;
        },
        kStateMs))
        << log;
    ASSERT_NO_FATAL_FAILURE(stopCleanly(kStopMs));
}

// The visually handicapped mode in the status answer: key 0 held longer
// than the activation time switches it on for the active time, counted as
// one activation; afterwards it is off again.  Without an operation mode
// it is deactivated.
TEST_F(SignFacts, StatusAnswerFollowsTheVisuallyHandicappedMode) {
    struct Case {
        int opMode;
        const char* idle;
    };
    const Case cases[] = {{1, "not active"}, {0, "deactivated"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opMode);
        seed("<device timezone=\"UTC\"/><serverConnection server=\"127.0.0.1\" ena=\"false\"/>"
             "<basic bidMig=\"true\" vhcmEna=\"true\"/><vhcm opMode=\"" +
                 std::to_string(c.opMode) + "\"/>",
             {kTech});
        writeBoard(0);
        ASSERT_NO_FATAL_FAILURE(start(devices(false)));
        const std::string tech = sessionOf("tech");
        ASSERT_FALSE(tech.empty());
        EXPECT_EQ(waitForMember(tech, "stateVisHcMode", [&](const std::string& v) { return v == c.idle; }), c.idle);
        if (c.opMode != 0) {
            ASSERT_EQ(key(tech, "keyDown", 0).status, 200);
            ASSERT_TRUE(ovra_->waitForOutput("keyC: key[0] pressed", kStateMs)) << output();
            // Held beyond the 3 s activation time; the active time is 15 s.
            const std::string active = waitForMember(
                tech, "stateVisHcMode", [](const std::string& v) { return v.rfind("active, deactivating in ", 0) == 0; });
            ASSERT_EQ(active.rfind("active, deactivating in ", 0), 0u) << active;
            const int left = std::stoi(active.substr(24));
            EXPECT_GE(left, 1) << active;
            EXPECT_LE(left, 15) << active;
            EXPECT_NE(output().find("prxy: change display mode: 'normal' --> 'vhcm'"), std::string::npos)
                << output();
            int64_t activations = -1;
            EXPECT_TRUE(status(tech).getInt("vhcmActivationCnt", activations));
            EXPECT_EQ(activations, 1);
            EXPECT_EQ(key(tech, "keyUp", 0).status, 200);
            // The countdown ends the mode.
            EXPECT_EQ(waitForMember(tech, "stateVisHcMode", [&](const std::string& v) { return v == c.idle; }),
                      c.idle);
            EXPECT_NE(output().find("prxy: change display mode: 'vhcm' --> 'normal'"), std::string::npos)
                << output();
        }
        ASSERT_NO_FATAL_FAILURE(stopCleanly(kStopMs));
        ovra_.reset();
    }
}

// The server link answers at the board record's serial as the sign's
// address and at no other, and the start-up's own-address step leaves the
// link alone when the serial is the one the link started with: one
// connection per link, none dropped.
TEST_F(SignFacts, ServerLinkAnswersAtTheBoardRecordsSerial) {
    pk_testServer server;
    ASSERT_TRUE(server.start(0));
    seed("<device timezone=\"UTC\"/><serverConnection server=\"127.0.0.1\" port=\"" + std::to_string(server.port()) +
             "\"/>",
         {kTech});
    writeBoard(0);
    ASSERT_NO_FATAL_FAILURE(start(devices(false)));
    ASSERT_TRUE(server.waitForDevice(kStateMs)) << output();
    // The step comes before the synchronisation's role.
    ASSERT_TRUE(ovra_->waitForOutput("prxy: sync role:", kStartMs)) << output();
    EXPECT_NE(output().find("prxy: bid content changed, NO AUTO SAVE"), std::string::npos) << output();

    struct Case {
        uint32_t address;
        bool answered;
    };
    const Case cases[] = {{kSerial, true}, {kSerial + 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        pk_messageStateReq request(4);
        tBlob reply;
        EXPECT_EQ(server.request(request, c.address, c.answered ? 20 : 5, reply), c.answered);
    }
    std::string records;
    for (const std::string& r : server.records()) records += r + "\n";
    EXPECT_EQ(countOf(records, "\"dir\":\"connect\""), 2u) << records;
    EXPECT_EQ(records.find("\"dir\":\"disconnect\""), std::string::npos) << records;
    ASSERT_NO_FATAL_FAILURE(stopCleanly(kStopMs));
    server.stop();
}

// The measurement record of the log: the module's case temperature and
// humidity, the panels' mean temperature (the simulated board's thermistors
// read 22 °C) and the board record's serial; without the module the "none"
// values.
TEST_F(SignFacts, MeasurementLogCarriesTheSensorsAndTheSerial) {
    struct Case {
        bool aux;
        const char* temperatureAndHumidity;
    };
    // Without the module the humidity's "none" (200) is cut to 7 bits.
    const Case cases[] = {{true, "\"tC\":21,\"hC\":45,"}, {false, "\"tC\":120,\"hC\":72,"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aux ? "with module" : "without");
        std::remove((work_ + "/log_1.log").c_str());
        seed("<device timezone=\"UTC\"/><serverConnection server=\"127.0.0.1\" ena=\"false\"/>"
             "<log envLog=\"1\"><interval slow=\"2\" fast=\"2\"/></log>",
             {kTech});
        writeBoard(0);
        ASSERT_NO_FATAL_FAILURE(start(devices(c.aux)));
        if (c.aux) {
            ASSERT_TRUE(ovra_->waitForOutput("axx : notify 'on ready'", kStartMs)) << output();
        }
        // A record written once the module's first reading and the panels'
        // mean are in (the first records after the start may precede them).
        std::string log;
        EXPECT_TRUE(waitUntil(
            [&] {
                log = fileText(work_ + "/log_1.log");
                return log.find(c.temperatureAndHumidity) != std::string::npos &&
                       log.find("\"tD\":22,") != std::string::npos;
            },
            kStateMs))
            << log;
        EXPECT_NE(log.find("\"dId\":\"D4711\""), std::string::npos) << log;
        // The modem control runs without a modem: no signal.
        EXPECT_NE(log.find("\"mR\":-1,"), std::string::npos) << log;
        ASSERT_NO_FATAL_FAILURE(stopCleanly(kStopMs));
        ovra_.reset();
    }
}

// The panels' thermistors of the simulated board, set to 30 °C, reach the
// overview's status answer and the measurement record, each panel and
// their mean; the heating stays off.
TEST_F(SignFacts, PanelThermistorsReachTheOverviewAndTheMeasurementLog) {
    std::remove((work_ + "/log_1.log").c_str());
    seed("<device timezone=\"UTC\"/><serverConnection server=\"127.0.0.1\" ena=\"false\"/>"
         "<log envLog=\"1\"><interval slow=\"2\" fast=\"2\"/></log>",
         {kTech});
    writeBoard(12600);
    std::vector<std::string> env = devices(false);
    env.push_back("OVRA_SIM_EPDC_TEMP=30");
    ASSERT_NO_FATAL_FAILURE(start(env));
    const std::string tech = sessionOf("tech");
    ASSERT_FALSE(tech.empty());
    EXPECT_EQ(waitForMember(tech, "t2", [](const std::string& v) { return v == "30.00"; }), "30.00");
    EXPECT_EQ(status(tech).getString("t3"), "30.00");
    std::string log;
    EXPECT_TRUE(waitUntil(
        [&] {
            log = fileText(work_ + "/log_1.log");
            return log.find("\"tD\":30,\"tD1\":30,\"tD2\":30,") != std::string::npos;
        },
        kStateMs))
        << log;
    EXPECT_EQ(log.find("\"h\":true,"), std::string::npos) << log;
    EXPECT_EQ(output().find("overtemperature"), std::string::npos) << output();
    ASSERT_NO_FATAL_FAILURE(stopCleanly(kStopMs));
}

// The measurement record's heating bit follows the panels' heating: on
// while panels reading 0 °C are heated, off while they read 25 °C.
TEST_F(SignFacts, MeasurementLogTellsWhetherThePanelsAreHeated) {
    struct Case {
        const char* panelTemperature;
        bool heated;
    };
    const Case cases[] = {{"0", true}, {"25", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("panels at ") + c.panelTemperature);
        std::remove((work_ + "/log_1.log").c_str());
        std::string temperatures;
        for (const char* panel : {"1", "2", "3", "4"})
            temperatures += std::string("<optionInt name=\"testTempD") + panel + "\" value=\"" + c.panelTemperature +
                            "\"/>";
        seed("<device timezone=\"UTC\"/><serverConnection server=\"127.0.0.1\" ena=\"false\"/>"
             "<log envLog=\"1\"><interval slow=\"2\" fast=\"2\"/></log>"
             "<measuring><temperature source=\"ignore\"/></measuring><heating mode=\"0\"/><options>" +
                 temperatures + "</options>",
             {kTech});
        writeBoard(12600);
        ASSERT_NO_FATAL_FAILURE(start(devices(true)));
        ASSERT_TRUE(ovra_->waitForOutput("axx : notify 'on ready'", kStartMs)) << output();
        // A record of the panels' temperature with the heating bit expected.
        const std::string temperature = std::string("\"tD\":") + c.panelTemperature + ",";
        const std::string heating = c.heated ? "\"h\":true," : "\"h\":false,";
        std::string log;
        EXPECT_TRUE(waitUntil(
            [&] {
                log = fileText(work_ + "/log_1.log");
                std::istringstream lines(log);
                for (std::string line; std::getline(lines, line);)
                    if (line.find(temperature) != std::string::npos && line.find(heating) != std::string::npos)
                        return true;
                return false;
            },
            kStateMs))
            << log;
        EXPECT_EQ(output().find("plat: activate heating") != std::string::npos, c.heated) << output();
        // Warm panels are never heated.
        if (!c.heated) {
            EXPECT_EQ(log.find("\"h\":true,"), std::string::npos) << log;
        }
        ASSERT_NO_FATAL_FAILURE(stopCleanly(kStopMs));
        ovra_.reset();
    }
}

// Heating the panels: the engine heats the 12 V circuit of a 12.6 ohm
// heater while the panels read 0 °C; the statistics count 12.6 V squared
// over 12.6 ohm, and the module hears of the heating going on and off.
// The main loop's heartbeat tells the online reason once a minute.
TEST_F(SignFacts, HeatingIsCountedAndTheModuleHearsOfBothSwitches) {
    seed("<device timezone=\"UTC\"/><serverConnection server=\"127.0.0.1\" ena=\"false\"/>"
         "<measuring><temperature source=\"ignore\"/></measuring><heating mode=\"0\"/>"
         "<options><optionInt name=\"testTempD1\" value=\"0\"/><optionInt name=\"testTempD2\" value=\"0\"/>"
         "<optionInt name=\"testTempD3\" value=\"0\"/><optionInt name=\"testTempD4\" value=\"0\"/></options>",
         {kTech});
    writeBoard(12600);
    ASSERT_NO_FATAL_FAILURE(start(devices(true)));
    const std::string tech = sessionOf("tech");
    ASSERT_FALSE(tech.empty());
    ASSERT_TRUE(ovra_->waitForOutput("axx : notify 'on ready'", kStartMs)) << output();

    ASSERT_TRUE(ovra_->waitForOutput("plat: activate heating", kStateMs)) << output();
    EXPECT_EQ(waitForMember(tech, "powHeat", [](const std::string& v) { return v == "12.60"; }), "12.60");
    EXPECT_EQ(status(tech).getString("heatState12"), "1");
    EXPECT_TRUE(ovra_->waitForOutput("ax5 : successful set param 'heating'", kStateMs)) << output();
    const size_t onSends = countOf(output(), "ax5 : successful set param 'heating'");

    // Warm panels end the heating; switching off is sent five times.
    testPoll(tech, "&simTmp1=25&simTmp2=25&simTmp3=25&simTmp4=25");
    ASSERT_TRUE(ovra_->waitForOutput("prxy: deactivate heating", kStateMs)) << output();
    EXPECT_TRUE(waitUntil([&] { return countOf(output(), "ax5 : successful set param 'heating'") >= onSends + 5; },
                          kStateMs))
        << output();
    EXPECT_EQ(waitForMember(tech, "powHeat", [](const std::string& v) { return v == "0.00"; }), "0.00");

    EXPECT_TRUE(ovra_->waitForOutput("main: hb(or:", 90000)) << output();
    ASSERT_NO_FATAL_FAILURE(stopCleanly(kStopMs));
    // The statistics file keeps the heating energy.
    const std::string stats = fileText(work_ + "/statistics.stat");
    const size_t at = stats.find("energyHeat_kWh=");
    ASSERT_NE(at, std::string::npos) << stats;
    EXPECT_GT(std::stod(stats.substr(at + 15)), 0.0) << stats;
}

// The server link's statistics answer counts the heating: a 230 V heating
// (200 W a circuit) runs while the panels read 0 °C and stops when they
// read 25 °C.  Without the module no supply is measured, so the sign's own
// energy stays 0 and the answer's energy is the heating's kWh divided by
// 1000, as the statistics file keeps it.
TEST_F(SignFacts, ServerStatisticsCountTheHeatingEnergy) {
    pk_testServer server;
    ASSERT_TRUE(server.start(0));
    seed("<device timezone=\"UTC\"/><serverConnection server=\"127.0.0.1\" port=\"" +
             std::to_string(server.port()) +
             "\"/><measuring><temperature source=\"ignore\"/></measuring><heating mode=\"0\"/>"
             "<options><optionInt name=\"testTempD1\" value=\"0\"/><optionInt name=\"testTempD2\" value=\"0\"/>"
             "<optionInt name=\"testTempD3\" value=\"0\"/><optionInt name=\"testTempD4\" value=\"0\"/></options>",
         {kTech});
    writeBoard(0, 1);
    ASSERT_NO_FATAL_FAILURE(start(devices(false)));
    const std::string tech = sessionOf("tech");
    ASSERT_FALSE(tech.empty());
    ASSERT_TRUE(server.waitForDevice(kStateMs)) << output();

    ASSERT_TRUE(ovra_->waitForOutput("prxy: enable heating (230V)", kStateMs)) << output();
    EXPECT_EQ(waitForMember(tech, "powHeat", [](const std::string& v) { return v == "200.00"; }), "200.00");
    EXPECT_EQ(status(tech).getString("powOwn"), "0");
    testPoll(tech, "&simTmp1=25&simTmp2=25&simTmp3=25&simTmp4=25");
    ASSERT_TRUE(ovra_->waitForOutput("prxy: deactivate heating", kStateMs)) << output();
    EXPECT_EQ(waitForMember(tech, "powHeat", [](const std::string& v) { return v == "0.00"; }), "0.00");

    pk_messageStatisticsReq request(4);
    tBlob reply;
    ASSERT_TRUE(server.request(request, kSerial, 20, reply)) << output();
    std::unique_ptr<pk_message> message(pk_message::getMessage(&reply));
    ASSERT_TRUE(message && message->type() == pk_message::TYPE_STATISTICS_RSP);
    const double energy = static_cast<pk_messageStatisticsRsp*>(message.get())->getEnergy_kWh();
    ASSERT_NO_FATAL_FAILURE(stopCleanly(kStopMs));
    server.stop();

    const std::string stats = fileText(work_ + "/statistics.stat");
    const auto valueOf = [&](const std::string& key) {
        const size_t at = stats.find(key + "=");
        return at == std::string::npos ? -1.0 : std::stod(stats.substr(at + key.size() + 1));
    };
    EXPECT_EQ(valueOf("energyOwn_Ws"), 0.0) << stats;
    const double heat_kWh = valueOf("energyHeat_kWh");
    // At least a second of 200 W.
    EXPECT_GE(heat_kWh, 200.0 / 3600000.0) << stats;
    EXPECT_DOUBLE_EQ(energy, heat_kWh / 1000.0) << stats;
}

} // namespace
