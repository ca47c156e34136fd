// Loading cfg.xml with long lists: the frames, keys and options are each
// walked once, so a hostile or grown file with 10,000 entries per list
// loads in well under a second (the positional query per index that this
// replaces took minutes).  Also the whole save: write, parse back, digest,
// replace.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"

namespace {

void quiet(const char*, va_list) {}

class ScratchDir {
public:
    ScratchDir() {
        char pattern[] = "/tmp/config_load_bench_XXXXXX";
        if (mkdtemp(pattern)) dir = std::string(pattern) + "/";
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
};

const ScratchDir& scratch() {
    static ScratchDir d;
    return d;
}

std::string longFile(int n) {
    const std::string path = scratch().dir + "cfg_" + std::to_string(n) + ".xml";
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ovra><options>";
    for (int i = 0; i < n; ++i) out << "<optionBool name=\"opt" << i << "\" value=\"true\"/>";
    out << "</options><displayConfig hw=\"0\" sw=\"0\">";
    for (int i = 0; i < n; ++i)
        out << "<frame name=\"f" << i << "\" left=\"1\" top=\"2\" width=\"3\" height=\"4\" id=\"" << i
            << "\" logDisp=\"0\" rtTo=\"60\"/>";
    out << "</displayConfig><keys>";
    for (int i = 0; i < n; ++i) out << "<key idx=\"" << i % 40 << "\" usage=\"1\" event=\"0\" logDisp=\"0\"/>";
    out << "</keys></ovra>\n";
    return path;
}

void BM_ConfigLoad(benchmark::State& state) {
    dfi_ovra_log_init(&quiet);
    const std::string path = longFile(int(state.range(0)));
    for (auto _ : state) {
        pk_config cfg(path);
        cfg.setAnalogInputRoot(scratch().dir + "no-sys/");
        benchmark::DoNotOptimize(cfg.read(scratch().dir, nullptr));
    }
}
BENCHMARK(BM_ConfigLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ConfigSave(benchmark::State& state) {
    dfi_ovra_log_init(&quiet);
    pk_config cfg(scratch().dir + "cfg.xml");
    cfg.setAnalogInputRoot(scratch().dir + "no-sys/");
    for (auto _ : state) benchmark::DoNotOptimize(cfg.saveConfig_());
}
BENCHMARK(BM_ConfigSave)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
