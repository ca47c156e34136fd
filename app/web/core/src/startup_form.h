#pragma once
// The commissioning form as the browser sends it, read field by field over
// the stored values.  A number field that is missing or no number takes
// its default, and a number too wide for its target is cut to it, as the
// form always did; checkboxes are absent when not ticked.  The exception
// is what identifies the board (its serials, the panels' display ids,
// controller serials and VCOM, the heating resistance, the LCD offset and
// the device names): there the default would be 0 or nothing, so a
// missing, unreadable or too wide value keeps the stored one.  The lists
// read at run time (display hardware, waveforms) keep the stored value
// when they send nothing.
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
    int powerSupplyType = 1;  // only 0..2 replace the stored type
    int baseRevision = 2;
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

// Reads the query over *values, which the caller fills with the stored
// identity, power supply type and ports first.  Returns the keys whose
// stored value was kept because the form sent none that fits.
tStringList parse(const char* query, tValues* values);

// A serial as scanned: one leading "LU" is dropped, the rest must be a
// decimal number of at most max.
bool parseSerial(const tString& text, uint64_t max, uint64_t* out);
// A current-sensor factor in thousandths: the decimal number times 1000,
// the fraction dropped, negative numbers 0, the low 16 bits; 935 (0.935)
// when the text is no number.
uint16_t parseFactor(const tString& text);

} // namespace startupform
