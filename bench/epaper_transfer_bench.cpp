// A full 1600 x 1200 4-bit image through the e-paper command layer.  The wire
// needs about 0.32 s for it at 24 MHz; the software's own share should stay
// under a tenth of that.
//   BM_ImageLoad_OwnOverhead: command layer and framing into a sink that only
//     counts the words (what our code costs per transfer).
//   BM_ImageLoad_BoardSimulator: the same through the board SPI transport into
//     the simulated controller (adds the simulator's per-byte work).
//   BM_TransferCrc: the CRC the driver computes to check each transfer.
#include <benchmark/benchmark.h>

#include <vector>

#include "epdc_interface.h"
#include "epdc_sim.h"
#include "kt/clock.h"
#include "pk_gpio.h"
#include "sim/board.h"
#include "s1d135xx.h"

namespace {

constexpr unsigned kWidth = 1600, kHeight = 1200;
constexpr size_t kBytes = size_t(kWidth) * kHeight / 2;

std::vector<uint8_t> image() {
    std::vector<uint8_t> v(kBytes);
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i * 37 + (i >> 9));
    return v;
}

uint64_t sunkWords = 0;
void sinkRead(unsigned char, unsigned short* w) { *w = 0; }
void sinkWrite(unsigned char, unsigned short) { ++sunkWords; }
void sinkWriteBuf(unsigned char, unsigned short*, unsigned count) { sunkWords += count; }
void noGpio(unsigned char, unsigned, int) {}

void BM_ImageLoad_OwnOverhead(benchmark::State& state) {
    std::vector<uint8_t> data = image();
    s1d135xx_pins pins{32, 17, S1D135XX_PIN_NONE, 22};
    epdc_platform platform{};
    platform.gpio_set = noGpio;
    s1d135xx_ctx ctx{};
    ctx.pins = &pins;
    ctx.platform = &platform;
    ctx.statusMask = 0x0020;
    ctx.readWord = sinkRead;
    ctx.writeWord = sinkWrite;
    ctx.writeWords = sinkWriteBuf;
    for (auto _ : state) {
        int r = s1d135xx_load_image_fb(&ctx, data.data(), 0, nullptr, uint32_t(data.size()));
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_ImageLoad_OwnOverhead)->Unit(benchmark::kMillisecond);

void BM_ImageLoad_BoardSimulator(benchmark::State& state) {
    kt::ScopedManualClock clock;
    sim::Board board;
    epdcsim::Simulation sim{board};
    epdcsim::ControllerConfig cfg;
    cfg.width = kWidth;
    cfg.height = kHeight;
    sim.addBoardController(0, cfg);
    pk_gpio gpio;
    epdc_interfaces interfaces(&gpio, nullptr);
    interfaces.setSpi(sim.spidevPath(), 24000000);
    std::vector<uint8_t> data = image();
    s1d135xx_pins pins{32, 17, S1D135XX_PIN_NONE, epdcsim::Simulation::kHdcLine};
    epdc_platform platform{};
    platform.gpio_get = epdc_interfaces::getGpio;
    platform.gpio_set = epdc_interfaces::setGpio;
    s1d135xx_ctx ctx{};
    ctx.pins = &pins;
    ctx.platform = &platform;
    ctx.statusMask = 0x0020;
    ctx.readWord = epdc_interfaces::readSpi;
    ctx.writeWord = epdc_interfaces::writeSpi;
    ctx.writeWords = epdc_interfaces::writeSpiBuf;
    for (auto _ : state) {
        int r = s1d135xx_load_image_fb(&ctx, data.data(), 0, nullptr, uint32_t(data.size()));
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_ImageLoad_BoardSimulator)->Unit(benchmark::kMillisecond);

void BM_TransferCrc(benchmark::State& state) {
    std::vector<uint8_t> data = image();
    for (auto _ : state) {
        uint32_t crc = s1d135xx_calc_crc32(0, reinterpret_cast<const char*>(data.data()), uint32_t(data.size()));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_TransferCrc)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
