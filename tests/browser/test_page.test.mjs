// The test page in a real browser: its script polls "/ajaxTest" with the
// heating form, a click on a line checkbox sends one request, and forced
// heating shows on the state buttons.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

const base = process.env.OVRA_URL;
const user = process.env.OVRA_USER;
const password = process.env.OVRA_PASSWORD;
const kWaitMs = 30000;

let browser;
let context;

before(async () => {
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-dev-shm-usage'],
  });
  // The sign's certificate is its own, made at its first start.
  context = await browser.newContext({ ignoreHTTPSErrors: true });
});

after(async () => {
  if (browser) await browser.close();
});

async function logIn(page) {
  await page.goto(`${base}/login.html`);
  await page.fill('#idPkLoginUser', user);
  await page.fill('#idPkLoginPw', password);
  const answer = page.waitForResponse((r) => r.url().endsWith('/sessionauthorize'));
  await page.click('#idPkLoginSubmit');
  assert.equal((await answer).status(), 302);
}

const isPoll = (url) => url.includes('/ajaxTest?test=1&');

test('the test page keeps its heating form in step with the sign', async () => {
  const page = await context.newPage();
  try {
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
  } finally {
    await page.close();
  }
});
