// Glyph throughput of a 20-line departure board drawn again and again on one
// canvas.  The codecs are compared with their peers, like for like, by
// bench_like_for_like (scripts/bench.sh).
#include "tImageFreetype.h"

#include <benchmark/benchmark.h>

#include <cstddef>

namespace {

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

BENCHMARK(DepartureBoardText)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
