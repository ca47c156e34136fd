#pragma once
// Library-wide services of the e-paper library: the error list (one per
// thread), the timing table, the log hook, and the plain records the program shares with the
// library.  Plain C interface.
#include <stdint.h>

#include "epdc_errors.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { EPDC_ERROR_SLOTS = 64, EPDC_ERROR_TEXTS = 157, EPDC_TIMING_ENTRIES = 16 };

// Indexes of the timing table (milliseconds unless said otherwise).
enum teEpdcTiming {
    EPDC_TIMING_WAIT_POK_TIMEOUT = 0,
    EPDC_TIMING_PMIC_POK_INTERVAL = 1,
    EPDC_TIMING_PMIC_POK_TIMEOUT = 2,
    EPDC_TIMING_HARD_RESET_TIME = 3,
    EPDC_TIMING_HARD_RESET_IDLE_TIME = 4,
    EPDC_TIMING_SOFT_RESET_IDLE_TIME = 5,
    EPDC_TIMING_INIT_STANDBY_WAIT = 6,
    EPDC_TIMING_WAIT_HRDY_TIMEOUT = 7,
    EPDC_TIMING_WAIT_HRDY_INTERVAL = 8,
    EPDC_TIMING_WAIT_POK_INTERVAL = 9,
    EPDC_TIMING_DELAY_AFTER_CLOCKS = 10,
    EPDC_TIMING_DELAY_AFTER_ERROR = 11,
    EPDC_TIMING_HOST_SPI_TIMEOUT = 12,
    EPDC_TIMING_WAIT_FOR_INTERFACES = 13,
    EPDC_TIMING_SPI_BUF_SIZE = 14,  // words
    EPDC_TIMING_WAIT_UPDATE_FINISHED = 15
};

// An area of a panel in framebuffer pixels.
typedef struct epdc_rect {
    uint16_t x, y, width, height;
} epdc_rect;

// The controller's system status decoded: 1 and 2 as documented per member.
typedef struct tstEpdcState {
    int displayUpdateController;  // 2 busy, 1 idle
    int powerManagementBus;       // 2 busy, 1 idle
    int colourEngine;             // 2 busy, 1 idle
    int oscillatorForcedOn;       // 1 always active, 2 not
    int powerSaveState;           // 1 uninitialised, 2 run, 3 standby, 4 sleep
    int sdramSelfRefresh;         // 1 self refresh, 2 none
    int powerPinSequence;         // 1 power on, 2 power off
    int i2c;                      // 2 busy, 1 idle
    int spi;                      // 2 busy, 1 idle
    int hostInterface;            // 2 busy, 1 idle
    int sdramController;          // 2 busy, 1 idle
    int hostMemoryAccess;         // 2 busy, 1 idle
    int displayEngine;            // 2 busy, 1 idle
    int sdramInitialised;         // 1 yes, 2 no
    int pllStable;                // 1 yes, 2 no
} tstEpdcState;

// Error list of the calling thread.  epdc_addError stores a non-zero code (its low 16 bits) in the
// first free slot, dropping it when all slots are used, and returns the code
// as given.
int epdc_addError(int code);
unsigned short epdc_err_errorCount(void);
void epdc_err_clearErrorList(void);
// Text of the entry at index and its code in *code (when given); null past
// the end of the list.
const char* epdc_err_getError(unsigned index, unsigned short* code);
// Fixed text of a code; "unknown error" outside the table.
const char* epdc_errorDescription(int code);

// Timing table: current value, default and description; an index past the
// table reads 10 (values) or an empty text.
int epdc_getTiming(unsigned index);
int epdc_getDefaultTiming(unsigned index);
const char* epdc_getTimingDescription(unsigned index);
void epdc_changeTiming(unsigned index, int value);

// Log hook: every line of the library goes to the installed callback
// (without a line end); without one nothing is logged.  The second callback
// is accepted and not used.
typedef void (*epdc_log_callback)(const char* line);
void epdc_log_init(epdc_log_callback log, epdc_log_callback unused);

#ifdef __cplusplus
}
#endif
