// The overview and the footer as an operator meets them on the demo's sign
// (ovra_demo_setup: two simulated panels in slideshow mode, the auxiliary
// radio module and the modem attached): the panels' thermistors read what
// the simulated board is set to, not the "not measured" limit; the modem's
// two-line state, the console and every other text show no markup or
// entity; the footer's messages of several slideshow updates stay in the
// footer's box; and the image drop-downs offer the demo's pictures.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { demoSign } from './own_sign.mjs';
import { browserPages, logIn } from './sign.mjs';
import { assertFooterInItsBox, assertNoMarkupInText, openPage } from './page_checks.mjs';
import { scaledMs } from './time_scale.mjs';

// The modem control first powers the modem after 15 s; the slideshow shows
// a picture every 8 s.
const kDevicesMs = scaledMs(120000);
const kAccount = { user: 'tech', password: 'tech-Pass1' };

const withPage = browserPages();
const sign = demoSign('operator', kAccount, () => ({ OVRA_SIM_EPDC_TEMP: '30' }));

test('overview of the demo sign: measured panels, plain texts and a footer that keeps to its box', () => withPage(async (page) => {
  await logIn(page, kAccount, sign.base);
  const watch = await openPage(page, `${sign.base}/index.html`);
  const text = (id) => page.evaluate((i) => document.getElementById(i).textContent, id);
  await page.waitForFunction(() => document.getElementById('idT2').textContent === '30.00', null, { timeout: kDevicesMs });
  assert.equal(await text('idT3'), '30.00');
  assert.equal(await page.getAttribute('#idT2', 'class'), 'clsTempTd');
  // The modem's state in use has two lines: the signal and the network.
  await page.waitForFunction(() => document.querySelector('#idMobileState br') !== null, null, { timeout: kDevicesMs });
  assert.match(await text('idMobileState'), /^idle \(rssi: .*\).+ - /);
  // The console shows the log lines as they were written ("->" among them).
  await page.waitForFunction(() => document.getElementById('idConsole').value.includes('>'), null, { timeout: kDevicesMs });
  await assertNoMarkupInText(page);
  // Every slideshow update leaves messages in the footer.
  await page.waitForFunction(() => document.getElementById('idFooterTable').rows.length >= 8, null, { timeout: kDevicesMs });
  await assertFooterInItsBox(page);
  watch.check();
}));

test('the image drop-downs of the demo sign offer its pictures', () => withPage(async (page) => {
  await logIn(page, kAccount, sign.base);
  const watch = await openPage(page, `${sign.base}/config.html`);
  for (const name of ['dua0', 'fbCusSrvImgDua0']) {
    const offered = await page.$$eval(`select[name="${name}"] option`, (options) => options.map((o) => o.value));
    assert.deepEqual(offered, ['', 'a_page.pdf', 'b_station.png', 'c_departures.xrt'], name);
  }
  watch.check();
}));
