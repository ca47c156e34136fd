// A new picture through the whole program onto a simulated 1600 x 1200
// panel: the PNG is written into the work directory, shown through the
// controller's display road (update task, frame buffer cache rendering it,
// refresh engine run) and the panel has updated - beside the library road
// of the e-paper demo (PNG loaded, grey, dithered, assigned, run) in the
// same process.
//   ratio: the program's time over the library's; the target is at most 1.15.
//   program_peak_mb, library_peak_mb: the most heap in use above the start
//     of each road (sampled every millisecond).
// The simulated hardware's waits pass on a manual clock; the engine's idle
// periods are real time, as on the sign.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "boardinfo/board_record.h"
#include "controller/pk_proxy.h"
#include "controller/system_root.h"
#include "epdc_common.h"
#include "epdc_sim.h"
#include "kt/clock.h"
#include "kt/tFile.h"
#include "photo_picture.h"
#include "pk_gpio.h"
#include "sim/board.h"
#include "tEpdControl.h"
#include "tImage.h"
#include "testsupport/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kWidth = 1600, kHeight = 1200;
constexpr int kHardwareEink133 = 4;  // "eInk_13.3": one panel on port 0

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The most heap in use while it runs, above what was in use at its start.
class HeapPeak {
public:
    HeapPeak() : start_(inUse()), peak_(start_), sampler_([this] {
        while (!stop_.load()) {
            peak_.store(std::max(peak_.load(), inUse()));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }) {}
    double stopMb() {
        stop_.store(true);
        sampler_.join();
        return double(std::max(peak_.load(), inUse()) - start_) / (1024.0 * 1024.0);
    }

private:
    static long long inUse() { return static_cast<long long>(mallinfo2().uordblks); }
    long long start_;
    std::atomic<long long> peak_;
    std::atomic<bool> stop_{false};
    std::thread sampler_;
};

tString noParameter(const char*) { return tString(); }
int vcomOf(unsigned char) { return 4200; }

struct Setup {
    testsupport::TempDir temp{"display_road_bench"};
    std::string root = temp.dir("root"), work = temp.dir("work"), lib = temp.dir("lib");
    kt::ScopedManualClock clock;
    sim::Board board;
    epdcsim::Simulation sim{board};
    epdcsim::Controller* panel = nullptr;
    tImage picture;

    Setup() {
        setenv(ovra::kRootVariable, root.c_str(), 1);
        setenv("OVRA_CFG_WAIT_MS", "0", 1);
        temp.file("work/cfg.xml", "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n</ovra>\n");
        std::vector<uint8_t> bytes(4096, 0x5A);
        for (const std::string& dir : {work, lib}) {
            tFileInfo::makeDirectories((dir + "/epson/ecode/ES133UT1").c_str());
            tFile::writeFileAtomic((dir + "/epson/ecode/ES133UT1/S1D13524.bin").c_str(), bytes.data(), bytes.size());
            tFile::writeFileAtomic((dir + "/epson/panel.wbf").c_str(), bytes.data(), bytes.size());
        }
        boardinfo::tBoardRecord record;
        record.hardwareConfigIndex = kHardwareEink133;
        record.baseRevision = 5;
        for (auto& p : record.port) p.waveform = work + "/epson/panel.wbf";
        temp.file("work/boardId.rec", boardinfo::encodeBoardRecord(record));
        epdcsim::ControllerConfig cfg;
        cfg.width = kWidth;
        cfg.height = kHeight;
        panel = &sim.addBoardController(17, 9, cfg);
        makePhotoPicture(picture, kWidth, kHeight, 4711);
    }
    ~Setup() {
        unsetenv(ovra::kRootVariable);
        unsetenv("OVRA_CFG_WAIT_MS");
    }

    // Waits (real time) until the panel has taken more than `updates`
    // updates and the engine is idle again.
    bool waitForPanel(size_t updates) {
        for (int i = 0; i < 60000; ++i) {
            if (panel->updates().size() > updates && pk_proxy::platform_state() == "idle") return true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }
};

// The library road of the e-paper demo on the same panel: load, grey,
// dither, assign, run.
bool libraryRoad(tEpdControl& control, const std::string& file) {
    tImage img;
    if (!img.loadPng(file, false) || img.width() != kWidth) return false;
    img.convertToGrayscale(false);
    img.ditherAtkinson(tImage::LEVEL_GREY16);
    if (!control.assignPortData(0, &img, 22, nullptr, false, 0, 0, int(kWidth), int(kHeight), 0, false))
        return false;
    tStringList errors;
    return control.run(0, &errors, true, false, false, false, 0, true);
}

void BM_NewPictureThroughTheProgramVsTheLibrary(benchmark::State& state) {
    Setup s;
    double bestProgram = 1e99, bestLibrary = 1e99, programPeak = 0, libraryPeak = 0;
    int n = 0;
    {
        auto proxy = std::make_unique<pk_proxy>(s.work, false, "bench", 1, PK_TEST_NONE);
        // The library road keeps the panel powered; so does the program here.
        pk_proxy::set_globalBool(CFG_BOOL_EPDC_STAY_POWERED, true);
        // Power-up and the first clear happen once, outside the measurement.
        if (!s.picture.savePng(s.work + "/warm.png") ||
            !pk_proxy::showImageToDisplay("warm.png", 0, true, false, false, false, UPD_SRC_WEB_SHOW_FILE, "") ||
            !s.waitForPanel(0)) {
            state.SkipWithError("the program road could not be set up");
            return;
        }
        for (auto _ : state) {
            // A new name each time: a new picture, never one the cache holds.
            const std::string name = "picture_" + std::to_string(++n) + ".png";
            makePhotoPicture(s.picture, kWidth, kHeight, 4711 + n);
            if (!s.picture.savePng(s.work + "/" + name)) {
                state.SkipWithError("the picture could not be written");
                return;
            }
            const size_t before = s.panel->updates().size();
            HeapPeak heap;
            const auto t0 = Clock::now();
            const bool shown =
                pk_proxy::showImageToDisplay(name, 0, true, false, false, false, UPD_SRC_WEB_SHOW_FILE, "") &&
                s.waitForPanel(before);
            const double ms = msSince(t0);
            const double mb = heap.stopMb();
            if (!shown) {
                state.SkipWithError("the program road failed");
                return;
            }
            bestProgram = std::min(bestProgram, ms);
            programPeak = std::max(programPeak, mb);
        }
    }

    // One port manager drives the panels of a process: the library road
    // runs once the program has let go of the panel.
    pk_gpio gpio;
    tEpdControl control(&gpio, false, s.lib, nullptr, noParameter);
    control.setSpi(s.sim.spidevPath(), 24000000);
    control.addEpdcController(EPDC_TYPE_EINK_ES133UT1, 0, 0, 0, s.lib, vcomOf, nullptr, nullptr);
    control.setWaveformFile(0, s.lib + "/epson/panel.wbf", 0, -1);
    const std::string file = s.lib + "/picture.png";
    if (!s.picture.savePng(file) || !libraryRoad(control, file)) {
        state.SkipWithError("the library road could not be set up");
        return;
    }
    for (int i = 0; i < n; ++i) {
        HeapPeak heap;
        const auto t0 = Clock::now();
        const bool shown = libraryRoad(control, file);
        const double ms = msSince(t0);
        const double mb = heap.stopMb();
        if (!shown) {
            state.SkipWithError("the library road failed");
            return;
        }
        bestLibrary = std::min(bestLibrary, ms);
        libraryPeak = std::max(libraryPeak, mb);
    }
    state.counters["program_ms"] = bestProgram;
    state.counters["library_ms"] = bestLibrary;
    state.counters["ratio"] = bestProgram / bestLibrary;
    state.counters["program_peak_mb"] = programPeak;
    state.counters["library_peak_mb"] = libraryPeak;
}

} // namespace

BENCHMARK(BM_NewPictureThroughTheProgramVsTheLibrary)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
