// What the browser tests share: the running sign run.sh started, Debian's
// Chromium driven by playwright-core, and the operator's log-in through the
// log-in page.
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { scaledMs } from './time_scale.mjs';
import { kTestMs, watchContext, watchSign } from './time_limit.mjs';

export const base = process.env.OVRA_URL;
export const user = process.env.OVRA_USER;
const password = process.env.OVRA_PASSWORD;
export const kWaitMs = scaledMs(30000);
// A page closes within a second unless Chromium dropped the close.
const kCloseMs = scaledMs(2000);

// The sign run.sh started, for the report of a test that runs into its limit.
if (process.env.OVRA_PID) watchSign("the suite's sign", () => Number(process.env.OVRA_PID), () => process.env.OVRA_LOG);

// Debian's Chromium for a test.  The sign's certificate is its own, made at
// its first start: the browser takes it on every connection.  Accepted only
// per request (the context's ignoreHTTPSErrors), each new connection failed
// its handshake and restarted the request, and on a loaded machine a page's
// requests, sharing the six connections a host gets, could restart until
// Chromium gave one up (net::ERR_TOO_MANY_RETRIES).
export function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-dev-shm-usage', '--ignore-certificate-errors'],
  });
}

// Closes a page.  Chromium may acknowledge a close that meets the commit of
// a navigation (the start page a form's answer leads to, say) without ever
// closing the page, and Playwright's close would wait for good: a close
// that has not ended after a short while is asked again through the page
// itself, which that navigation does not drop.
async function closePage(page) {
  const closed = page.close();
  let timer;
  const late = await Promise.race([closed.then(() => false),
                                   new Promise((resolve) => { timer = setTimeout(() => resolve(true), kCloseMs); })]);
  clearTimeout(timer);
  if (late) await page.close({ runBeforeUnload: true }).catch(() => {});
  await closed;
}

// One browser for the calling test file, open while its tests run; gives
// withPage(body), which runs body on a page of its own and closes that page
// however body ends: an open page keeps polling the sign and would take the
// next test's messages.
export function browserPages() {
  let browser;
  let context;
  before(async () => {
    browser = await launchBrowser();
    // The sign's certificate is its own, made at its first start.
    context = await browser.newContext({ ignoreHTTPSErrors: true });
    context.setDefaultTimeout(kWaitMs);
    watchContext(context);
  }, { timeout: kTestMs });
  after(async () => {
    if (browser) await browser.close();
  }, { timeout: kTestMs });
  return async (body) => {
    const page = await context.newPage();
    try {
      await body(page);
    } finally {
      await closePage(page);
    }
  };
}

// The maker's service account, which sees every configuration section.
export const tech = { user: process.env.OVRA_TECH_USER, password: process.env.OVRA_TECH_PASSWORD };

// Logs the operator (or the account given) in on the log-in page of the
// suite's sign (or of the sign at the address given); the sign answers
// with its redirect to the start page.
export async function logIn(page, account = { user, password }, at = base) {
  await page.goto(`${at}/login.html`);
  await page.fill('#idPkLoginUser', account.user);
  await page.fill('#idPkLoginPw', account.password);
  const answer = page.waitForResponse((r) => r.url().endsWith('/sessionauthorize'));
  await page.click('#idPkLoginSubmit');
  assert.equal((await answer).status(), 302);
}
