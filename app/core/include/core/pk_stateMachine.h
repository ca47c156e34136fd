#pragma once
// Base of the threads that run a state machine.  Each subclass keeps its own
// state enumeration; the base only lends the one time-out in seconds that
// every state machine arms and polls.
#include "kt/tTime.h"

class pk_stateMachine {
public:
    pk_stateMachine() : timeout_(tTimeout::SECONDS) {}
    virtual ~pk_stateMachine() = default;

    // Arms the time-out to run out that many seconds from now.
    void timeout(unsigned int seconds) { timeout_.setTimeout(seconds); }
    // True once the armed time-out has run out; false while it was never armed.
    bool timeout() const { return timeout_.timeoutOccured(); }

private:
    tTimeout timeout_;
};
