// Our own page scripts, run without a browser: number formats, the order
// check of two times of day and the SHA-1 of sha1.js.
import { test } from './time_limit.mjs';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const js = new URL('../../app/web/assets/js/', import.meta.url);

function load(file, globals = {}) {
  const context = vm.createContext({ ...globals });
  vm.runInContext(readFileSync(new URL(file, js), 'utf8'), context);
  return context;
}

test('traffic and operating time formats', () => {
  const u = load('utils.js');
  const cases = [
    [0, '0', 'B'], [1023, '1023', 'B'], [1024, '1.00', 'kB'], [1536 * 1024, '1.50', 'MB'], ['x', '0', 'B'],
  ];
  for (const [bytes, value, unit] of cases) assert.deepEqual({ ...u.getTraffic(bytes) }, { value, unit }, String(bytes));
  assert.deepEqual({ ...u.getTrafficRatePerDay(4096, 2 * 1440) }, { value: '2.00', unit: 'kB' });
  assert.deepEqual({ ...u.getTrafficRatePerDay(4096, 0) }, { value: '0', unit: 'B' });
  assert.equal(u.getOperatingTime(1 * 1440 + 2 * 60 + 3), '1d 2h 3min');
  assert.equal(u.getOperatingTime(-5), '0d 0h 0min');
});

test('a later time that became earlier takes the changed time', () => {
  const fields = { h1: { value: '17' }, m1: { value: '30' }, h2: { value: '8' }, m2: { value: '0' } };
  const u = load('utils.js', { document: { getElementById: (id) => fields[id] || null } });
  u.util_checkHourMinuteInputs('h1', 'm1', 'h2', 'm2', null, null);
  assert.deepEqual([fields.h2.value, fields.m2.value], ['17', '30']);
  fields.h1.value = '6';
  u.util_checkHourMinuteInputs('h2', 'm2', null, null, 'h1', 'm1');
  assert.deepEqual([fields.h1.value, fields.m1.value], ['6', '30']);
  fields.h1.value = '20';
  u.util_checkHourMinuteInputs('h2', 'm2', null, null, 'h1', 'm1');
  assert.deepEqual([fields.h1.value, fields.m1.value], ['17', '30']);
});

test('sha1 matches the standard digest', () => {
  const s = load('sha1.js');
  for (const text of ['', 'abc', 'a'.repeat(55), 'a'.repeat(56), 'a'.repeat(64), 'x'.repeat(1000), 'üñí€'])
    assert.equal(s.sha1(text), createHash('sha1').update(text, 'utf8').digest('hex'), text.slice(0, 10));
});
