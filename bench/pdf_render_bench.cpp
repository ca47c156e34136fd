// First page of an A4 timetable PDF to 1200 x 1600 grey, against poppler's
// pdftoppm doing the same in the same run.  Both open the document, render
// the page and hand over the pixels (pdftoppm writes them to a file).
// "ratio" compares with the whole pdftoppm run, "ratio_render" with its
// rendering alone; the target is at most 1.10.
#include "tImage.h"
#include "tPdfInfo_.h"
#include "testsupport/temp_dir.h"

#include "kt/tProcess.h"
#include "kt/tTime.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const tString kPdf = tString(OVRA_SOURCE_DIR) + "/content/pdf/tests/data/timetable.pdf";

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void PdfFirstPageGreyVsPdftoppm(benchmark::State& state) {
    testsupport::TempDir dir("pdf_bench");
    tString prefix = dir.name("page");
    double ours = 0, theirs = 0, startup = 0;
    for (auto _ : state) {
        // The library's progress lines go to /dev/null, outside the timing.
        std::fflush(stdout);
        int saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        auto t0 = std::chrono::steady_clock::now();
        {
            tPdfInfo_ pdf(kPdf);
            tImage image;
            if (!pdf.convertPage(0, 1200, 1600, &image, false)) state.SkipWithError("conversion failed");
            benchmark::DoNotOptimize(image.pixels());
        }
        auto t1 = std::chrono::steady_clock::now();
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        close(null);
        kt::CommandResult r = kt::commandRunner().run(
            {"pdftoppm", "-gray", "-singlefile", "-f", "1", "-l", "1", "-scale-to", "1600", kPdf, prefix}, 60000);
        auto t2 = std::chrono::steady_clock::now();
        // The same with a page of 1 pixel: what pdftoppm spends besides rendering.
        kt::CommandResult r1 = kt::commandRunner().run(
            {"pdftoppm", "-gray", "-singlefile", "-f", "1", "-l", "1", "-scale-to", "1", kPdf, prefix}, 60000);
        auto t3 = std::chrono::steady_clock::now();
        if (r.status != 0 || r1.status != 0) state.SkipWithError("pdftoppm (poppler-utils) failed");
        ours += seconds(t0, t1);
        theirs += seconds(t1, t2);
        startup += seconds(t2, t3);
        state.SetIterationTime(seconds(t0, t1));
    }
    double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n * 1000;
    state.counters["pdftoppm_ms"] = theirs / n * 1000;
    state.counters["pdftoppm_startup_ms"] = startup / n * 1000;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;  // target: at most 1.10
    // Against pdftoppm's rendering alone (its process start and set-up taken off).
    state.counters["ratio_render"] = theirs > startup ? ours / (theirs - startup) : 0;
}
BENCHMARK(PdfFirstPageGreyVsPdftoppm)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
