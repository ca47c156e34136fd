// Every status page in a real browser, as the operator meets it: it loads
// whole (no missing file, no console error, no raw placeholder), its menu
// can be clicked, and its main action reaches the sign and stays there.
import { test } from './time_limit.mjs';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { base, browserPages, kWaitMs, logIn } from './sign.mjs';
import { openPage } from './page_checks.mjs';
import { kTinyPng } from './tiny_png.mjs';

const withPage = browserPages();

test('overview: the console breaks its lines and the statistics reset', () => withPage(async (page) => {
  await logIn(page);
  const watch = await openPage(page, `${base}/index.html`);
  await page.waitForFunction(() => document.getElementById('idSysTime').textContent.trim() !== '');
  // The suite's sign has no auxiliary controller: no humidity, so no dew
  // point either, and neither shows the sign's marker for it.
  await page.waitForFunction(() => document.getElementById('idHum').textContent.trim() !== '');
  assert.equal(await page.textContent('#idHum'), '---');
  assert.equal(await page.textContent('#idDewPoint'), '---');
  await page.waitForFunction(() => document.getElementById('idConsole').value.includes('\n'), null, { timeout: kWaitMs });
  assert.ok(!(await page.inputValue('#idConsole')).includes('__nl__'));
  const answer = page.waitForResponse((r) => r.url().endsWith('/ajaxLuVorn') &&
                                              (r.request().postData() || '').includes('resetStatistics'));
  await page.click('button:has-text("reset")');
  assert.equal((await answer).status(), 200);
  await page.waitForFunction(() => document.getElementById('idImageUpdateCount').textContent === '0');
  watch.check();
}));

test('events: the event selection is stored', () => withPage(async (page) => {
  await logIn(page);
  const watch = await openPage(page, `${base}/events.html`);
  const box = page.locator('form[action="/event/configEvents.act"] input[type="checkbox"]').first();
  const name = await box.getAttribute('name');
  const was = await box.isChecked();
  await box.setChecked(!was);
  await Promise.all([page.waitForURL(/events\.html/), page.click('form[action="/event/configEvents.act"] input[type="submit"]')]);
  await page.goto(`${base}/events.html`);
  assert.equal(await page.locator(`form[action="/event/configEvents.act"] input[name="${name}"]`).isChecked(), !was);
  watch.check();
}));

test('info: the page shows the program version', () => withPage(async (page) => {
  await logIn(page);
  const watch = await openPage(page, `${base}/info.html`);
  assert.match(await page.textContent('#content_container'), /[0-9]+\.[0-9]+\.[0-9]+/);
  watch.check();
}));

test('log: the log files are assembled into a package to download', () => withPage(async (page) => {
  await logIn(page);
  const watch = await openPage(page, `${base}/log.html`);
  await page.click('button:has-text("assemble log files")');
  // The footer's download link names the package the sign assembles.
  const href = await page.getAttribute('#idLogColDwn a', 'href');
  const deadline = Date.now() + kWaitMs;
  let download;
  do {
    if (download) await new Promise((r) => setTimeout(r, 250));
    download = await page.context().request.get(new URL(href, base).href);
  } while (download.status() !== 200 && Date.now() < deadline);
  assert.equal(download.status(), 200);
  assert.equal((await download.body()).subarray(0, 2).toString(), 'PK');
  watch.check();
}));

test('update: an uploaded file is stored in the work directory', () => withPage(async (page) => {
  await logIn(page);
  const watch = await openPage(page, `${base}/update.html`);
  await page.setInputFiles('#idUploadForm input[type="file"]', { name: 'upd.png', mimeType: 'image/png', buffer: kTinyPng });
  const posted = page.waitForResponse((r) => r.url().endsWith('/upload/firmware.act'));
  // The sign's answer leads to the start page.
  await Promise.all([page.waitForURL(/\/index\.html$/), page.locator('#idUploadForm').evaluate((f) => f.submit())]);
  // Stored, the sign sends the start page; a session it no longer knows
  // would have been sent to the log-in page instead.
  const answer = await posted;
  assert.equal(answer.status(), 302);
  assert.match(answer.headers().location ?? '', /^\/index\.html$/);
  const stored = join(process.env.OVRA_WORK, 'upd.png');
  assert.ok(existsSync(stored), stored);
  assert.deepEqual(readFileSync(stored), kTinyPng);
  watch.check();
}));

test('DAB: without a receiver the metrics read "invalid" and a scan is asked for', () => withPage(async (page) => {
  await logIn(page);
  const watch = await openPage(page, `${base}/dab.html`);
  // The page polls every ten seconds; the scan goes with the next poll.
  await page.click('button:has-text("scan")');
  await page.waitForRequest((r) => r.url().includes('/ajaxDAB?') && r.url().includes('scan=1'), { timeout: kWaitMs });
  await page.waitForLoadState('networkidle');
  for (const id of ['idDabRssi', 'idDabSnr', 'idDabFicQ', 'idDabCnr', 'idDabFibErrCnt', 'idDabCurFreqIdx',
                    'idDabFftOffset', 'idDabCuLevel'])
    assert.equal(await page.textContent(`#${id}`), 'invalid', id);
  watch.check();
}));

test('schedule: a new local schedule is stored', () => withPage(async (page) => {
  await logIn(page);
  const watch = await openPage(page, `${base}/schedule.html`);
  const options = 'form[action="/sched/currentSchedule.act"] option';
  const before = await page.locator(options).count();
  await Promise.all([page.waitForEvent('load'), page.click('button:has-text("add new schedule")')]);
  await page.goto(`${base}/schedule.html`);
  assert.equal(await page.locator(options).count(), before + 1);
  watch.check();
}));

test('network: a static address is stored for the interface', () => withPage(async (page) => {
  await logIn(page);
  const watch = await openPage(page, `${base}/network.html`);
  const form = 'form[action="/config/cfgNetworkIfaceEth0.act"]';
  await page.check(`${form} input[name="cfgNwIfaceMeth"][value="static"]`);
  // Documentation addresses: written to the interfaces file, never used.
  await page.fill(`${form} input[name="cfgNwIfaceAddress"]`, '192.0.2.17');
  await page.fill(`${form} input[name="cfgNwIfaceNetmask"]`, '255.255.255.0');
  await page.fill(`${form} input[name="cfgNwIfaceGateway"]`, '192.0.2.1');
  await Promise.all([page.waitForURL(/network\.html/), page.click(`${form} input[type="submit"]`)]);
  await page.goto(`${base}/network.html`);
  assert.equal(await page.inputValue(`${form} input[name="cfgNwIfaceAddress"]`), '192.0.2.17');
  assert.equal(await page.isChecked(`${form} input[name="cfgNwIfaceMeth"][value="static"]`), true);
  watch.check();
}));

test('images and test page: every thumbnail and picture is drawn', () => withPage(async (page) => {
  await logIn(page);
  for (const path of ['/images.html', '/test.html', '/system.html']) {
    const watch = await openPage(page, `${base}${path}`);
    const broken = await page.evaluate(() => Array.from(document.images)
      .filter((i) => i.complete && i.naturalWidth === 0).map((i) => i.src));
    assert.deepEqual(broken, [], path);
    watch.check();
  }
}));

test('password change: the page says why and its rules turn green when met', () => withPage(async (page) => {
  await logIn(page);
  // The page of a forced change has no menu.
  const watch = await openPage(page, `${base}/chpw.html`, { menu: false });
  assert.equal(await page.textContent('h1'), 'change password');
  const rule = page.locator('#idPwRuleLen12');
  const colour = () => rule.evaluate((e) => getComputedStyle(e).color);
  const red = await colour();
  await page.locator('#idNewPw').pressSequentially('abcdefghijklmnop');
  assert.equal(await rule.getAttribute('class'), 'clsPwTrue');
  assert.notEqual(await colour(), red);
  watch.check();
}));

test('every answer forbids framing by other sites and sniffing of its type, and ends its connection; the icon is there',
     () => withPage(async (page) => {
  await logIn(page);
  // Each request on a connection of its own: a client that kept one the
  // sign closes would have its next request reset.
  const request = page.context().request;
  const answers = [
    ['page', await request.get(`${base}/index.html`)],
    ['script', await request.get(`${base}/web/js/index.js`)],
    ['style', await request.get(`${base}/web/format.css`)],
    ['JSON', await request.post(`${base}/ajaxLuVorn`, { data: '{"action":"ftrComm"}' })],
    ['missing', await request.get(`${base}/no-such-page.html`)],
    ['icon', await request.get(`${base}/favicon.ico`)],
    ['redirect', await request.get(`${base}/`, { maxRedirects: 0 })],
  ];
  for (const [what, answer] of answers) {
    const headers = answer.headers();
    assert.equal(headers['x-frame-options'], 'SAMEORIGIN', what);
    assert.equal(headers['content-security-policy'], "frame-ancestors 'self'", what);
    assert.equal(headers['x-content-type-options'], 'nosniff', what);
    assert.equal(headers['strict-transport-security'], undefined, what);
    assert.equal(headers.connection, 'close', what);
  }
  const icon = answers.find(([what]) => what === 'icon')[1];
  assert.equal(icon.status(), 200);
  assert.deepEqual((await icon.body()).subarray(0, 4), Buffer.from([0, 0, 1, 0]));
}));
