#pragma once
// Time-outs of the waits in tests.  A test waits for a state and goes on as
// soon as it holds; the time-out only ends a test that fails.  A loaded
// 2-core machine under sanitizers needs several times what a quiet one
// does, so every time-out of a wait goes through scaledMs: the factor is
// OVRA_TEST_TIME_SCALE (a whole number from 1 to 20; CI sets it from the
// cores there are), 1 without it.
#include <functional>

namespace testsupport {

int timeScale();
int scaledMs(int ms);

// Asks done every pollMs until it holds; false when it still does not after
// scaledMs(timeoutMs).
bool waitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs = 10);

} // namespace testsupport
