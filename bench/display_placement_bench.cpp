// Placing a 2560 x 1440 picture on a logical display of two 1280 x 960 panels
// side by side (scale, Floyd-Steinberg, one part cut and turned per panel),
// against the image library's single-panel road for the same pixel count
// (scale into one image of the display's size, Floyd-Steinberg) in the same
// run.
//   ratio: the array road's time over the single-panel road's; the target is
//     at most 1.2.
// Variant 0 is the built-in "dual" of the DVB sign (panels turned a quarter,
// 1920 x 1280); variant 1 the same panels unturned (2560 x 960).
#include <benchmark/benchmark.h>

#include <algorithm>

#include "core/tDisplayConfig.h"
#include "core/dfi_ovra_log.h"
#include "outside_tool.h"

namespace {

using bench::Clock;
using bench::msSince;

void dropLine(const char*, va_list) {}

tDisplayUnitArray displayOf(int variant) {
    if (variant == 0) {
        tDisplayConfig model;
        model.selectHwConfig(1);
        model.selectSwConfigByIndex(0);
        model.selectDisplayArray(0);
        return model.configuredDisplayArray();
    }
    tDisplayUnitArray array(2, 1);
    for (uint8_t port = 0; port < 2; ++port) {
        const tDisplayUnit unit(port, 0, 1280, 960, EPDC_TYPE_PL_107T11);
        array.configDisplayUnit(port, 0, &unit, 0);
    }
    return array;
}

void BM_ArrayVsSinglePanelRoad(benchmark::State& state) {
    dfi_ovra_log_init(dropLine);  // one dither line per placement
    tImage picture;
    bench::makePicture(picture, 2560, 1440);
    tDisplayUnitArray array = displayOf(int(state.range(0)));
    const uint16_t w = array.resolutionX(), h = array.resolutionY();
    if (w == 0 || h == 0) {
        state.SkipWithError("no display to place on");
        return;
    }
    double bestArray = 1e99, bestSingle = 1e99;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!array.setImageToArray_WithinFrame(&picture, false, true, PK_COLOR_DEPTH_1BIT, PK_DITHER_FLOYD_STEINBERG,
                                               false, 0, false, 0, 0, 0, w, h) ||
            !array.portActive(0) || !array.portActive(1)) {
            state.SkipWithError("placement failed");
            break;
        }
        bestArray = std::min(bestArray, msSince(t0));

        t0 = Clock::now();
        tImage single;
        if (!single.init(w, h)) {
            state.SkipWithError("no memory");
            break;
        }
        picture.resize(&single, false);
        single.ditherFloydSteinberg();
        bestSingle = std::min(bestSingle, msSince(t0));
        benchmark::DoNotOptimize(single.pixels());
    }
    dfi_ovra_log_init(nullptr);
    state.counters["array_ms"] = bestArray;
    state.counters["single_ms"] = bestSingle;
    state.counters["ratio"] = bestArray / bestSingle;
}

BENCHMARK(BM_ArrayVsSinglePanelRoad)->Arg(0)->Arg(1)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
