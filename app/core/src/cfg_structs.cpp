/*
 * At construction, fills each e-paper controller timing with its default from the timing table.
 */
#include "core/cfg_structs.h"

#include "epdc_common.h"

static_assert(tEpdcOpCfg::TIMING_COUNT == EPDC_TIMING_ENTRIES,
              "one timing setting per entry of the e-paper timing table");

tEpdcOpCfg::tEpdcOpCfg() {
    for (int i = 0; i < TIMING_COUNT; ++i) timing[i] = epdc_getDefaultTiming(static_cast<unsigned>(i));
}
