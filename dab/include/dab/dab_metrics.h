#pragma once
// The signal metrics of the tuned ensemble, as the receiver reports them.
#include <cstdint>

struct dab_metrics_digital {
    // bit 0 HARDMUTEINT, 1 FICERRINT, 2 ACQINT, 3 RSSIHINT, 4 RSSILINT,
    // 5 HARDMUTE, 6 FICERR, 7 ACQ
    uint8_t flags;
    uint8_t valid;           // bit 0 VALID
    int8_t rssi;             // dBuV
    uint8_t snr;             // dB
    uint8_t ficQuality;
    uint8_t cnr;             // dB
    uint16_t fibErrorCount;
    uint32_t frequency;      // kHz
    uint8_t frequencyIndex;
    int8_t fftOffset;
    uint16_t antcap;         // antenna tuning capacitance
    uint16_t cuLevel;
};

enum : uint8_t {
    DAB_METRIC_HARDMUTEINT = 0x01,
    DAB_METRIC_FICERRINT = 0x02,
    DAB_METRIC_ACQINT = 0x04,
    DAB_METRIC_RSSIHINT = 0x08,
    DAB_METRIC_RSSILINT = 0x10,
    DAB_METRIC_HARDMUTE = 0x20,
    DAB_METRIC_FICERR = 0x40,
    DAB_METRIC_ACQ = 0x80,
    DAB_METRIC_VALID = 0x01
};
