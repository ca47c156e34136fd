#pragma once
// What a Journaline title asks of calamity mode.  Titles come from anyone
// with a transmitter: the test holds for any bytes.
#include "kt/tString.h"

enum teCalamityRequest : int { CAL_REQ_NONE = 255, CAL_REQ_END = 1, CAL_REQ_START = 2 };

// Case-insensitive substring test of the title against the keywords, the
// end keyword first (a start keyword may be part of the end keyword).  An
// empty keyword matches nothing; an empty title asks nothing.
teCalamityRequest calamityRequestOf(const tString& title, const tString& startKeyword, const tString& endKeyword);

// The part of the title the start notice logs: what follows the marker
// "EWF_ALARM", or the whole title when it has no marker.
tString calamityAlarmText(const tString& title);
