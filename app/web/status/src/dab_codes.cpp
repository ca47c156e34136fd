/*
 * Turns numeric DAB service codes into the texts of the DAB page. Each public function picks a
 * text by table, switch or range and hands it, with the number, to one formatter, so every result
 * reads as text followed by the number in brackets. Unknown values still get a text ("invalid" or
 * "rfu"), never an empty one.
 */
#include "dab_codes.h"

#include "dab/dab_service.h"

namespace webstatus {

namespace {

// For example coded("TPEG", 4) gives "TPEG [4]".
tString coded(const char* text, unsigned value) { return tString(text) + " [" + tString::fromInt(value) + "]"; }

const char* userApplicationName(uint16_t type) {
    switch (type) {
    case 0: return "rfu";
    case 2: return "Slideshow";
    case 4: return "TPEG";
    case 7: return "SPI";
    case 9: return "DMB";
    case 13: return "Filecasting";
    case 1098: return "Journaline";
    default: return "invalid";
    }
}

// Indexed directly by the programme type, so the entries must stay in code order; the 32 entries
// cover codes 0 to 31, and dabProgrammeTypeText shows any larger value as "invalid".
const char* const kProgrammeTypes[] = {
    "No programme type",     "News",           "Current Affairs",  "Information",
    "Sport",                 "Education",      "Drama",            "Culture",
    "Science",               "Varied",         "Pop Music",        "Rock Music",
    "Easy Listening Music",  "Light Classical", "Serious Classical", "Other Music",
    "Weather/meteorology",   "Finance/Business", "Children's programmes", "Social Affairs",
    "Religion",              "Phone In",       "Travel",           "Leisure",
    "Jazz Music",            "Country Music",  "National Music",   "Oldies Music",
    "Folk Music",            "Documentary",    "Not used",         "Not used",
};

// Drops the two low bits: flags 0xFC give 63, flags 0x03 give 0.
unsigned componentType(uint8_t flags) { return flags >> 2; }

} // namespace

tString dabUserApplicationText(uint16_t type) { return coded(userApplicationName(type), type); }

tString dabProgrammeTypeText(uint8_t pty) {
    const bool known = pty < sizeof(kProgrammeTypes) / sizeof(kProgrammeTypes[0]);
    return coded(known ? kProgrammeTypes[pty] : "invalid", pty);
}

tString dabAudioComponentText(uint8_t componentFlags) {
    const unsigned type = componentType(componentFlags);
    // 0 is DAB audio, 1 and 2 are "not used", 63 is DAB+ audio, and everything from 3 to 62 is
    // "rfu".
    const char* text = type == 0 ? "DAB audio" : type <= 2 ? "not used" : type == 63 ? "DAB+ audio" : "rfu";
    return coded(text, type);
}

tString dabDataComponentText(uint8_t componentFlags) {
    const unsigned type = componentType(componentFlags);
    const char* text = "rfu";
    if (type <= 4 || type == 59 || type == 62 || type == 63)
        text = "not used";
    else if (type == 5)
        text = "TDC";
    else if (type == 24)
        text = "MPEG/2";
    else if (type == 60)
        text = "MOT";
    else if (type == 61)
        text = "proprietary";
    return coded(text, type);
}

tString dabUserApplications(const tDabService& service) {
    tString joined;
    for (const tDabUaInfo* ua : service.userApplications) {
        // The list ends at the first null pointer; entries after it are not shown.
        if (!ua) break;
        if (!joined.empty()) joined += "<br>";
        joined += dabUserApplicationText(ua->type);
    }
    return joined;
}

} // namespace webstatus
