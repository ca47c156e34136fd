// The controller's system status word, decoded and printed.
#include <cstring>

#include "log_time.h"
#include "s1d135xx_wire.h"

namespace {

// One member of the decoded state: its status bits and its two texts.
struct StateLine {
    // The label is padded with dots by printLine. It is shown with setText when bit is set in the
    // status word and with clearText when it is clear.
    const char* label;
    uint16_t bit;
    const char* setText;
    const char* clearText;
};

// Lines in print order; the power save state (bits 12 and 11) is printed
// separately at its place after the oscillator line.
const StateLine kBusyLines[] = {
    {"display update controller", 0x8000, "busy", "idle"},
    {"power management bus state", 0x4000, "busy", "idle"},
    {"color engine state", 0x2000, "busy", "idle"},
    {"OSC cell force run enable", 0x1000, "OSC cell is always active", "OSC cell is not always active"},
};
// Covers bits 0x0200 down to 0x0001. Bit 0x0400 has no line.
const StateLine kLowerLines[] = {
    {"SDRAM self refresh mode", 0x0200, "self refresh", "no self refresh"},
    {"power pin sequence state", 0x0100, "power on", "power off"},
    {"i2c state", 0x0080, "busy", "idle"},
    {"spi state", 0x0040, "busy", "idle"},
    {"host interface state", 0x0020, "busy", "idle"},
    {"SDRAM controller state", 0x0010, "busy", "idle"},
    {"host memory access state", 0x0008, "busy", "idle"},
    {"display engine state", 0x0004, "busy", "idle"},
    {"SDRAM state", 0x0002, "initialized", "NOT initialized"},
    {"PLL state", 0x0001, "stable", "NOT stable"},
};
constexpr uint16_t kPowerSaveBits = 0x1800;

// The two-bit field shifted down picks the text. For example, 0x1000 gives 2, which is standby; 0
// and any other value read as uninitialized.
const char* powerSaveText(uint16_t status) {
    switch ((status & kPowerSaveBits) >> 11) {
    case 1: return "run mode";
    case 2: return "standby mode";
    case 3: return "sleep mode";
    default: return "uninitialized system";
    }
}

// The label is padded with dots to 33 characters so the texts line up, and longer labels are cut
// at 33. "i2c state" (9 characters) gets 24 dots.
void printLine(const s1d135xx_ctx* ctx, const char* label, const char* text) {
    char padded[34];
    size_t n = strlen(label);
    if (n > 33) n = 33;
    memcpy(padded, label, n);
    memset(padded + n, '.', 33 - n);
    padded[33] = 0;
    epdc_log("[%d] s1d135xx : SYS_STATE:  %s%s", ctx->port, padded, text);
}

// Prints every line, or with onlyChanged the lines whose bits differ between
// the previous and the latest status word.
void printState(const s1d135xx_ctx* ctx, bool onlyChanged) {
    uint16_t s = ctx->status;
    // XOR with the previous word marks the changed bits. 0xFFFF prints everything.
    uint16_t changed = onlyChanged ? uint16_t(ctx->previousStatus ^ s) : 0xFFFF;
    for (const StateLine& l : kBusyLines)
        if (changed & l.bit) printLine(ctx, l.label, (s & l.bit) ? l.setText : l.clearText);
    if (changed & kPowerSaveBits) printLine(ctx, "power save state", powerSaveText(s));
    for (const StateLine& l : kLowerLines)
        if (changed & l.bit) printLine(ctx, l.label, (s & l.bit) ? l.setText : l.clearText);
}

// busyIdle gives 2 for a set bit (busy) and 1 for a clear one. bitAnswer gives 1 for set and 2 for
// clear. In both, 0 is left for a field the zeroing init never filled.
int busyIdle(uint16_t s, uint16_t bit) { return (s & bit) ? 2 : 1; }
int bitAnswer(uint16_t s, uint16_t bit) { return (s & bit) ? 1 : 2; }

} // namespace

extern "C" {

void s1d135xx_initEpdcSystemState(tstEpdcState* state) {
    if (state) memset(state, 0, sizeof *state);
}

// Decodes ctx->status, which s1d135xx_is_idle refreshes only when no HRDY pin is wired. With
// noWait, the last stored word is decoded without a new read. On null input or an idle time-out it
// returns false and leaves state zeroed.
bool s1d135xx_getEpdcSystemState(s1d135xx_ctx* ctx, tstEpdcState* state, bool noWait) {
    if (!ctx || !state) return false;
    s1d135xx_initEpdcSystemState(state);
    if (!noWait && s1d135xx_wait_idle(ctx) != 0) return false;
    uint16_t s = ctx->status;
    state->displayUpdateController = busyIdle(s, 0x8000);
    state->powerManagementBus = busyIdle(s, 0x4000);
    state->colourEngine = busyIdle(s, 0x2000);
    state->oscillatorForcedOn = bitAnswer(s, 0x1000);
    // Adding 1 maps field values 0 to 3 onto 1 to 4.
    state->powerSaveState = int((s & kPowerSaveBits) >> 11) + 1;
    state->sdramSelfRefresh = bitAnswer(s, 0x0200);
    state->powerPinSequence = bitAnswer(s, 0x0100);
    state->i2c = busyIdle(s, 0x0080);
    state->spi = busyIdle(s, 0x0040);
    state->hostInterface = busyIdle(s, 0x0020);
    state->sdramController = busyIdle(s, 0x0010);
    state->hostMemoryAccess = busyIdle(s, 0x0008);
    state->displayEngine = busyIdle(s, 0x0004);
    state->sdramInitialised = bitAnswer(s, 0x0002);
    state->pllStable = bitAnswer(s, 0x0001);
    return true;
}

void s1d135xx_printEpdcSystemState(s1d135xx_ctx* ctx) {
    if (ctx) printState(ctx, false);
}

// Shows only the lines whose bits changed between the last two status reads.
void s1d135xx_printEpdcSystemStateDifference(s1d135xx_ctx* ctx) {
    if (ctx) printState(ctx, true);
}

} // extern "C"
