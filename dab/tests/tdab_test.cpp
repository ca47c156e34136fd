// The tuner thread against the simulated receiver board: the owner's road
// from firmware to a running service, queued tasks, acquisition loss and
// stopping while a scan runs.  Chip waits pass on the test clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "band_scan.h"
#include "cy_serial.h"
#include "dab/tDAB.h"
#include "dabsim/receiver_board.h"
#include "kt/clock.h"
#include "kt/tFile.h"
#include "data_group_builder.h"
#include "sim/board.h"
#include "testsupport/temp_dir.h"
#include "testsupport/time_scale.h"

namespace {

// The library log, with a hook that runs on the logging thread.
struct LogSink {
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    static std::function<void(const std::string&)>& hook() {
        static std::function<void(const std::string&)> h;
        return h;
    }
    // The hook is copied under the lock and called outside it. A hook that blocks the logging
    // thread, as in StoppingDuringAScanEndsIt, therefore does not hold the mutex, and count() on
    // the test thread keeps working.
    static void collect(tString line) {
        std::function<void(const std::string&)> h;
        {
            std::lock_guard<std::mutex> l(mutex());
            lines().push_back(line);
            h = hook();
        }
        if (h) h(line);
    }
    // This clears the collected lines and replaces the hook in one locked step. Calling it with no
    // argument removes the hook.
    static void reset(std::function<void(const std::string&)> h = nullptr) {
        std::lock_guard<std::mutex> l(mutex());
        lines().clear();
        hook() = std::move(h);
    }
    static unsigned count(const std::string& part) {
        std::lock_guard<std::mutex> l(mutex());
        unsigned n = 0;
        for (const std::string& line : lines()) n += line.find(part) != std::string::npos;
        return n;
    }
};

// What the data callbacks received, on the "libDab" thread.
struct Received {
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& items() {
        static std::vector<std::string> i;
        return i;
    }
    static void file(tBlob* blob, unsigned short, tString name) {
        std::lock_guard<std::mutex> l(mutex());
        // A null blob records only the name. A file with a blob records name=content, which lets
        // the MOT test tell the two callbacks apart.
        items().push_back(name + (blob ? "=" + std::string(blob->bytes().begin(), blob->bytes().end()) : ""));
    }
    static std::vector<std::string> all() {
        std::lock_guard<std::mutex> l(mutex());
        return items();
    }
    static void reset() {
        std::lock_guard<std::mutex> l(mutex());
        items().clear();
    }
};

dabsim::Ensemble ensemble(uint32_t frequency, uint16_t eid, uint32_t sid, uint16_t cid, const std::string& label) {
    dabsim::Ensemble e;
    e.frequencyKHz = frequency;
    e.eid = eid;
    e.label = "Ensemble";
    dabsim::Service s;
    s.sid = sid;
    s.label = label;
    dabsim::Component c;
    c.cid = cid;
    c.label = label;
    s.components.push_back(c);
    e.services.push_back(s);
    return e;
}

class TunerThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogSink::reset();
        startTuner();
    }
    // The tuner is destroyed first, so its thread has stopped logging before the sink's lines and
    // hook are cleared.
    void TearDown() override {
        dab.reset();
        LogSink::reset();
    }

    void startTuner() {
        Received::reset();
        // The list file path is passed to the tuner. The log and file callbacks are the static
        // collectors above.
        dab = std::make_unique<tDAB>(listFile, &LogSink::collect, &Received::file, nullptr, nullptr);
        dab->logMax();
        ASSERT_TRUE(dab->openPort());
        dab->setRomPatchFile(dir.file("patch.bin", std::vector<uint8_t>(64, 0x11)));
        dab->setSiFirmwareFile(dir.file("firmware.bin", std::vector<uint8_t>(9000, 0x22)));
        dab->setDataFeed("127.0.0.1", 0, dir.path());
        // Out of the one-second pause of a paused pass, so that tasks start at once.
        dab->recvMotData();
    }

    // Polls in real time; the test clock moves on by step_ms each poll.
    bool waitFor(const std::function<bool()>& done, int64_t step_ms = 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::scaledMs(30000));
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (step_ms) clock->advanceMs(step_ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    void loadFirmware() {
        dab->loadFirmware(true, true, true);
        ASSERT_TRUE(waitFor([&] { return dab->firmwareLoaded.load(); }));
    }

    dabsim::Receiver& chip() { return *board.receiver; }

    // Members are built in declaration order. board attaches to simBoard, which must already
    // exist, and listFile names a file inside dir.
    kt::ScopedManualClock clock;
    sim::Board simBoard;
    dabsim::ReceiverBoard board =
        dabsim::attachReceiverBoard(simBoard, cCySerial::kVendorId, cCySerial::kProductId);
    testsupport::TempDir dir;
    std::string listFile = dir.name("dabScan.bin");
    std::unique_ptr<tDAB> dab;
};

TEST_F(TunerThreadTest, OwnerRoadFromFirmwareToARunningService) {
    EXPECT_STREQ(tDAB::version(), "1.2.0.147");
    chip().addEnsemble(ensemble(174928, 0x1001, 0xD001, 0x10, "One"));
    chip().addEnsemble(ensemble(183648, 0x1002, 0xD002, 0x20, "Two"));
    chip().addEnsemble(ensemble(229072, 0x1003, 0xD003, 0x30, "Three"));
    loadFirmware();
    EXPECT_EQ(chip().powerState(), 3);

    // Frequency 0 scans the whole band. The chip then holds all 35 Band III frequencies, and the
    // third ensemble, at 229072 kHz, sits at index 34, the last one.
    dab->scan(0);
    // The scan's task logs its end after it marked the tuner ready.
    ASSERT_TRUE(waitFor([&] { return LogSink::count("scan finished (o0), took ") > 0; }));
    EXPECT_TRUE(dab->ready);
    EXPECT_EQ(chip().frequencyList(),
              std::vector<uint32_t>(cDabBandScan::kBandIII_kHz, cDabBandScan::kBandIII_kHz + 35));
    EXPECT_EQ(dab->serviceCount(), 3u);
    EXPECT_EQ(LogSink::count("scan finished (o0), took "), 1u);
    // A band scan leaves saving the list to the owner.
    EXPECT_FALSE(tFileInfo::exists((listFile + ".xml").c_str()));
    const std::string saved = dir.name("saved");
    EXPECT_TRUE(dab->saveServiceList(saved));
    EXPECT_TRUE(tFileInfo::exists((saved + ".xml").c_str()));

    tDabServiceList list;
    ASSERT_TRUE(dab->getServiceList(&list));
    ASSERT_EQ(list.services.size(), 3u);
    EXPECT_EQ(list.services[2]->fIdx, 34);
    EXPECT_FALSE(dab->getServiceList(nullptr));

    dab->startService(0xD002, 0x20);
    ASSERT_TRUE(waitFor([&] { return dab->serviceStarted.load(); }));
    EXPECT_EQ(chip().runningService(), std::make_pair(0xD002u, 0x20u));
    EXPECT_EQ(dab->metrics().frequencyIndex, 5);

    // The ensemble fades: the next metrics refresh stops the service and
    // tells the owner, who starts it again once it is back.
    chip().loseAcquisition();
    // Steps of 1000 ms on the test clock let the tuner reach its next metrics refresh, which
    // notices the lost acquisition.
    ASSERT_TRUE(waitFor([&] { return !dab->serviceStarted.load(); }, 1000));
    EXPECT_FALSE(dab->metrics().valid & DAB_METRIC_VALID);
    chip().regainAcquisition();
    dab->startService(0, 0);  // the stored pair
    ASSERT_TRUE(waitFor([&] { return dab->serviceStarted.load(); }));
    EXPECT_EQ(chip().runningService(), std::make_pair(0xD002u, 0x20u));
}

TEST_F(TunerThreadTest, QueuedScansCollapseIntoOneWithTheLastFrequency) {
    chip().addEnsemble(ensemble(176640, 0x1002, 0xD002, 0x20, "Two"));
    loadFirmware();
    // While bit error measurement runs no task starts.
    dab->enableBERMeasurement(true, 0x5A);
    ASSERT_TRUE(waitFor([&] { return !dab->getBerData().empty(); }));
    dab->scan(174928);
    dab->scan(176640);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(LogSink::count("set single frequency"), 0u);
    dab->enableBERMeasurement(false, 0);
    ASSERT_TRUE(waitFor([&] { return dab->ready.load(); }));
    EXPECT_EQ(chip().frequencyList(), std::vector<uint32_t>{176640});
    EXPECT_EQ(LogSink::count("set single frequency, scan it and tune, save service list"), 1u);
    EXPECT_EQ(dab->serviceCount(), 1u);
}

// The first scan fails because nothing is on air. StartDABu32 then has no list, so it scans before
// starting, which also saves the list file. An SID not in the list is refused with INVALID_INPUT.
TEST_F(TunerThreadTest, StartWithoutListScansFirstAndThenStarts) {
    loadFirmware();
    dab->scan(176640);  // nothing on air yet
    ASSERT_TRUE(waitFor([&] { return LogSink::count("scan failed (o3)") > 0; }));
    EXPECT_FALSE(dab->ready);
    chip().addEnsemble(ensemble(176640, 0x1002, 0xD002, 0x20, "Two"));

    EXPECT_EQ(dab->StartDABu32(0xD002, 0x20), SUCCESS);
    EXPECT_EQ(chip().runningService(), std::make_pair(0xD002u, 0x20u));
    EXPECT_TRUE(tFileInfo::exists((listFile + ".xml").c_str()));
    EXPECT_EQ(dab->StartDABu32(0xBAD, 0x20), INVALID_INPUT);
}

TEST_F(TunerThreadTest, StartSucceedingInTheLastAttemptIsASuccess) {
    chip().addEnsemble(ensemble(174928, 0x1001, 0xD001, 0x10, "One"));
    chip().addEnsemble(ensemble(176640, 0x1002, 0xD002, 0x20, "Two"));
    loadFirmware();
    dab->scan(176640);
    ASSERT_TRUE(waitFor([&] { return dab->ready.load(); }));
    // The ensemble is gone for seven attempts and back for the eighth.
    std::atomic<unsigned> failedAttempts{0};
    // The hook runs on the logging thread and counts failed tune attempts. It restores acquisition
    // at the 7th, so the 8th attempt succeeds. In the second start the count passes 7 without
    // hitting it again, so all 8 attempts fail: 7 + 8 = 15, and the start returns BAD_FREQ.
    LogSink::reset([&](const std::string& line) {
        if (line.find("still not tuned to ensemble") != std::string::npos && ++failedAttempts == 7)
            chip().regainAcquisition();
    });
    chip().loseAcquisition();
    EXPECT_EQ(dab->StartDABu32(0xD002, 0x20), SUCCESS);
    EXPECT_EQ(failedAttempts.load(), 7u);
    EXPECT_EQ(chip().runningService(), std::make_pair(0xD002u, 0x20u));

    chip().loseAcquisition();
    EXPECT_EQ(dab->StartDABu32(0xD002, 0x20), BAD_FREQ);
    EXPECT_EQ(failedAttempts.load(), 15u);
}

TEST_F(TunerThreadTest, StoppingDuringAScanEndsIt) {
    loadFirmware();
    std::atomic<bool> reached{false}, stopping{false};
    // The hook stalls the scan inside its log call for frequency index 3. It releases only after
    // `stopping` is set, plus 20 ms, so the destructor is already running while the scan is still
    // in progress.
    LogSink::reset([&](const std::string& line) {
        if (line.find("tune to freqIdx 3") == std::string::npos) return;
        reached = true;
        // Hold the scan here until the owner has begun to tear the tuner down.
        while (!stopping) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    dab->scan(0);
    ASSERT_TRUE(waitFor([&] { return reached.load(); }));
    stopping = true;
    const auto start = std::chrono::steady_clock::now();
    // Destruction must end the scan within 5 seconds, before it logs any further frequency index.
    dab.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(LogSink::count("tune to freqIdx 4"), 0u);
    EXPECT_EQ(LogSink::count("tune to freqIdx 34"), 0u);
}

TEST_F(TunerThreadTest, PauseIsLoggedOnChangeOnly) {
    // The second pause(true) changes nothing, so it adds no log line.
    dab->pause(true);
    EXPECT_EQ(LogSink::count("stop receiving data"), 1u);
    dab->pause(true);
    EXPECT_EQ(LogSink::count("stop receiving data"), 1u);
}

}  // namespace

TEST_F(TunerThreadTest, MotFileOfTheRunningServiceReachesTheOwner) {
    chip().addEnsemble(ensemble(174928, 0x1001, 0xD001, 0x10, "One"));
    loadFirmware();
    dab->scan(174928);
    ASSERT_TRUE(waitFor([&] { return dab->ready.load(); }));
    dab->startService(0xD001, 0x10);
    ASSERT_TRUE(waitFor([&] { return dab->serviceStarted.load(); }));

    // The body group carrying '2' is queued before the one carrying '1', yet the owner receives
    // "12". The first callback has no blob, so only the name is recorded, and the '/' in the name
    // arrives as '_'.
    const dabtest::Bytes groups[] = {dabtest::motHeaderGroup(5, "a/b.txt"),
                                     dabtest::motBodyGroup(5, 1, true, {'2'}),
                                     dabtest::motBodyGroup(5, 0, false, {'1'})};
    for (const dabtest::Bytes& g : groups) {
        dabsim::DataBlock block;
        block.payload = g;
        chip().queueData(block);
    }
    ASSERT_TRUE(waitFor([&] { return Received::all().size() == 2; }));
    EXPECT_EQ(Received::all(), (std::vector<std::string>{"a_b.txt", "a_b.txt=12"}));
    EXPECT_TRUE(tFileInfo::exists(dir.name("dab_3.bin").c_str()));
}
