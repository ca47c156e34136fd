// A departure-board-like SVG (text, rules, rectangles, embedded PNG icons)
// at 1600x1200 turned into a PNG file by whole processes: our command-line
// driver against rsvg-convert, the same document in the same run, rounds
// alternating.  Both sides' start-up floor (an empty document of the same
// size, also written as PNG) is shown beside them, not taken off.
//   ours_ms, rsvg_ms: CPU time of the processes, medians;
//   ours_floor_ms, rsvg_floor_ms: the same for the empty document;
//   ratio: ours over rsvg-convert's; the target is at most 1.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "peer_timing.h"
#include "svg_board.h"
#include "testsupport/temp_dir.h"

#include "kt/sha1.h"
#include "kt/tProcess.h"

namespace {

struct Fixture {
    testsupport::TempDir work{"svg_bench"};
    const std::string& dir = work.path();
    std::string cli;
    bool ok = false;

    Fixture() {
        const tBlob icon = bench::iconPng();
        ok = icon.saveToFile((dir + "/icon.png").c_str());
        std::ofstream(dir + "/board.svg") << bench::boardSvg(kt::base64Encode(icon.getBuf(), icon.size()), false);
        std::ofstream(dir + "/empty.svg") << bench::boardSvg("", true);
        char self[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
        cli = std::filesystem::path(std::string(self, n > 0 ? size_t(n) : 0)).parent_path() / "bench_image_cli";
    }
    std::function<bool()> ours(const std::string& name) const {
        const std::vector<std::string> argv{cli, "png", dir + "/" + name, dir + "/ours.png"};
        return [argv] { return kt::commandRunner().run(argv, 120000).status == 0; };
    }
    std::function<bool()> rsvg(const std::string& name) const {
        const std::vector<std::string> argv{"rsvg-convert", "-b", "white", "-o", dir + "/rsvg.png", dir + "/" + name};
        return [argv] { return kt::commandRunner().run(argv, 120000).status == 0; };
    }
};

void DepartureBoardVsRsvgConvert(benchmark::State& state) {
    static Fixture f;
    if (!f.ok) {
        state.SkipWithError("cannot prepare the documents");
        return;
    }
    const int rounds = int(state.range(0));
    bench::Comparison board, floor;
    for (auto _ : state) {
        board = bench::compare("SVG board to PNG", "rsvg-convert", rounds, f.ours("board.svg"), f.rsvg("board.svg"), "",
                               bench::Measure::ChildProcesses);
        floor = bench::compare("empty SVG to PNG", "rsvg-convert", rounds, f.ours("empty.svg"), f.rsvg("empty.svg"),
                               "", bench::Measure::ChildProcesses);
    }
    if (!board.ok || !floor.ok) {
        state.SkipWithError("a run failed (scripts/setup.sh installs librsvg2-bin)");
        return;
    }
    state.counters["ours_ms"] = board.ours.median;
    state.counters["rsvg_ms"] = board.theirs.median;
    state.counters["ours_floor_ms"] = floor.ours.median;
    state.counters["rsvg_floor_ms"] = floor.theirs.median;
    state.counters["ratio"] = board.ours.median / board.theirs.median;
}

} // namespace

BENCHMARK(DepartureBoardVsRsvgConvert)->Arg(9)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
