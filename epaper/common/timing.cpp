// The timing table: time-outs, delays and sizes of the e-paper library with
// their defaults and descriptions.  The program writes configured values
// before the panels are driven.
#include <atomic>

#include "epdc_common.h"

namespace {

// One table row: the value used when nothing was configured, and the text shown for it.
struct TimingDefault {
    int value;
    const char* description;
};

const TimingDefault defaults[EPDC_TIMING_ENTRIES] = {
    {10000, "epdc wait pok timeout"},
    {10, "pmic pok timeout interval"},
    {100, "pmic pok timeout"},
    {250, "epdc hard reset time"},
    {250, "epdc hard reset idle time"},
    {50, "epdc soft reset idle time"},
    {100, "epdc init standby wait time"},
    {8000, "epdc wait hardware ready timeout"},
    {10, "epdc wait hardware ready timeout interval"},
    {10, "epdc wait pok interval"},
    {80, "epdc delay after initing clocks"},
    {2000, "epdc delay after error"},
    {100, "host spi timeout"},
    {2000, "wait for interfaces"},
    {2048, "epdc SPI buf Size"},
    {10000, "wait for display update finished"},
};

// Starts as a copy of the values in `defaults` and must be kept in step with them by hand. Entries
// are atomic, so a value changed on one thread is read whole on another.
std::atomic<int> current[EPDC_TIMING_ENTRIES] = {
    {10000}, {10}, {100}, {250}, {250}, {50}, {100}, {8000},
    {10}, {10}, {80}, {2000}, {100}, {2000}, {2048}, {10000},
};

// An index past the table reads as 10 from both value getters, with no error reported.
constexpr int kOutOfRange = 10;

} // namespace

extern "C" {

int epdc_getTiming(unsigned index) {
    return index < EPDC_TIMING_ENTRIES ? current[index].load() : kOutOfRange;
}

int epdc_getDefaultTiming(unsigned index) {
    return index < EPDC_TIMING_ENTRIES ? defaults[index].value : kOutOfRange;
}

const char* epdc_getTimingDescription(unsigned index) {
    // An index past the table gets an empty description.
    return index < EPDC_TIMING_ENTRIES ? defaults[index].description : "";
}

// An index past the table is ignored; the value itself is stored without any range check.
void epdc_changeTiming(unsigned index, int value) {
    if (index < EPDC_TIMING_ENTRIES) current[index].store(value);
}

} // extern "C"
