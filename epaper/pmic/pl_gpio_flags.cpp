// Validity rule for GPIO configuration words.
#include "log_time.h"
#include "pl_hv_pmic.h"

namespace {
// Logs the reason and returns -1, the only failure value pl_gpio_check_flags produces.
int reject(const char* text) {
    epdc_log("gpio : %s", text);
    return -1;
}
// True only when both bits are set.
bool both(uint16_t flags, uint16_t a, uint16_t b) { return (flags & a) && (flags & b); }
} // namespace

// Needs at least one of input, output or special, and not both input and output. Special alone, or
// special with one direction, passes the direction checks only.
extern "C" int pl_gpio_check_flags(uint16_t f) {
    if (!(f & (PL_GPIO_INPUT | PL_GPIO_OUTPUT | PL_GPIO_SPECIAL)))
        return reject("GPIO must be either input, output or special");
    if (both(f, PL_GPIO_INPUT, PL_GPIO_OUTPUT)) return reject("GPIO input and output flags conflict");
    if (f & PL_GPIO_INPUT) {
        // 0x780 is the initial-state and drive-strength bits, which apply only to outputs.
        if (f & 0x780) return reject("Incompatible flags with input");
        if (both(f, PL_GPIO_PU, PL_GPIO_PD)) return reject("Input pull up and down flags conflict");
        // With the interrupt flag set, exactly one edge must be chosen. Edge flags without the
        // interrupt flag are accepted.
        if ((f & PL_GPIO_INTERRUPT) && !(f & (PL_GPIO_INT_RISING | PL_GPIO_INT_FALLING)))
            return reject("Interrupt edge must be defined");
        if ((f & PL_GPIO_INTERRUPT) && both(f, PL_GPIO_INT_RISING, PL_GPIO_INT_FALLING))
            return reject("Interrupt edge flags conflict");
    }
    if (f & PL_GPIO_OUTPUT) {
        // 0x03E is the pull and interrupt bits, which apply only to inputs.
        if (f & 0x03E) return reject("Incompatible flags with output");
        // An output must name exactly one initial level. At most one drive strength may be set,
        // and none is allowed.
        if (!(f & (PL_GPIO_INIT_H | PL_GPIO_INIT_L))) return reject("Initial output state must be defined");
        if (both(f, PL_GPIO_INIT_H, PL_GPIO_INIT_L)) return reject("Initial output state flags conflict");
        if (both(f, PL_GPIO_DRIVE_FULL, PL_GPIO_DRIVE_HALF)) return reject("Output drive strength flags conflict");
    }
    return 0;
}
