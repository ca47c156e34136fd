// PNG and JPEG decoding and PNG encoding of a full-screen picture, each
// against ImageMagick's convert doing the same on one thread in the same run,
// and the glyph throughput of a 20-line departure board.
// convert's time is that of the run with the work minus that of the same run
// without it (start-up; for encoding also reading its own memory-mapped
// copy).  "ratio" is convert's time over ours; the target is at least 1.
#include "tImage.h"
#include "tImageFreetype.h"

#include "kt/tBlob.h"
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

struct Fixture {
    testsupport::TempDir work{"codec_bench"};
    const std::string& dir = work.path();
    bool ok = false;

    Fixture() {
        tImage full;
        makePicture(full, 1600, 1200);
        ok = full.savePPM(dir + "/full.ppm") &&
             run({"-limit", "thread", "1", dir + "/full.ppm", dir + "/full.mpc"}) >= 0 &&
             run({"-limit", "thread", "1", dir + "/full.ppm", dir + "/full.png"}) >= 0 &&
             run({"-limit", "thread", "1", dir + "/full.ppm", "-quality", "85", dir + "/full.jpg"}) >= 0 &&
             run({"-size", "1x1", "xc:white", dir + "/tiny.png"}) >= 0 &&
             run({"-size", "8x8", "xc:white", dir + "/tiny.jpg"}) >= 0;
    }
    double run(const std::vector<std::string>& args) { return bench::timeConvert(args); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Runs ours and convert's two runs once per iteration and reports the best
// times of each and their ratio.
void compare(benchmark::State& state, const std::vector<std::string>& withWork,
             const std::vector<std::string>& withoutWork, const std::function<bool()>& ours) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("ImageMagick's convert is missing (scripts/setup.sh installs it)");
        return;
    }
    double bestOurs = 1e99, bestTheirs = 1e99;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!ours()) {
            state.SkipWithError("our codec failed");
            return;
        }
        bestOurs = std::min(bestOurs, msSince(t0));
        const double work = f.run(withWork);
        const double base = f.run(withoutWork);
        if (work < 0 || base < 0) {
            state.SkipWithError("convert failed");
            return;
        }
        bestTheirs = std::min(bestTheirs, std::max(work - base, 0.0));
    }
    state.counters["ours_ms"] = bestOurs;
    state.counters["convert_ms"] = bestTheirs;
    state.counters["ratio"] = bestOurs > 0 ? bestTheirs / bestOurs : 0;
}

std::vector<std::string> single(const std::vector<std::string>& args) {
    std::vector<std::string> a{"-limit", "thread", "1"};
    a.insert(a.end(), args.begin(), args.end());
    return a;
}

void PngDecodeVsConvert(benchmark::State& state) {
    const std::string d = fixture().dir;
    tBlob file;
    file.loadFromFile((d + "/full.png").c_str());
    compare(state, single({d + "/full.png", "null:"}), single({d + "/tiny.png", "null:"}), [&] {
        tImage img;
        tBlob copy(file.getBuf(), file.size());  // reading the file is part of convert's run too
        return img.loadPngFromBlob(&copy, false) && img.width() == 1600;
    });
}

void JpegDecodeVsConvert(benchmark::State& state) {
    const std::string d = fixture().dir;
    compare(state, single({d + "/full.jpg", "null:"}), single({d + "/tiny.jpg", "null:"}), [&] {
        tImage img;
        return img.loadJpeg(d + "/full.jpg", "bench") && img.width() == 1600;
    });
}

void PngEncodeVsConvert(benchmark::State& state) {
    const std::string d = fixture().dir;
    tImage source;
    makePicture(source, 1600, 1200);
    compare(state, single({d + "/full.mpc", d + "/out.png"}), single({d + "/full.mpc", "null:"}), [&] {
        tBlob blob;
        const bool ok = source.savePngToBlob(&blob);
        benchmark::DoNotOptimize(blob.getBuf());
        return ok;
    });
}

// A departure board: 20 lines of line number, destination and minutes.
void DepartureBoardText(benchmark::State& state) {
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    tImageFreetype canvas(1600, 1200);
    if (!canvas.selectFont(font)) {
        state.SkipWithError("fonts-dejavu-core is not installed");
        return;
    }
    const char* destinations[] = {"Hauptbahnhof", "Flughafen Terminal 2", "Messe Nord", "Altstadt",
                                  "Universit\xC3\xA4t / Klinikum", "Westfriedhof"};
    size_t glyphs = 0;
    for (auto _ : state) {
        canvas.setWhite();
        for (int line = 0; line < 20; ++line) {
            const tString text = tString::sprintfmt("%3d  %-28s %2d min", 10 + line * 7,
                                                    destinations[line % 6], (line * 3) % 60);
            canvas.setTextUTF8(text, 44, 20, 55 + line * 57, true, 0xFF000000);
            glyphs += text.size();
        }
    }
    state.counters["glyphs_per_s"] = benchmark::Counter(double(glyphs), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(PngDecodeVsConvert)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegDecodeVsConvert)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(PngEncodeVsConvert)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(DepartureBoardText)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
