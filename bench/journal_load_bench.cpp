// Start-up loading of the journal and the image information with 10,000
// entries each: events.xml through the journal (all entries differ, so
// the event list keeps its newest ones and drops the rest), fileInfo.xml
// and ttsInfo.xml through the file list with 10,000 images present.  The
// target is under a second for each.
#include <benchmark/benchmark.h>

#include <cstdarg>

#include "core/dfi_ovra_log.h"
#include "core/events_file.h"
#include "core/image_info_file.h"
#include "core/pk_events.h"
#include "core/pk_fileList.h"
#include "testsupport/temp_dir.h"

namespace {

const int kEntries = 10000;

void dropLine(const char*, va_list) {}
bool acceptAll(const tString&) { return true; }

void BM_LoadEvents(benchmark::State& state) {
    dfi_ovra_log_init(&dropLine);
    testsupport::TempDir dir("journal-bench");
    const std::string events = dir.dir("events");
    std::vector<pk_messageEvent> list(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        list[i].first = list[i].last = 1767225600u + unsigned(i);
        list[i].id = unsigned(i + 1);
        list[i].type = uint16_t(1 + i % 6);
        list[i].cat = uint8_t(i % 3);
        list[i].occ = 1;
        list[i].text = "event number " + tString::fromInt(i);
        list[i].subEvents = {"detail " + tString::fromInt(i)};
    }
    const tString text = eventsToXml(list);
    for (auto _ : state) {
        state.PauseTiming();
        dir.file("events/events.xml", text);
        state.ResumeTiming();
        pk_events journal(dir.path(), events);
        benchmark::DoNotOptimize(journal.count());
    }
    dfi_ovra_log_init(nullptr);
}
BENCHMARK(BM_LoadEvents)->Unit(benchmark::kMillisecond);

void BM_LoadImageInfo(benchmark::State& state) {
    dfi_ovra_log_init(&dropLine);
    testsupport::TempDir dir("fileinfo-bench");
    std::vector<tImageInfo> records(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        records[i].name = "image" + tString::fromInt(i) + ".png";
        records[i].id = uint64_t(i);
        records[i].ttsText = "Linie " + tString::fromInt(i);
        dir.file(records[i].name, "x");
    }
    dir.file("fileInfo.xml", imageInfoToXml(records));
    dir.file("ttsInfo.xml", ttsInfoToXml(records));
    pk_fileList list(dir.path(), &acceptAll, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(list.loadImageInfoList());
    dfi_ovra_log_init(nullptr);
}
BENCHMARK(BM_LoadImageInfo)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
