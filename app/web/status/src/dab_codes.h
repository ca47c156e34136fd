#pragma once
// The texts of the DAB service codes as the DAB page and "/ajaxDAB" show
// them: the text, then the number in brackets.  The texts come from the
// broadcast standard and stay English.
#include <cstdint>

#include "kt/tString.h"

class tDabService;

namespace webstatus {

tString dabUserApplicationText(uint16_t type);
tString dabProgrammeTypeText(uint8_t pty);
// Both readings of the component type byte (the type sits in bits 7 to 2).
tString dabAudioComponentText(uint8_t componentFlags);
tString dabDataComponentText(uint8_t componentFlags);
// The service's user applications, joined by "<br>".
tString dabUserApplications(const tDabService& service);

} // namespace webstatus
