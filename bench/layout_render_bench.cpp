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
#include "tImageFreetype.h"
#include "testsupport/temp_dir.h"
#include "quiet_stdout.h"

namespace {

const std::string kData = std::string(OVRA_SOURCE_DIR) + "/content/layout/tests/data/";
const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";

// A work directory with the board's documents and fonts; removed at the end.
class BoardFiles {
public:
    BoardFiles() {
        namespace fs = std::filesystem;
        fs::create_directories(dir + "/fonts");
        fs::copy_file(kFonts + "DejaVuSans.ttf", dir + "/fonts/sans.ttf");
        fs::copy_file(kFonts + "DejaVuSans-Bold.ttf", dir + "/fonts/sansBold.ttf");
        fs::copy_file(kData + "board_layout.xml", dir + "/board_layout.xml");
        fs::copy_file(kData + "board_data.xml", dir + "/board_data.xml");
    }
    testsupport::TempDir temp{"layout_bench"};
    const std::string dir = temp.path();
};

void render(const BoardFiles& files, tImageFreetype& canvas) {
    CLayout layout(files.dir, files.dir + "/fonts", files.dir + "/board_layout.xml", "", &canvas);
    layout.setSize(int(canvas.width()), int(canvas.height()), true);
    layout.setPosition(0, 0);
    layout.print();
}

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
