// The page frame in a real browser: the log-in page, the menu and footer of
// a framed page, the footer poll and a footer message after a JSON command
// sent through comm_action.
import { test } from './time_limit.mjs';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { base, browserPages, kWaitMs, logIn as logInOnly, user } from './sign.mjs';

const withPage = browserPages();

// Every request the page makes for a file must be answered.
function watchFailures(page) {
  const failures = [];
  page.on('requestfailed', (r) => failures.push(`${r.url()} (${r.failure()?.errorText})`));
  page.on('response', (r) => { if (r.status() >= 400) failures.push(`${r.url()} (${r.status()})`); });
  page.on('pageerror', (e) => failures.push(`script error: ${e.message}`));
  return failures;
}

async function logIn(page) {
  await logInOnly(page);
  // The start page it leads to loads its scripts and polls the sign; it is
  // left as soon as the browser is on it (not when all its files are in:
  // on a loaded machine that took longer than the wait), so that the
  // requests it leaves unfinished are cut short before a test watches its
  // own page.
  await page.waitForURL(/\/index\.html$/, { waitUntil: 'commit' });
  await page.goto('about:blank');
}

test('the log-in page has no menu and refuses an empty name', () => withPage(async (page) => {
  const failures = watchFailures(page);
  await page.goto(`${base}/login.html`);
  assert.equal(await page.textContent('h2'), 'luVorn login');
  assert.equal(await page.locator('#header').count(), 0);
  let alertText = '';
  page.once('dialog', async (d) => { alertText = d.message(); await d.dismiss(); });
  await page.click('#idPkLoginSubmit');
  assert.equal(alertText, 'please insert name and password');
  assert.ok(page.url().endsWith('/login.html'));
  assert.deepEqual(failures, []);
}));

test('a framed page loads every file, shows the menu and polls the footer', () => withPage(async (page) => {
  await logIn(page);
  const failures = watchFailures(page);
  const polls = [];
  page.on('request', (r) => {
    if (r.url().endsWith('/ajaxLuVorn') && (r.postData() || '').includes('"ftrComm"')) polls.push(Date.now());
  });
  await page.goto(`${base}/frametest.html`);

  assert.equal(await page.locator('#header a[href="/test.html"]').count(), 1);
  assert.equal(await page.textContent('#header font'), user);
  assert.equal(await page.locator('td', { hasText: /^2\.39\.0\.1933 - REL 94$/ }).count(), 1);
  assert.equal(await page.evaluate(() => typeof j.fn.contextMenu), 'function');
  assert.equal(await page.evaluate(() => typeof j.ui.position), 'object');
  assert.match(await page.evaluate(() => jQuery.fn.jquery), /^3\./);

  await page.waitForFunction(() => /^\d+:\d\d$/.test(document.getElementById('idRemainingTime').textContent),
                             null, { timeout: kWaitMs });
  const deadline = Date.now() + kWaitMs;
  while (polls.length < 3 && Date.now() < deadline) await page.waitForTimeout(200);
  assert.ok(polls.length >= 3, `footer polls seen: ${polls.length}`);
  assert.deepEqual(failures, []);
}));

test('a JSON command through comm_action brings its footer message', () => withPage(async (page) => {
  await logIn(page);
  // The light page script this time; the full one ran above.
  await page.goto(`${base}/frametest.html?light=1`);
  assert.equal(await page.evaluate(() => typeof handleResponseContent), 'undefined');
  await page.evaluate(() => comm_action('removeLogs', { logType: 'all' }, null));
  await page.waitForFunction(() => document.querySelectorAll('#idFooterTable td').length > 0, null,
                             { timeout: kWaitMs });
  assert.notEqual((await page.textContent('#idFooterTable td')).trim(), '');
  assert.match(readFileSync(process.env.OVRA_LOG, 'utf8'), /wAct: remove all log files/);
}));
