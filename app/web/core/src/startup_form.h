#pragma once
// The commissioning form as the browser sends it, read and checked whole
// before anything is stored.  The form always sends every number and text
// field; a query without one of them is refused, because storing the
// defaults in its place would overwrite the board's serials and the
// driver timings.  Checkboxes and radio buttons are absent when not
// ticked, and the lists read at run time (display hardware, waveforms)
// are absent when they have no entries: those keep the stored value.
#include <cstdint>

#include "core/board_identity.h"
#include "kt/tString.h"

namespace startupform {

constexpr int kPorts = 4;
constexpr int kTimings = 16;

struct tPortValues {
    int16_t vcom = 0;
    uint64_t displayId = 0;
    uint32_t epdcSerial = 0;
    tString waveform;      // plain file name; empty: keep the stored one
    tString wtwfWaveform;  // likewise
};

struct tValues {
    tBoardIdentity identity;
    int powerSupplyType = 1;  // 0..2
    int baseRevision = 2;     // 0..5
    int spreading = 0;        // 0 dedicated, 1 top display
    int tempSource = 1;       // 1 board sensor, 2 assume 25 °C
    bool autoLoadWaveform = false;
    bool autoLoadVcom = false;
    tString hwConfigName;     // empty: keep the selection
    tPortValues port[kPorts];
    int32_t timing[kTimings] = {};
    bool demoKq = false;
    bool heavyDebug = false;
    bool invertSx1509 = false;
    tString customer;         // logged only
};

// False with the reason for the user in *error when a field is missing or
// holds a value its target cannot take; out is then incomplete.
bool parse(const char* query, tValues* out, tString* error);

// A serial as scanned: one leading "LU" is dropped, the rest must be a
// decimal number of at most max.
bool parseSerial(const tString& text, uint64_t max, uint64_t* out);
// A current-sensor factor in thousandths: a decimal number from 0 to
// 65.535 with at most three decimals.
bool parseFactor(const tString& text, uint16_t* out);

} // namespace startupform
