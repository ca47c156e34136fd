// Every section of the configuration page in a real browser, as the
// maker's service account sees it: the section opens from the banner (which
// leaves the menu free), shows no raw placeholder, and the value its form
// stores is there when the page is loaded again.
import { test } from './time_limit.mjs';
import assert from 'node:assert/strict';
import { base, browserPages, logIn, tech } from './sign.mjs';
import { assertNoPlaceholders, openPage } from './page_checks.mjs';
import { assertNoFieldUnderBanner } from './page_checks.mjs';

const withPage = browserPages();

// Per section: the field its main action changes, how, and the button that
// stores it.  A section whose action would end the program (restart) or
// that a test of its own covers (display) is opened and checked only.
const kActions = {
  idBasicCfg: { field: '#idsuShowAllFiles', toggle: true, submit: 'button:has-text("submit")' },
  idAncUserMgmt: { rows: 'form[action="/config/userChange.act"]', submit: 'input[title="add user"]' },
  // The section is stored only with a known time zone, which a fresh sign
  // has none of.
  idAncDevConv: { field: '#idDevName', value: 'stop Marktplatz', submit: 'button[onclick="setGeneralConfig();"]',
                  also: { '#idSysTimezone': 'UTC' } },
  idAncPwrFail: { field: 'input[name="pwrFailEna"]', toggle: true },
  idAncOpmode: { field: 'input[name="slideInterval"]', value: '9' },
  idAncMobile: { field: 'input[name="cfgMobileUmtsAtdDialString"]', value: '*99***2#' },
  idAncOpenVpn: { rows: 'form', submit: 'input[type="submit"][value="+"]' },
  idAncUpdParam: { field: 'input[name="tempBalancing"]', value: '4' },
  idAncLog: { field: '#idcfgLogIntSlow', value: '600', submit: 'button:has-text("submit")' },
  idAncKelos: { field: 'input[name="cfgKelosAddr"]', value: '2' },
  idAncEpdCntrl: { field: 'input[name="cfgCountBufferdImages"]', value: '40' },
  idAncLuRadio: { field: 'input[name="cfgLuRadioScanTime"]', value: '500' },
  idAncKeyUsage: { field: 'select[name="cfgkeyUsage0"]', select: true },
  idAncImgConv: { field: 'input[name="cfgInvertEna"]', toggle: true },
};

const section = (anchor) => `li#navid${anchor}`;
// A selector of a section's own element; the forms are named by their action.
const within = (anchor, selector) => (selector.startsWith('form[') ? selector : `${section(anchor)} ${selector}`);

// The sections every sign has, whatever its features.
const kAlways = ['idBasicCfg', 'idAncUserMgmt', 'idAncDevConv', 'idAncRestartSys', 'idAncLog', 'idAncKeyUsage'];

// Sections whose actions write the same record (the fallback images; the
// operation options) are stored one after the other: read, changed and
// written back in parallel, one would undo the other.
const kTogether = [['idBasicCfg', 'idAncPwrFail'], ['idAncOpmode', 'idAncUpdParam']];
// Every save lets the sign's flash settle for seconds before it answers,
// time that costs the machine nothing: this many sections are checked at
// once, each on a page of its own.
const kLanes = 4;

async function fieldValue(page, anchor, a) {
  const f = page.locator(`${section(anchor)} ${a.field}`).first();
  return a.toggle ? String(await f.isChecked()) : f.inputValue();
}

// Opens the section from the banner, checks it and, when it has a main
// action, performs it and finds its result on the page loaded again.
async function checkSection(page, anchor) {
  const watch = await openPage(page, `${base}/config.html`);
  await page.click(`div.banner a[href="#navid${anchor}"]`);
  await page.locator(`${section(anchor)} > ul`).first().waitFor({ state: 'visible' });
  await assertNoPlaceholders(page);
  const a = kActions[anchor];
  if (!a) {
    watch.check();
    return;
  }
  const submit = page.locator(within(anchor, a.submit || 'input[type="submit"]')).first();
  let expected;
  if (a.rows) {
    expected = await page.locator(within(anchor, a.rows)).count();
  } else {
    for (const [selector, value] of Object.entries(a.also || {})) await page.fill(within(anchor, selector), value);
    const f = page.locator(`${section(anchor)} ${a.field}`).first();
    if (a.toggle) await f.setChecked(!(await f.isChecked()));
    else if (a.select) {
      const values = await f.locator('option').evaluateAll((o) => o.map((e) => e.value || e.textContent));
      const now = await f.inputValue();
      await f.selectOption(values.find((v) => v !== now));
    } else await f.fill(a.value);
    expected = await fieldValue(page, anchor, a);
  }
  // The section's action: its form's ".act", or its JSON command (not one
  // of the polls every page sends), sent by the click: the page's own
  // requests at its load may still wait for their answers.  Either answers
  // once the sign has stored and saved.
  const sent = page.waitForRequest((r) => r.url().includes('.act') ||
    (r.url().endsWith('/ajaxLuVorn') && !/ftrComm|getIndex/.test(r.postData() || '')));
  await submit.click();
  const stored = await (await sent).response();
  assert.ok(stored && stored.status() < 400, anchor);
  await page.goto(`${base}/config.html`);
  if (a.rows) {
    // One more entry: a user, a connection.
    assert.ok(await page.locator(within(anchor, a.rows)).count() > expected, anchor);
  } else {
    assert.equal(await fieldValue(page, anchor, a), expected, anchor);
  }
  watch.check();
}

test('every configuration section opens, and its form stores what it shows', async () => {
  let anchors;
  // The log-in holds for every page of the browser.
  await withPage(async (page) => {
    await logIn(page, tech);
    await page.goto(`${base}/config.html`);
    anchors = await page.$$eval('div.banner a', (links) => links.map((a) => a.getAttribute('href').replace('#navid', '')));
  });
  for (const a of kAlways) assert.ok(anchors.includes(a), `section ${a} in ${anchors}`);
  const grouped = kTogether.map((g) => g.filter((a) => anchors.includes(a)));
  const units = [...grouped.filter((g) => g.length),
                 ...anchors.filter((a) => !kTogether.flat().includes(a)).map((a) => [a])];
  let next = 0;
  await Promise.all(Array.from({ length: kLanes }, () => withPage(async (page) => {
    for (let unit = units[next++]; unit; unit = units[next++])
      for (const anchor of unit) await checkSection(page, anchor);
  })));
});

test('the section links cover no field, and a section whose form was stored opens again and says so', () => withPage(async (page) => {
  await logIn(page, tech);
  const watch = await openPage(page, `${base}/config.html`);
  // Every section open, their transitions ended.
  await page.$$eval('input.clsCEInput', (boxes) => boxes.forEach((b) => { b.checked = true; }));
  await page.waitForTimeout(700);
  await assertNoFieldUnderBanner(page);
  await page.goto(`${base}/config.html`);
  await page.click('div.banner a[href="#navididAncPwrFail"]');
  await Promise.all([page.waitForURL(/config\.html#idAncPwrFail$/),
                     page.click(`${section('idAncPwrFail')} input[type="submit"]`)]);
  await page.locator(`${section('idAncPwrFail')} p.clsCfgStored`).waitFor({ state: 'visible' });
  assert.equal(await page.isChecked('#idAncPwrFail'), true);
  assert.equal(await page.isChecked('#idAncLog'), false);
  watch.check();
}));
