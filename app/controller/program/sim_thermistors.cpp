/*
 * Supplies the simulated panel temperature and writes it as the raw analog readings that the
 * program's thermistor code reads. simulatedPanelCelsius parses OVRA_SIM_EPDC_TEMP and falls back
 * to kSimPanelCelsius. placeSimulatedThermistors turns a temperature into one raw file per port
 * below the iio device directory, and sim_panels.cpp calls it with the result of
 * simulatedPanelCelsius.
 */
#include "sim_thermistors.h"

#include <cstdio>
#include <cstdlib>

#include "controller/system_root.h"
#include "core/ntc.h"
#include "kt/tFile.h"

namespace ovra {

namespace {

// The analog input channel of each e-paper port's thermistor.
constexpr unsigned kChannelOfPort[4] = {1, 0, 3, 2};
// An industrial-temperature sign: readings outside are no plausible day.
constexpr int kLowestCelsius = -20;
constexpr int kHighestCelsius = 80;

} // namespace

int simulatedPanelCelsius() {
    const char* text = std::getenv("OVRA_SIM_EPDC_TEMP");
    if (!text || !*text) return kSimPanelCelsius;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The whole text must be a number in range. "30C" stops at 'C' and "-" parses nothing, so both
    // fail the end check; "85" fails the range. Each of these gives 22.
    if (*end != '\0' || value < kLowestCelsius || value > kHighestCelsius) {
        std::fprintf(stderr, "ovra: OVRA_SIM_EPDC_TEMP '%s' is not %d to %d (degrees Celsius), %d taken\n", text,
                     kLowestCelsius, kHighestCelsius, kSimPanelCelsius);
        return kSimPanelCelsius;
    }
    return static_cast<int>(value);
}

bool placeSimulatedThermistors(const std::vector<unsigned>& ports, int celsius) {
    const char* root = std::getenv("OVRA_ROOT");
    if (!root || !*root) {
        std::fprintf(stderr, "ovra: the simulated panels' thermistors need OVRA_ROOT: panels read as not measured\n");
        return false;
    }
    const tString dir = systemPath("/sys/bus/iio/devices/iio:device0/");
    if (!tFileInfo::makeDirectories(dir.c_str())) {
        std::fprintf(stderr, "ovra: cannot create %s\n", dir.c_str());
        return false;
    }
    // The program takes the upper eight of the twelve bits.
    const tString raw = tString::fromInt(OVRA_ntc_tempToAnalog(celsius) << 4) + "\n";
    for (unsigned port : ports) {
        // Ports above 3 have no channel and are skipped without error.
        if (port > 3) continue;
        // The same raw text goes to every port, e.g. port 0 writes in_voltage1_raw and port 2
        // writes in_voltage3_raw.
        const tString file = dir + "in_voltage" + tString::fromUInt(kChannelOfPort[port]) + "_raw";
        // The first failed write ends the loop; files already written stay.
        if (!tFile::writeFileAtomic(file.c_str(), raw.data(), raw.size())) {
            std::fprintf(stderr, "ovra: cannot write %s\n", file.c_str());
            return false;
        }
    }
    return true;
}

} // namespace ovra
