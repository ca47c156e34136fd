// Commissioning in a real browser: "/startup.html" loads whole as every
// page does (page_checks.mjs), the operator fills its form as a technician
// types and scans, submits it, follows the wait page until it forwards to
// the start page, and the board record the sign wrote holds what was typed.
import { test } from './time_limit.mjs';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { base, browserPages, logIn } from './sign.mjs';
import { readBoardRecord } from './board_record.mjs';
import { openPage } from './page_checks.mjs';
import { scaledMs } from './time_scale.mjs';

// The commit takes as long as saving the configuration and the board record.
const kCommitMs = scaledMs(90000);

const withPage = browserPages();

test('the commissioning form reaches the board record', () => withPage(async (page) => {
  await logIn(page);
  const watch = await openPage(page, `${base}/startup.html`);
  const field = (name) => page.locator(`form[action="/commit/startup"] [name="${name}"]`);
  // What a technician types and scans; everything else stays as shown.
  await field('serial').fill('LU4242');
  await field('luVornBaseSerial').fill('3000000001');
  await field('heatingRes').fill('3300');
  await field('in1219ACurFac').fill('0.940');
  await field('cfgPort2DisplayId').fill('LU987654321');
  await field('cfgStartupLcdRotate').check();
  const visited = [];
  page.on('framenavigated', (f) => { if (f === page.mainFrame()) visited.push(new URL(f.url()).pathname); });
  await page.click('form[action="/commit/startup"] input[type="submit"]');

  try {
    await page.waitForURL(/\/index\.html$/, { timeout: kCommitMs });
  } catch (e) {
    const failure = await page.textContent('#idFailure').catch(() => '');
    throw new Error(`the wait page did not forward (${failure || e.message})`);
  }
  assert.deepEqual(visited, ['/wait.html', '/index.html']);

  const record = readBoardRecord(join(process.env.OVRA_WORK, 'boardId.rec'));
  assert.equal(record.deviceSerial, 4242);
  assert.equal(record.baseSerial, 3000000001);
  assert.equal(record.heatingResistance_mOhm, 3300);
  assert.equal(record.currentFactor_m[0], 940);
  assert.equal(record.port[2].displayId, 987654321n);
  assert.equal(record.lcdRotate, true);
  // Neither the commit nor the wait page and the start page it led to
  // met a missing file or a script error.
  watch.check();
}));
