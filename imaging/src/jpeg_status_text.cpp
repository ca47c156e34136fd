// Texts of the JPEG decoder's status codes.
#include "tImageJpeg.h"

namespace {
// Each text sits at the index of the status it describes, so inserting or removing an entry shifts
// the text of every later code.
const char* const kStatusText[] = {
    "unknown",                      // 0 is success, not described
    "no more blocks",               // 1
    "bad dht counts",               // 2
    "bad dht index",                // 3
    "bad dht marker",               // 4
    "bad dqt marker",               // 5
    "bad dqt table",                // 6
    "bad precision",                // 7
    "bad height",                   // 8
    "bad width",                    // 9
    "too many components",          // 10
    "bad sof length",               // 11
    "bad variable marker",          // 12
    "bad dri length",               // 13
    "bad sos length",               // 14
    "bad sos comp id",              // 15
    "w extra bytes before marker",  // 16
    "no arithmetik support",        // 17
    "unexpected marker",            // 18
    "not jpeg",                     // 19
    "unsupported marker",           // 20
    "bad dqt length",               // 21
    "too many blocks",              // 22
    "undefined quant table",        // 23
    "undefined huff table",         // 24
    "not single scan",              // 25
    "unsupported colorspace",       // 26
    "unsupported samp factors",     // 27
    "decode error",                 // 28
    "bad restart marker",           // 29
    "assertion error",              // 30
    "bad sos spectral",             // 31
    "bad sos successive",           // 32
    "stream read error",            // 33
    "not enough mem",               // 34
    "unsupported comp ident",       // 35
    "unsupported quant table",      // 36
    "unsupported mode",             // 37
};
} // namespace

// Gives the printable text for a decoder status, as the JPEG loader puts into its failure
// messages.
const char* picoJpegErrorDescription(uint8_t status) {
    // With 38 entries, status 37 still gets "unsupported mode" while 38 or more gets "unknown", so
    // an unexpected code never reads past the table; the bound comes from sizeof, so a new entry
    // widens it by itself.
    if (status == 0 || status >= sizeof(kStatusText) / sizeof(kStatusText[0])) return "unknown";
    // For example, 33 gives "stream read error", the status the decoder reports when the byte
    // callback fails.
    return kStatusText[status];
}
