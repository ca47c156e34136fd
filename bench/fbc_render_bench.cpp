// The frame buffer cache on a 1600 x 1200 panel (one logical display, port
// 0): a PNG rendered into a cache entry, against the same steps called on
// the libraries directly (decode, place and dither on the unit array, assign
// to a fresh panel framebuffer) in the same run.
//   ratio: the cache's time over the library road's; the target is at most
//     1.1 (the cache adds the file's hash and its list work).
//   entry_bytes: what the entry keeps (the panel framebuffer, 4 bits a
//     pixel), beside argb_bytes, the decoded picture it does not keep.
// A second benchmark times what a display update pays: copying the cached
// framebuffer out.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "core/dfi_ovra_log.h"
#include "core/system_state.h"
#include "core/tDisplayUnitArray.h"
#include "fbc/pk_imgBuffer.h"
#include "outside_tool.h"
#include "testsupport/temp_dir.h"

namespace {

using bench::Clock;
using bench::msSince;

constexpr uint16_t kW = 1600, kH = 1200;

void dropLine(const char*, va_list) {}

tDisplayUnitArray panelArray() {
    tDisplayUnitArray array(1, 1);
    const tDisplayUnit unit(0, 0, kW, kH, EPDC_TYPE_EINK_ES133UT1);
    array.configDisplayUnit(0, 0, &unit, 0);
    return array;
}

bool displayArray(tDisplayUnitArray* out, int index) {
    if (index > 0) return false;
    *out = panelArray();
    return true;
}

std::unique_ptr<epdc_framebuffer> newFramebuffer(uint8_t port) {
    return port == 0 ? std::make_unique<framebuffer_epson>(kW, kH, false) : nullptr;
}

void settings(tstImageOperationSettings* out) {
    *out = tstImageOperationSettings();
    out->set(tstImageOperationSettings::DITHER, true);
}

std::unique_ptr<pk_imgBuffer> makeCache(const std::string& dir, tstPkGeneralMethods* methods) {
    return std::make_unique<pk_imgBuffer>(dir, &settings, &newFramebuffer, &displayArray,
                                          [] { return uint16_t(1); }, nullptr, methods);
}

// The picture file of the run.
std::string writePicture(const testsupport::TempDir& dir) {
    tImage picture;
    bench::makePicture(picture, kW, kH);
    const std::string path = dir.name("photo.png");
    return picture.savePng(path) ? path : std::string();
}

void BM_CacheVsLibraryRoad(benchmark::State& state) {
    dfi_ovra_log_init(dropLine);
    testsupport::TempDir dir("ovra-bench");
    const std::string path = writePicture(dir);
    if (path.empty()) {
        state.SkipWithError("picture not written");
        return;
    }
    tstPkGeneralMethods methods;
    auto cache = makeCache(dir.path(), &methods);
    double bestCache = 1e99, bestLibrary = 1e99;
    unsigned entryBytes = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!cache->addFile_ts("photo.png", 0)) {
            state.SkipWithError("cache rendering failed");
            break;
        }
        bestCache = std::min(bestCache, msSince(t0));

        t0 = Clock::now();
        tImage image(path, "pk_imgBuffer", true);
        tDisplayUnitArray array = panelArray();
        std::unique_ptr<epdc_framebuffer> fb = newFramebuffer(0);
        if (!array.setImageToArray_WithinFrame(&image, false, true, PK_COLOR_DEPTH_4BIT, PK_DITHER_ATKINSON, false,
                                               1.0, false, 1.0, 0, 0, kW, kH) ||
            !fb->assign(array.imageAssignedToPort(0), nullptr, false, 0, 0, kW, kH, false)) {
            state.SkipWithError("library road failed");
            break;
        }
        bestLibrary = std::min(bestLibrary, msSince(t0));
    }
    cache->checkImages_ts();  // a pass that renders nothing counts the memory
    entryBytes = cache->memoryConsumption();
    state.counters["cache_ms"] = bestCache;
    state.counters["library_ms"] = bestLibrary;
    state.counters["ratio"] = bestCache / bestLibrary;
    state.counters["entry_bytes"] = entryBytes;
    state.counters["argb_bytes"] = double(kW) * kH * 4;
    cache.reset();
    dfi_ovra_log_init(nullptr);
}
BENCHMARK(BM_CacheVsLibraryRoad)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CachedFramebufferCopy(benchmark::State& state) {
    dfi_ovra_log_init(dropLine);
    testsupport::TempDir dir("ovra-bench");
    tstPkGeneralMethods methods;
    auto cache = makeCache(dir.path(), &methods);
    if (writePicture(dir).empty() || !cache->addFile_ts("photo.png", 0)) {
        state.SkipWithError("cache rendering failed");
        return;
    }
    for (auto _ : state) {
        tFbcontainer fbs;
        if (!cache->getFbForFile_ts("photo.png", 0, true, &fbs, false)) {
            state.SkipWithError("lookup failed");
            break;
        }
        benchmark::DoNotOptimize(fbs.getFramebuffer(0));
    }
    cache.reset();
    dfi_ovra_log_init(nullptr);
}
BENCHMARK(BM_CachedFramebufferCopy)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
