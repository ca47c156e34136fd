// Time-outs of the browser tests' waits, scaled for slow machines like the
// C++ tests' (testsupport::scaledMs): OVRA_TEST_TIME_SCALE, a whole number
// from 1 to 20 that CI sets from the cores there are; 1 without it.  A wait
// goes on as soon as its state holds; the time-out only ends a failing test.
const n = Number.parseInt(process.env.OVRA_TEST_TIME_SCALE ?? '1', 10);
export const timeScale = Number.isNaN(n) ? 1 : Math.min(20, Math.max(1, n));

export function scaledMs(ms) {
  return ms * timeScale;
}
