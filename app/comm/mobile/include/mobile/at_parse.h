#pragma once
// Readers of modem answers: the texts come from the modem (and through it
// from the network), so every reader takes any bytes.
#include <cstdint>

#include "kt/tString.h"

namespace mobile {

// The text without control characters and blanks.
tString withoutBlanksAndControls(const tString& text);

// The number after the first "error: " (control characters and blanks
// removed); -1 when there is none.
int parseCmeError(const tString& answer);

// "+CSQ" answer after its prefix: "23,0".  Values that are no number are 99.
struct tSignal {
    int rssi = 99;
    int ber = 99;
};
tSignal parseCsq(const tString& afterPrefix);

// "+CREG?" answer after "creg:": mode, state, "lac", "cid", act (the
// location values hexadecimal).  Missing or broken numbers: -1 (state,
// act) and 0 (lac, cid).
struct tRegistration {
    int state = -1;
    uint64_t lac = 0;
    uint64_t cid = 0;
    int act = -1;
};
tRegistration parseCreg(const tString& afterPrefix);

// An information answer (at+cgsn and the like) without the echoed
// command, "OK" and blanks; control characters count as blanks.
tString infoText(const tString& answer, const tString& command);

// The own number of a "+CNUM:" answer after its prefix: its second item.
tString parseCnum(const tString& afterPrefix);

// Model of an "at+cgmm" answer: 1 "me909s-120", 2 "nl668_eau", 3 other.
int deviceTypeOf(const tString& answer);

// The PLMN of an "at^eons=1" answer: after "^eons:1," up to the next
// comma; empty when missing.
tString parseEonsPlmn(const tString& answer);

// Text where control characters became blanks.
tString blankControls(const tString& text);

} // namespace mobile
