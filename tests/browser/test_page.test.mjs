// The test page in a real browser: its script polls "/ajaxTest" with the
// heating form, a click on a line checkbox sends one request, and forced
// heating shows on the state buttons.
import { test } from './time_limit.mjs';
import assert from 'node:assert/strict';
import { base, browserPages, kWaitMs, logIn } from './sign.mjs';

const withPage = browserPages();

const isPoll = (url) => url.includes('/ajaxTest?test=1&');

test('the test page keeps its heating form in step with the sign', () => withPage(async (page) => {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  const requests = [];
  page.on('request', (r) => { if (r.url().includes('/ajaxTest')) requests.push(r.url()); });
  await logIn(page);

  const firstPoll = page.waitForResponse((r) => isPoll(r.url()), { timeout: kWaitMs });
  await page.goto(`${base}/test.html`);
  await firstPoll;
  const poll = new URL(requests.find(isPoll));
  assert.equal(poll.searchParams.get('wfId'), '-1');
  assert.equal(poll.searchParams.get('simTmpEna'), '0');
  assert.equal(poll.searchParams.get('simTmp1'), '25');
  assert.equal(poll.searchParams.get('dbg'), '0');
  assert.equal(poll.searchParams.has('forceHeat'), false);
  assert.equal(poll.searchParams.get('svgTrLevel'), '0');

  // Both listeners of a checkbox run in the click's dispatch: a second
  // request would be on its way before the first is answered.
  const hubWasOn = await page.isChecked('#idUsbHubEna');
  const switched = page.waitForResponse((r) => r.url().includes('test=3&'), { timeout: kWaitMs });
  await page.click('#idUsbHubEna');
  await switched;
  const switches = requests.filter((u) => u.includes('test=3&'));
  assert.deepEqual(switches, [`${base}/ajaxTest?test=3&usbHubEna=${hubWasOn ? 0 : 1}`]);

  await page.check('input[name="radHeat"][value="1"]');
  await page.check('input[name="forceHeating"]');
  await page.waitForFunction(() => document.getElementById('curSysOn').checked, null, { timeout: kWaitMs });
  assert.ok(requests.some((u) => isPoll(u) && u.includes('forceHeat=1')));
  assert.equal(await page.isChecked('#idUsbHubEna'), !hubWasOn);

  // The sign refuses an offset out of range; the form shows what it kept.
  await page.fill('#idTstWfTempOffset', '60');
  await page.press('#idTstWfTempOffset', 'Tab');
  await page.waitForFunction(() => document.getElementById('idTstWfTempOffset').value === '0', null,
    { timeout: kWaitMs });
  assert.deepEqual(errors, []);
}));
