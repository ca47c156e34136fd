// The whole road of a picture onto a simulated 1600 x 1200 panel: PNG file
// loaded, converted to grey, dithered to 16 levels, assigned to the port and
// shown by the port manager's run (transfer through the board SPI transport
// into the simulated controller, update), against ImageMagick's convert doing
// only the image part (resize, grey, Floyd-Steinberg to 16 levels, PGM
// written) on one thread in the same run.
//   ours_ms, convert_ms: medians of the rounds (wall clock), convert's whole
//     run; convert_floor_ms: its run on a 1 x 1 picture (its start-up),
//     shown beside it and not taken off.
//   ratio: ours over convert's whole run; the target is at most 0.5.
//   heap_peak_mb: the most heap the road held at once (malloc and new),
//     against 3 x the picture's ARGB size + 8 MiB (about 30 MiB);
//     peak_rss_mb: the process's peak resident set (VmHWM), which holds the
//     simulated controller and the test picture too.
// The simulated hardware's waits pass on a manual clock.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "epdc_common.h"
#include "epdc_sim.h"
#include "heap_counter.h"
#include "kt/clock.h"
#include "kt/tFile.h"
#include "kt/tProcess.h"
#include "peer_timing.h"
#include "photo_picture.h"
#include "pk_gpio.h"
#include "sim/board.h"
#include "tEpdControl.h"
#include "tImage.h"
#include "testsupport/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kWidth = 1600, kHeight = 1200;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The process's peak resident set (VmHWM) in MiB, -1 when unreadable.
double peakRssMb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    double mb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) mb = std::atof(line + 6) / 1024.0;
    std::fclose(f);
    return mb;
}

std::string convertProgram() {
    for (const char* p : {"/usr/bin/convert-im6.q16", "/usr/bin/convert"})
        if (access(p, X_OK) == 0) return p;
    return "convert";
}

tString noParameter(const char*) { return tString(); }
int vcomOf(unsigned char) { return 4200; }

struct Road {
    testsupport::TempDir temp{"panel_road_bench"};
    std::string dir = temp.path(), picture;
    std::string convert = convertProgram();
    bool ok = false;
    kt::ScopedManualClock clock;
    sim::Board board;
    epdcsim::Simulation sim{board};
    epdcsim::Controller* panel = nullptr;
    pk_gpio gpio;
    std::unique_ptr<tEpdControl> control;

    Road() {
        picture = dir + "/picture.png";
        tImage img;
        makePhotoPicture(img, kWidth, kHeight, 4711);
        std::vector<uint8_t> bytes(4096, 0x5A);
        const std::string code = dir + "/epson/ecode/ES133UT1";
        if (!img.savePng(picture) || !tFileInfo::makeDirectories(code.c_str()) ||
            !tFile::writeFileAtomic((code + "/S1D13524.bin").c_str(), bytes.data(), bytes.size()) ||
            !tFile::writeFileAtomic((dir + "/panel.wbf").c_str(), bytes.data(), bytes.size()))
            return;
        tImage tiny(1, 1);
        if (!tiny.savePng(dir + "/tiny.png")) return;

        epdcsim::ControllerConfig cfg;
        cfg.width = kWidth;
        cfg.height = kHeight;
        panel = &sim.addBoardController(17, 9, cfg);
        control = std::make_unique<tEpdControl>(&gpio, false, dir, nullptr, noParameter);
        control->setSpi(sim.spidevPath(), 24000000);
        control->addEpdcController(EPDC_TYPE_EINK_ES133UT1, 0, 0, 0, dir, vcomOf, nullptr, nullptr);
        control->setWaveformFile(0, dir + "/panel.wbf", 0, -1);
        // Power-up, initialisation and the first clear happen once, before
        // the road is measured.
        ok = road() && panel->updates().size() == 2;
    }
    ~Road() {
        control.reset();
    }

    bool road() {
        tImage img;
        if (!img.loadPng(picture, false) || img.width() != kWidth) return false;
        img.convertToGrayscale(false);
        img.ditherAtkinson(tImage::LEVEL_GREY16);
        if (!control->assignPortData(0, &img, 22, nullptr, false, 0, 0, int(kWidth), int(kHeight), 0, false))
            return false;
        tStringList errors;
        return control->run(0, &errors, true, false, false, false, 0, true);
    }

    double convertMs(const std::vector<std::string>& args) {
        std::vector<std::string> argv{convert, "-limit", "thread", "1"};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto t0 = Clock::now();
        const kt::CommandResult r = kt::commandRunner().run(argv, 120000);
        const double ms = msSince(t0);
        return r.status == 0 ? ms : -1.0;
    }
};

void BM_PictureToPanelVsConvert(benchmark::State& state) {
    Road road;
    if (!road.ok) {
        state.SkipWithError("the road could not be set up");
        return;
    }
    const std::string pgm = road.dir + "/out.pgm";
    std::vector<double> ours, theirs, floors;
    double peakMb = 0;
    for (auto _ : state) {
        heapPeak.store(heapLive.load());
        const long long before = heapLive.load();
        const auto t0 = Clock::now();
        if (!road.road()) {
            state.SkipWithError("the road failed");
            return;
        }
        ours.push_back(msSince(t0));
        peakMb = std::max(peakMb, double(heapPeak.load() - before) / (1024.0 * 1024.0));
        const double work = road.convertMs({road.picture, "-resize", "1600x1200", "-colorspace", "Gray", "-dither",
                                            "FloydSteinberg", "-posterize", "16", pgm});
        const double floor = road.convertMs({road.dir + "/tiny.png", "null:"});
        if (work < 0 || floor < 0) {
            state.SkipWithError("ImageMagick's convert is missing or failed (scripts/setup.sh installs it)");
            return;
        }
        theirs.push_back(work);
        floors.push_back(floor);
    }
    const double oursMs = bench::spreadOf(ours).median, convertMs = bench::spreadOf(theirs).median;
    state.counters["ours_ms"] = oursMs;
    state.counters["convert_ms"] = convertMs;
    state.counters["convert_floor_ms"] = bench::spreadOf(floors).median;
    state.counters["ratio"] = oursMs / convertMs;
    state.counters["heap_peak_mb"] = kHeapCounted ? peakMb : -1;
    state.counters["heap_target_mb"] = 3.0 * kWidth * kHeight * 4 / (1024.0 * 1024.0) + 8;
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(BM_PictureToPanelVsConvert)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
