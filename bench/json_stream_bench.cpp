// A 4 MiB sync message (four Base64 framebuffers) fed to the JSON stream
// splitter in pieces of 128 KiB, as a drain reads it, against one
// cJSON_Parse of the whole message in the same run.
//   ratio: the splitter's time over cJSON's; the target is at most 2.
//   splitter_peak_mb, cjson_peak_mb: the most heap each held at once above
//     the message itself (malloc and new); the target is the same 2x.
// Sanitizer builds bring their own allocator and count no heap (-1).
#include <benchmark/benchmark.h>

#include <cjson/cJSON.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <malloc.h>
#include <string>
#include <vector>

#include "heap_counter.h"
#include "json/tJson.h"
#include "jsonstream/tJsonStream.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kPiece = 128u << 10;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Four framebuffers of 786432 bytes: 4 x 1 MiB of Base64.
std::string syncMessage() {
    tJson message;
    message.set("action", "sync");
    message.set("type", "request");
    std::vector<uint8_t> fb(786432);
    uint32_t seed = 4711;
    for (auto& b : fb) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    for (const char* key : {"fb0", "fb1", "fb2", "fb3"}) message.setBinary(key, fb.data(), fb.size());
    return message.getJson();
}

struct Run {
    double ms;
    double peakMb;
};

template <typename Work>
Run measure(Work&& work) {
    heapPeak.store(heapLive.load());
    const long long before = heapLive.load();
    const auto t0 = Clock::now();
    work();
    return {msSince(t0), double(heapPeak.load() - before) / (1024.0 * 1024.0)};
}

void BM_SyncMessageIn128KiBPieces_vs_cJSON(benchmark::State& state) {
    const std::string text = syncMessage();
    Run best{1e99, 0}, bestTheirs{1e99, 0};
    for (auto _ : state) {
        const Run ours = measure([&] {
            tJsonStream stream;
            size_t objects = 0;
            for (size_t at = 0; at < text.size(); at += kPiece)
                stream.appendAndHandle(text.data() + at, std::min(kPiece, text.size() - at),
                                       [&](tJson) { ++objects; });
            if (objects != 1) state.SkipWithError("message not handed out");
        });
        const Run theirs = measure([&] {
            cJSON* tree = cJSON_Parse(text.c_str());
            if (!tree) state.SkipWithError("cJSON did not parse");
            cJSON_Delete(tree);
        });
        if (ours.ms < best.ms) best = ours;
        if (theirs.ms < bestTheirs.ms) bestTheirs = theirs;
    }
    state.counters["message_mb"] = double(text.size()) / (1024.0 * 1024.0);
    state.counters["splitter_ms"] = best.ms;
    state.counters["cjson_ms"] = bestTheirs.ms;
    state.counters["ratio"] = bestTheirs.ms > 0 ? best.ms / bestTheirs.ms : 0;
    state.counters["splitter_peak_mb"] = kHeapCounted ? best.peakMb : -1;
    state.counters["cjson_peak_mb"] = kHeapCounted ? bestTheirs.peakMb : -1;
}
BENCHMARK(BM_SyncMessageIn128KiBPieces_vs_cJSON)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
