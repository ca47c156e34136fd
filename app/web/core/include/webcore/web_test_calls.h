#pragma once
// What the test page and its request channel take from the controller
// beyond the methods table: services only the bench needs.
#include <functional>

#include "kt/tString.h"

struct tWebTestCalls {
    // Whether a heating supply is on, and which; a run the engine did not
    // ask for still counts (a forced one).
    bool (*heatingEnabled_test)(bool* on12V, bool* on230V, bool allowWithoutNeed) = nullptr;
    // The auxiliary controller's debug mode.
    void (*auxCntrl_debugMode)(bool on) = nullptr;
    // The user LEDs blink together while on, so the sign can be found.
    std::function<void(bool on)> identify;
    // The stored e-paper register test script, read under the store's lock.
    tString (*epdcRegTest)() = nullptr;
};
