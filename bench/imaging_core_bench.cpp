// Hot paths of the image library on full-screen pictures, each against
// ImageMagick's convert doing the same work on one thread in the same run.
// convert's time is that of the run with the operation minus that of the
// same run without it (start-up, reading the picture), both from its own
// memory-mapped format and without writing a result.  "ratio" is convert's
// time over ours; the target is at least 2.
#include "tImage.h"

#include "kt/tProcess.h"

#include "outside_tool.h"
#include "testsupport/temp_dir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;
using bench::makePicture;
using bench::msSince;

// Built once for all the benchmarks below: the two test pictures as PPM and as convert's MPC, and
// two grey gradients used as -remap palettes (16 by 1 pixels for sixteen levels, 2 by 1 for black
// and white). ok is true only when every save and every convert call succeeded; a negative result
// from run counts as a failure.
struct Fixture {
    testsupport::TempDir work{"imaging_bench"};
    // A reference into work, so work must stay declared first: members are built in declaration
    // order, and dir would otherwise bind to a path not yet made.
    const std::string& dir = work.path();
    bool ok = false;

    Fixture() {
        tImage full, wide;
        makePicture(full, 1600, 1200);
        makePicture(wide, 2560, 1440);
        // The && chain stops at the first failure, so no later file is made once a step has
        // failed, and ok stays false.
        ok = full.savePPM(dir + "/full.ppm") && wide.savePPM(dir + "/wide.ppm") &&
             run({"-limit", "thread", "1", dir + "/full.ppm", dir + "/full.mpc"}) >= 0 &&
             run({"-limit", "thread", "1", dir + "/wide.ppm", dir + "/wide.mpc"}) >= 0 &&
             run({"-size", "16x1", "gradient:black-white", dir + "/grey16.png"}) >= 0 &&
             run({"-size", "2x1", "gradient:black-white", dir + "/bw.png"}) >= 0;
    }
    // Forwards to bench::timeConvert; compare takes its result as milliseconds and a negative
    // value as a failed run.
    double run(const std::vector<std::string>& args) { return bench::timeConvert(args); }
};

// A function-local static, built on the first call and shared afterwards; that first call can come
// from a benchmark building its convert arguments from fixture().dir, before compare runs.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Runs ours and convert's counterpart once per iteration and reports the
// best times of each and their ratio.
void compare(benchmark::State& state, const std::string& input, const std::vector<std::string>& operation,
             const std::function<void(tImage&)>& prepare, const std::function<void(tImage&)>& ours) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("ImageMagick's convert is missing (scripts/setup.sh installs it)");
        return;
    }
    // The source is made once, outside the loop, so its cost is never timed.
    tImage source;
    prepare(source);
    const std::string mpc = f.dir + "/" + input + ".mpc";
    // convert runs twice on the same input with the same settings, once with the operation and
    // once without, both writing to null:, so their difference leaves start-up and the reading of
    // the MPC out.
    std::vector<std::string> withOp{"-limit", "thread", "1", mpc};
    withOp.insert(withOp.end(), operation.begin(), operation.end());
    withOp.push_back("null:");
    const std::vector<std::string> without{"-limit", "thread", "1", mpc, "null:"};

    double bestOurs = 1e99, bestTheirs = 1e99;
    for (auto _ : state) {
        // A new work image each iteration, set from the untouched source, so an operation that
        // changes its picture in place always starts from the same pixels.
        tImage work;
        work.set(&source);
        // Only the call to ours is inside the clock, and the best of all iterations is kept, not
        // the mean.
        const auto t0 = Clock::now();
        ours(work);
        bestOurs = std::min(bestOurs, msSince(t0));
        // Keeps the compiler from dropping work that it could prove is never read.
        benchmark::DoNotOptimize(work.pixels());

        const double op = f.run(withOp);
        const double base = f.run(without);
        // One failed convert run ends the whole benchmark with an error, not just that iteration.
        if (op < 0 || base < 0) {
            state.SkipWithError("convert failed");
            return;
        }
        // Clamped at zero: when noise makes the bare run slower, for example 11.8 ms with the
        // operation against 12.1 ms without, the difference of -0.3 counts as 0.
        bestTheirs = std::min(bestTheirs, std::max(op - base, 0.0));
    }
    state.counters["ours_ms"] = bestOurs;
    state.counters["convert_ms"] = bestTheirs;
    // Zero when ours measured zero, so there is no division by it; for example convert 42 ms
    // against ours 14 ms gives 3.0.
    state.counters["ratio"] = bestOurs > 0 ? bestTheirs / bestOurs : 0;
}

void full(tImage& img) { makePicture(img, 1600, 1200); }
void wide(tImage& img) { makePicture(img, 2560, 1440); }

void AtkinsonGrey16VsConvert(benchmark::State& state) {
    // convert has no Atkinson dither, so ours is set against Floyd-Steinberg remapped onto the
    // 16-level gradient.
    compare(state, "full", {"-colorspace", "Gray", "-dither", "FloydSteinberg", "-remap", fixture().dir + "/grey16.png"},
            full, [](tImage& img) { img.ditherAtkinson(tImage::LEVEL_GREY16); });
}

void FloydSteinbergVsConvert(benchmark::State& state) {
    compare(state, "full", {"-colorspace", "Gray", "-dither", "FloydSteinberg", "-remap", fixture().dir + "/bw.png"},
            full, [](tImage& img) { img.ditherFloydSteinberg(); });
}

void RiemersmaGrey16VsConvert(benchmark::State& state) {
    compare(state, "full", {"-colorspace", "Gray", "-dither", "Riemersma", "-remap", fixture().dir + "/grey16.png"},
            full, [](tImage& img) {
                // Ours turns the picture grey before dithering, the step that convert's
                // -colorspace Gray does.
                img.convertToGrayscale(false);
                img.ditherRimersma(tImage::LEVEL_GREY16);
            });
}

void BilinearResizeVsConvert(benchmark::State& state) {
    compare(state, "wide", {"-interpolate", "bilinear", "-interpolative-resize", "1600x1200"}, wide, [](tImage& img) {
        // The destination is allocated inside the lambda, so its allocation is timed together with
        // the resize.
        tImage dst(1600, 1200);
        img.resize(&dst, false);
        benchmark::DoNotOptimize(dst.pixels());
    });
}

void Rotate90VsConvert(benchmark::State& state) {
    compare(state, "full", {"-rotate", "90"}, full, [](tImage& img) { img.rotate(1); });
}

} // namespace

// A fixed five iterations each: every one also starts convert twice, and only the best times are
// reported.
BENCHMARK(AtkinsonGrey16VsConvert)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(FloydSteinbergVsConvert)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(RiemersmaGrey16VsConvert)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BilinearResizeVsConvert)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(Rotate90VsConvert)->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
