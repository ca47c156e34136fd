/*
 * A fixed table of operator access presets with lookup by position. mobile_apn_count derives the
 * entry count from the array size, so adding a row needs no other change. mobile_apn_getApn
 * returns a pointer into the static table, which stays valid for the whole program.
 */
#include "mobile/apn_presets.h"

namespace {

// The operators' published access data.
const tApnPreset kPresets[] = {
    {"A1", "a1.net", "*99#", "ppp@a1plus.at", "kqz", "*101#"},
    {"blau.de", "blau.de", "*99#", "blau.de", "", "*100#"},
    {"E-Plus", "internet.eplus.de", "*99***1#", "falbimur", "falbimur", "*100#"},
    {"simyo.de", "internet.eplus.de", "*99***1#", "eplus", "wtdl", "*100#"},
    {"mediamarkt", "internet.mediamarkt", "*99#", "", "", "*101#"},
    {"telenor", "internet.telenor.se", "*99***1#", "", "", "*101#"},
    {"vodafone", "web.vodafone.de", "*99***1#", "", "", "*101#"},
    {"O2 (business)", "internet", "*99***1#", "", "", "*101#"},
    {"1&1", "internet", "*99***1#", "", "", "*101#"},
};

} // namespace

unsigned mobile_apn_count() { return sizeof kPresets / sizeof kPresets[0]; }

// Any index from the count upward, including exactly the count, yields nullptr rather than reading
// past the table.
const tApnPreset* mobile_apn_getApn(unsigned index) { return index < mobile_apn_count() ? &kPresets[index] : nullptr; }
