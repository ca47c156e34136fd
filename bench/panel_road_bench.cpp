// The road of a picture onto a simulated 1600 x 1200 panel (panel_road.h),
// warm: the panel powered up and cleared once before the road is measured.
// The comparison with ImageMagick, whole process against whole process, is
// bench_like_for_like's (through bench_panel_road_cli).
//   ours_ms: median of the rounds (wall clock).
//   heap_peak_mb: the most heap the road held at once (malloc and new),
//     against 3 x the picture's ARGB size + 8 MiB (about 30 MiB);
//     peak_rss_mb: the process's peak resident set (VmHWM), which holds the
//     simulated controller and the test picture too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "heap_counter.h"
#include "panel_road.h"
#include "peer_timing.h"
#include "photo_picture.h"
#include "testsupport/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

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

void BM_PictureToPanel(benchmark::State& state) {
    testsupport::TempDir temp("panel_road_bench");
    const std::string picture = temp.path() + "/picture.png";
    tImage img;
    makePhotoPicture(img, bench::kRoadWidth, bench::kRoadHeight, 4711);
    bench::Road road(temp.path(), picture);
    // Power-up, initialisation and the first clear happen once, before the
    // road is measured.
    if (!img.savePng(picture) || !road.run() || road.updates() != 2) {
        state.SkipWithError("the road could not be set up");
        return;
    }
    std::vector<double> ours;
    double peakMb = 0;
    for (auto _ : state) {
        heapPeak.store(heapLive.load());
        const long long before = heapLive.load();
        const auto t0 = Clock::now();
        if (!road.run()) {
            state.SkipWithError("the road failed");
            return;
        }
        ours.push_back(msSince(t0));
        peakMb = std::max(peakMb, double(heapPeak.load() - before) / (1024.0 * 1024.0));
    }
    state.counters["ours_ms"] = bench::spreadOf(ours).median;
    state.counters["heap_peak_mb"] = kHeapCounted ? peakMb : -1;
    state.counters["heap_target_mb"] = 3.0 * bench::kRoadWidth * bench::kRoadHeight * 4 / (1024.0 * 1024.0) + 8;
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(BM_PictureToPanel)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
