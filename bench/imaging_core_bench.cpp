// Hot paths of the image library on full-screen pictures, each against
// ImageMagick's convert doing the same work on one thread in the same run.
// convert's time is that of the run with the operation minus that of the
// same run without it (start-up, reading the picture), both from its own
// memory-mapped format and without writing a result.  "ratio" is convert's
// time over ours; the target is at least 2.
#include "tImage.h"

#include "kt/tProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// A photo-like test picture: smooth colour ramps with some noise and edges.
void makePicture(tImageMin& img, uint32_t w, uint32_t h) {
    img.init(w, h, 3);
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t noise = (seed >> 24) & 0x1F;
            const uint32_t r = std::min<uint32_t>(255, x * 255 / w + noise);
            const uint32_t g = std::min<uint32_t>(255, y * 255 / h + noise);
            const uint32_t b = ((x / 97 + y / 61) % 2) ? 200 : 40;
            img.setPixel(x, y, 0xFF000000u | r << 16 | g << 8 | b);
        }
    }
}

// ImageMagick 6 (the /usr/local/bin stand-in of some machines is no ImageMagick).
std::string convertProgram() {
    for (const char* p : {"/usr/bin/convert-im6.q16", "/usr/bin/convert"})
        if (access(p, X_OK) == 0) return p;
    return "convert";
}

struct Fixture {
    std::string dir;
    std::string convert = convertProgram();
    bool ok = false;

    Fixture() {
        char tmpl[] = "/tmp/imaging_bench_XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir = tmpl;
        tImage full, wide;
        makePicture(full, 1600, 1200);
        makePicture(wide, 2560, 1440);
        ok = full.savePPM(dir + "/full.ppm") && wide.savePPM(dir + "/wide.ppm") &&
             run({"-limit", "thread", "1", dir + "/full.ppm", dir + "/full.mpc"}) >= 0 &&
             run({"-limit", "thread", "1", dir + "/wide.ppm", dir + "/wide.mpc"}) >= 0 &&
             run({"-size", "16x1", "gradient:black-white", dir + "/grey16.png"}) >= 0 &&
             run({"-size", "2x1", "gradient:black-white", dir + "/bw.png"}) >= 0;
    }
    ~Fixture() {
        if (!dir.empty()) kt::commandRunner().run({"rm", "-rf", dir}, 60000);
    }

    // Milliseconds of one convert run, -1 when it failed.
    double run(const std::vector<std::string>& args) {
        std::vector<std::string> argv{convert};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto t0 = Clock::now();
        const kt::CommandResult r = kt::commandRunner().run(argv, 120000);
        const double ms = msSince(t0);
        return r.status == 0 ? ms : -1.0;
    }
};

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
    tImage source;
    prepare(source);
    const std::string mpc = f.dir + "/" + input + ".mpc";
    std::vector<std::string> withOp{"-limit", "thread", "1", mpc};
    withOp.insert(withOp.end(), operation.begin(), operation.end());
    withOp.push_back("null:");
    const std::vector<std::string> without{"-limit", "thread", "1", mpc, "null:"};

    double bestOurs = 1e99, bestTheirs = 1e99;
    for (auto _ : state) {
        tImage work;
        work.set(&source);
        const auto t0 = Clock::now();
        ours(work);
        bestOurs = std::min(bestOurs, msSince(t0));
        benchmark::DoNotOptimize(work.pixels());

        const double op = f.run(withOp);
        const double base = f.run(without);
        if (op < 0 || base < 0) {
            state.SkipWithError("convert failed");
            return;
        }
        bestTheirs = std::min(bestTheirs, std::max(op - base, 0.0));
    }
    state.counters["ours_ms"] = bestOurs;
    state.counters["convert_ms"] = bestTheirs;
    state.counters["ratio"] = bestOurs > 0 ? bestTheirs / bestOurs : 0;
}

void full(tImage& img) { makePicture(img, 1600, 1200); }
void wide(tImage& img) { makePicture(img, 2560, 1440); }

void AtkinsonGrey16VsConvert(benchmark::State& state) {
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
                img.convertToGrayscale(false);
                img.ditherRimersma(tImage::LEVEL_GREY16);
            });
}

void BilinearResizeVsConvert(benchmark::State& state) {
    compare(state, "wide", {"-interpolate", "bilinear", "-interpolative-resize", "1600x1200"}, wide, [](tImage& img) {
        tImage dst(1600, 1200);
        img.resize(&dst, false);
        benchmark::DoNotOptimize(dst.pixels());
    });
}

void Rotate90VsConvert(benchmark::State& state) {
    compare(state, "full", {"-rotate", "90"}, full, [](tImage& img) { img.rotate(1); });
}

} // namespace

BENCHMARK(AtkinsonGrey16VsConvert)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(FloydSteinbergVsConvert)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(RiemersmaGrey16VsConvert)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BilinearResizeVsConvert)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(Rotate90VsConvert)->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
