#pragma once
// "/svg_timingConfig": the day chart of the sleep settings.  Row 0 marks
// the daily update; the rows below show when the device, the mobile modem
// and the DAB receiver may be awake according to the time slots; a red
// line marks the current time.
#include <vector>

#include "core/pk_lang.h"
#include "core/system_state.h"
#include "kt/tString.h"

class tBasicConfig;
class tTimeSlot;

class pk_web_svg {
public:
    // The chart for a URI holding "svg_timingConfig"; empty for any other
    // URI and without a controller.
    static tString getSvg(tstPkGeneralMethods* methods, const tString& uri);

    // One row below the previous one (y advances by 100): the axis, the
    // label and, when enabled, a bar per slot with one of activity's bits
    // (every slot with allSlots), or one bar over the whole day when the
    // device never sleeps.
    static tString printTimings_ts(int& y, bool enabled, tePkLangPhrase phrase, int x0, int width,
                                   uint8_t activity, bool allSlots, bool neverSleeps,
                                   const std::vector<tTimeSlot>& slots);

    // The x of s seconds after midnight.
    static int xOf(int64_t seconds);
};
