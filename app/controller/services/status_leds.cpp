// The board's status LEDs: the heartbeat blinks while the program runs;
// while the sign is asked to identify itself the four user LEDs blink
// together instead, so a technician finds it among its neighbours.
#include "facade.h"
#include "pk_gpio.h"

void pk_proxy::doLedStuff(bool newSecond) {
    if (!identify_.load()) {
        reachVoid(&pk_proxy::gpio_, [](pk_gpio& g) { g.triggerHeartbeat(); });
        return;
    }
    if (!newSecond) return;
    identifyLevel_ = !identifyLevel_;
    const bool level = identifyLevel_;
    reachVoid(&pk_proxy::gpio_, [level](pk_gpio& g) {
        for (unsigned led = 0; led < pk_gpio::kUserLeds; ++led) g.setUserLed(led, level);
    });
}
