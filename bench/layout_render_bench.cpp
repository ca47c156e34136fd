// The departure board of the layout tests (header, ten departures, footer
// with a QR symbol) rendered at 1200 x 1600, as the frame buffer cache does
// for every new departure list: a new canvas, the layout built from its two
// documents, sized, placed and drawn.  The split benchmarks show where the
// time goes: building the tree from the documents, and drawing on a canvas
// whose glyph cache is already warm.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "CLayout.h"
#include "layout_board.h"
#include "tImageFreetype.h"
#include "testsupport/temp_dir.h"
#include "quiet_stdout.h"

namespace {

using bench::BoardFiles;
using bench::render;

void LayoutBoardNewCanvas(benchmark::State& state) {
    BoardFiles files;
    QuietStdout quiet;
    for (auto _ : state) {
        tImageFreetype canvas(1200, 1600);
        render(files, canvas);
        benchmark::DoNotOptimize(canvas.pixels());
    }
}
BENCHMARK(LayoutBoardNewCanvas)->Unit(benchmark::kMillisecond);

void LayoutBoardWarmGlyphs(benchmark::State& state) {
    BoardFiles files;
    QuietStdout quiet;
    tImageFreetype canvas(1200, 1600);
    render(files, canvas);
    for (auto _ : state) {
        render(files, canvas);
        benchmark::DoNotOptimize(canvas.pixels());
    }
}
BENCHMARK(LayoutBoardWarmGlyphs)->Unit(benchmark::kMillisecond);

void LayoutBoardBuildOnly(benchmark::State& state) {
    BoardFiles files;
    QuietStdout quiet;
    tImageFreetype canvas(1200, 1600);
    for (auto _ : state) {
        CLayout layout(files.dir, files.dir + "/fonts", files.dir + "/board_layout.xml", "", &canvas);
        benchmark::DoNotOptimize(layout.childCount());
    }
}
BENCHMARK(LayoutBoardBuildOnly)->Unit(benchmark::kMillisecond);

void CanvasOnly(benchmark::State& state) {
    for (auto _ : state) {
        tImageFreetype canvas(1200, 1600);
        canvas.setWhite();
        benchmark::DoNotOptimize(canvas.pixels());
    }
}
BENCHMARK(CanvasOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
