// The engine's bench tools against the simulated chip: the antenna
// sweeps find the capacitance the chip's antenna model peaks at, the timing
// tests count the reads the chip was set to need, the small queries answer
// what the chip holds.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

#include "band_scan_fixture.h"
#include "chip_opcodes.h"

namespace {

using dabtest::component;
using dabtest::ensemble;
using dabtest::service;

// This is the first Band III table entry, the frequency every test in this file lists alone.
constexpr uint32_t kFrequency = 174928;

class BenchTools : public dabtest::BandScanTest {
protected:
    // One ensemble on the only frequency of the list.
    void oneEnsemble(dabsim::Ensemble e) {
        startUp();
        // The ensemble is always moved to kFrequency, whatever frequency it was built with.
        e.frequencyKHz = kFrequency;
        chip().addEnsemble(e);
        const uint32_t f = kFrequency;
        ASSERT_EQ(engine->SetFrequencyList_DAB(1, &f), SUCCESS);
    }
    dabsim::Ensemble plain() {
        dabsim::Ensemble e = ensemble(kFrequency, 0x1001, {service(0xD001, "Radio One", {component(0x10, "Main")})});
        // This bit rate is what the metrics test expects as CURRENT_AUDIO_INFO__BIT_RATE.
        e.services[0].audioBitRate = 128;
        return e;
    }
    // Antenna capacitances of the tunes the chip saw.
    std::vector<uint16_t> tunedCapacitances() {
        std::vector<uint16_t> out;
        for (const auto& c : chip().commands())
            if (c[0] == OP_DAB_TUNE_FREQ) out.push_back(uint16_t(c[4] | c[5] << 8));
        return out;
    }
    // The number after "count " in the first log line holding prefix.
    int countIn(const std::string& prefix) {
        for (const std::string& line : logLines.lines()) {
            const size_t at = line.find(prefix);
            // The +6 skips "count" and the space after it, so "idx 0, count 17" yields 17. If no
            // line matches, the result is -1.
            if (at != std::string::npos) return std::stoi(line.substr(line.find("count", at) + 6));
        }
        return -1;
    }
};

TEST_F(BenchTools, PeakCapacitanceIsWhereTheAntennaModelPeaks) {
    struct Case {
        uint16_t peak;
        int16_t rssi;
        uint16_t best;
    } cases[] = {{37, 4000, 37}, {90, -500, 90}, {0, 100, 1}};  // 0: flat, the first one wins
    for (const Case& c : cases) {
        dabsim::Ensemble e = plain();
        e.antcapPeak = c.peak;
        e.highResolutionRssi = c.rssi;
        oneEnsemble(e);
        chip().clearCommands();
        std::ostringstream out;
        uint16_t best = 0;
        ASSERT_EQ(engine->Test_DeterminePeakANTCAP_DAB(0, &best, out), SUCCESS) << c.peak;
        EXPECT_EQ(best, c.best) << c.peak;
        EXPECT_EQ(engine->antennaCapacitance(), 1) << c.peak;  // the start-up value again
        const std::vector<uint16_t> tuned = tunedCapacitances();
        ASSERT_EQ(tuned.size(), 128u);
        EXPECT_EQ(tuned.front(), 1);
        EXPECT_EQ(tuned.back(), 128);
        EXPECT_EQ(out.str().rfind("Test_DeterminePeakANTCAP_DAB\nantcount: 1\n", 0), 0u);
        EXPECT_NE(out.str().find("antcount: 128\n"), std::string::npos);
    }
    uint16_t best = 7;
    // A null result pointer is refused before any tuning.
    EXPECT_EQ(engine->Test_DeterminePeakANTCAP_DAB(0, nullptr), INVALID_INPUT);
    // Once every transfer fails, the sweep reports COMMAND_ERROR, writes 0 to best and still
    // restores capacitance 1.
    bridge().failTransfers(100000);
    std::ostringstream out;
    EXPECT_EQ(engine->Test_DeterminePeakANTCAP_DAB(0, &best, out), COMMAND_ERROR);
    EXPECT_EQ(best, 0);
    EXPECT_EQ(engine->antennaCapacitance(), 1);
}

TEST_F(BenchTools, CapacitanceTablePrintsTheAveragesAndLeavesTheLastPlusOne) {
    dabsim::Ensemble e = plain();
    e.antcapPeak = 37;
    e.rssiPerAntcapStep = 25;
    oneEnsemble(e);
    // The stream supplies the frequency index, here 0.
    std::istringstream in("0\n");
    std::ostringstream out;
    ASSERT_EQ(engine->Test_ANTCAP_DAB(in, out), SUCCESS);
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("Test_ANTCAP_DAB\nANTCAP_DAB\t avgRSSI\nIndex: ", 0), 0u) << text;
    // The RSSI falls 25 per step from 4000 at the peak, 37. One step away, 38 gives 3975.
    // Capacitance 1 is 36 steps away and gives 4000 − 900 = 3100. Capacitance 128 is 91 steps away
    // and gives 4000 − 2275 = 1725.
    EXPECT_NE(text.find("\t1\t3100\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t37\t4000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t38\t3975\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t128\t1725\n"), std::string::npos) << text;
    // The table leaves the capacitance one past its last row, 129, and the next tune sends that
    // value.
    EXPECT_EQ(engine->antennaCapacitance(), 129);
    chip().clearCommands();
    ASSERT_EQ(engine->_DAB_tune(0), SUCCESS);
    EXPECT_EQ(tunedCapacitances(), std::vector<uint16_t>{129});

    std::istringstream none("next");
    std::ostringstream refused;
    // Input that is not a number is refused with a message on the output stream.
    EXPECT_EQ(engine->Test_ANTCAP_DAB(none, refused), INVALID_INPUT);
    EXPECT_NE(refused.str().find("no frequency index given"), std::string::npos);
}

TEST_F(BenchTools, TuneTimeCountsTheStatusReadsUntilTheTuneCompletes) {
    oneEnsemble(plain());
    chip().setTuneDelay(20);
    ASSERT_EQ(engine->TuneTimeTest(), SUCCESS);
    // Of the 20 status reads the chip takes to tune, the ready checks of the
    // tune command and of its property write take three.
    EXPECT_EQ(countIn("TuneTimeTest: idx 0,"), 17);
    EXPECT_TRUE(logLines.contains("TuneTimeTest: idx 40, count "));
    // Each idx 0 line carries the elapsed milliseconds and a minimum.
    for (const std::string& line : logLines.lines())
        if (line.find("TuneTimeTest: idx 0,") != std::string::npos) {
            EXPECT_NE(line.find("delta t: "), std::string::npos);
            EXPECT_NE(line.find(" ms (min: "), std::string::npos);
        }
}

TEST_F(BenchTools, EnsembleTimeCountsTheSignalQueriesUntilAcquisition) {
    struct Case {
        unsigned delay;
        int count;
    } cases[] = {{0, 1}, {7, 7}, {40, 40}};
    for (const Case& c : cases) {
        oneEnsemble(plain());
        chip().setAcquisitionDelay(c.delay);
        ASSERT_EQ(engine->FindEnsembleTime(0), SUCCESS) << c.delay;
        EXPECT_TRUE(logLines.contains(
            "find ensamble time (count: " + std::to_string(c.count) + ") tm2 - tm1: "))
            << c.delay;
    }
}

TEST_F(BenchTools, EnsembleTimeGivesUpWhenNothingIsAcquired) {
    startUp();
    const uint32_t f = kFrequency;  // no ensemble there
    ASSERT_EQ(engine->SetFrequencyList_DAB(1, &f), SUCCESS);
    // With no ensemble the engine gives up after 2000 queries and reports TIMEOUT.
    EXPECT_EQ(engine->FindEnsembleTime(0), TIMEOUT);
    EXPECT_TRUE(logLines.contains("find ensamble time (count: 2000)"));

    // A tune that never completes also ends in TIMEOUT.
    chip().setTuneDelay(1000);  // the tune does not complete
    EXPECT_EQ(engine->FindEnsembleTime(0), TIMEOUT);
}

TEST_F(BenchTools, DataTestDrainsTheServiceDataUpToAnOverflow) {
    oneEnsemble(plain());
    ASSERT_EQ(engine->ScanBandAndTune_DAB(true), SUCCESS);
    ASSERT_EQ(engine->_DAB_start_service_from_list(0xD001, 0x10), SUCCESS);
    dabsim::DataBlock overflow;
    overflow.overflow = true;
    // Three blocks are queued, the first flagged as an overflow, and all of them are drained.
    overflow.payload = {1, 2, 3};
    dabsim::DataBlock block;
    block.payload = {4, 5};
    chip().queueData(overflow);
    chip().queueData(block);
    chip().queueData(block);
    EXPECT_EQ(engine->GetDataTest(), SUCCESS);
    EXPECT_EQ(chip().queuedData(), 0u);

    chip().queueData(block);
    // With the cancel flag already set, the call returns TIMEOUT without reading the queued block.
    const std::atomic<bool> cancel{true};
    engine->setCancelFlag(&cancel);
    EXPECT_EQ(engine->GetDataTest(), TIMEOUT);
    EXPECT_EQ(chip().queuedData(), 1u);
    // Clearing the flag lets the following call run uncancelled.
    engine->setCancelFlag(nullptr);

    bridge().failTransfers(100000);
    EXPECT_EQ(engine->GetDataTest(), COMMAND_ERROR);
}

TEST_F(BenchTools, MetricsRssiAndStatusOfTheTunedEnsemble) {
    dabsim::Ensemble e = plain();
    e.highResolutionRssi = 1234;
    e.rssi = 42;
    oneEnsemble(e);
    ASSERT_EQ(engine->ScanBandAndTune_DAB(true), SUCCESS);
    ASSERT_EQ(engine->_DAB_start_service_from_list(0xD001, 0x10), SUCCESS);
    // rssi() reports the high-resolution value 1234, while the metrics RSSI line shows the other
    // value, 42.
    EXPECT_EQ(engine->rssi(), 1234);
    EXPECT_TRUE(engine->SeekTuneCompleteCheck());

    engine->PrintCurrentDabMetrics();
    for (const char* line : {"current metrics: ACQ: 1", "current metrics: CNR: 25",
                             "current metrics: CURRENT_AUDIO_INFO__BIT_RATE: 128",
                             "current metrics: CURRENT_AUDIO_INFO__MODE: 0", "current metrics: EID: 4097",
                             "current metrics: FREQUENCY_INDEX: 0", "current metrics: RSSI: 42",
                             "current metrics: SNR: 20", "current metrics: VALID: 1"})
        EXPECT_TRUE(logLines.contains(line)) << line;

    // Seventeen bytes hold the 16-character padded label plus its terminator. "Ensemble" is the
    // label that ensemble() gives every simulated ensemble.
    uint8_t name[17] = {};
    ASSERT_EQ(engine->GetCurrentEnsembleNameString_DAB(name), SUCCESS);
    EXPECT_STREQ(reinterpret_cast<const char*>(name), "Ensemble        ");
    EXPECT_EQ(engine->GetCurrentEnsembleNameString_DAB(nullptr), INVALID_INPUT);

    // With a 50-read tune delay, the tune is not yet complete when the check runs.
    chip().setTuneDelay(50);
    ASSERT_EQ(engine->_DAB_tune(0), SUCCESS);
    EXPECT_FALSE(engine->SeekTuneCompleteCheck());

    bridge().failTransfers(100000);
    // Once transfers fail, rssi() returns -1 and the status reads CTS 0, with the failure logged.
    EXPECT_EQ(engine->rssi(), -1);
    EXPECT_EQ(engine->GetSi4684Status().CTS, 0);
    EXPECT_TRUE(logLines.contains("GetSi4684Status failed"));
}

TEST_F(BenchTools, CalibrationPropertiesAndFrequencyList) {
    startUp();
    uint16_t varm = 0, varb = 0;
    uint8_t cfg = 9;
    // These values are the ones start-up wrote to properties 0x1710, 0x1711 and 0x1712. Any mode
    // other than RADIO_MODE_DAB is refused.
    ASSERT_EQ(engine->calibrationGetFrontEndArgs(cDabBandScan::RADIO_MODE_DAB, &varm, &varb, &cfg), SUCCESS);
    EXPECT_EQ(varm, 0xF780);
    EXPECT_EQ(varb, 0x01C0);
    EXPECT_EQ(cfg, 0);
    EXPECT_EQ(engine->calibrationGetFrontEndArgs(1, &varm, &varb, &cfg), INVALID_INPUT);

    uint16_t value = 0;
    // The property number is passed as its high and low bytes: 0xB2, 0x01 reads 0xB201.
    ASSERT_EQ(engine->_get_property(0xB2, 0x01, &value), SUCCESS);
    EXPECT_EQ(value, 6);  // DAB_VALID_RSSI_THRESHOLD as start-up set it
    ASSERT_EQ(engine->_get_property(0x17, 0x10, &value), SUCCESS);
    EXPECT_EQ(value, 0xF780);

    const uint32_t f[3] = {174928, 176640, 178352};
    ASSERT_EQ(engine->SetFrequencyList_DAB(3, f), SUCCESS);
    uint32_t got[35] = {};
    uint8_t count = 0;
    ASSERT_EQ(engine->GetFrequencyList_DAB(35, &count, got), SUCCESS);
    EXPECT_EQ(std::vector<uint32_t>(got, got + count), std::vector<uint32_t>(f, f + 3));
    // A smaller maximum cuts the copy: at most two entries, and count reports 2.
    ASSERT_EQ(engine->GetFrequencyList_DAB(2, &count, got), SUCCESS);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(engine->GetFrequencyList_DAB(2, nullptr, got), INVALID_INPUT);
}

TEST(BenchToolsText, UpperCaseTouchesOnlyAsciiLetters) {
    // '`' sits just below 'a' and '{' just above 'z', so they and byte 0xE4 test the edges of the
    // letter range. Only a–z change.
    const char in[] = "az AZ09-\xE4{`";
    const char out[] = "AZ AZ09-\xE4{`";
    for (size_t i = 0; i + 1 < sizeof in; ++i) EXPECT_EQ(cDabBandScan::_convert_ASCII_upper(in[i]), out[i]) << i;
}

} // namespace
