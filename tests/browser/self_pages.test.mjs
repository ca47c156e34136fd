// The self-information and self-test pictures on the demo's sign
// (ovra_demo_setup: two simulated panels tiled one above the other, the
// upper one mounted upside down, in slideshow mode, the auxiliary radio
// module and the modem attached): "self info" on the info page and "self
// test" on the test page each draw their page in the demo's monospaced font
// and show it on both panels.  The panels' pictures are read back from the
// files the simulated board writes for the shown image, decoded by the
// browser, and each text line of the page is looked for where the page
// draws it.
import { test } from './time_limit.mjs';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { demoSign, waitFor as waitUntil } from './own_sign.mjs';
import { browserPages, logIn } from './sign.mjs';
import { openPage } from './page_checks.mjs';
import { scaledMs } from './time_scale.mjs';

const kShowMs = scaledMs(45000);
const kPanelW = 1280;
const kPanelH = 960;
const kAccount = { user: 'tech', password: 'tech-Pass1' };
// Both pages are written under this name and shown under it.
const kShown = 'test_slfInfo.png';
// A click while the slideshow updates the panels is refused, as any
// request to show a picture at once then is: the test, like the operator,
// waits for the display to be idle and clicks again.
const kBusy = "plat: error: can't show image, platform state";
const kAttempts = 4;

const withPage = browserPages();
// kPanelW x kPanelH each, as the demo wires them.
const sign = demoSign('selfpages', kAccount);
const logFile = () => join(sign.dir, 'ovra.log');
const log = () => readFileSync(logFile(), 'utf8');

// The lines each page draws, in the display's coordinates (1280 x 1920,
// the upper panel's half first): baseline row, left edge and text size.
// The self-test's two lines of the radio module's firmware texts are left
// out: a module may report them empty.
const kSelfInfoLines = [20, 50, 75, 100, 125, 150, 180, 235, 260, 285, 310, 335].map((y) => ({ y, x: 20, size: 20 }));
const kSelfTestLines = [
  { y: 110, x: 100, size: 90 },
  ...[175, 275, 410, 510, 610, 710, 810, 910, 1010, 1220].map((y) => ({ y, x: 100, size: 30 })),
  ...[210, 445, 545, 645, 745, 845, 945, 1045, 1080, 1115, 1150, 1255, 1290, 1325, 1360, 1395]
    .map((y) => ({ y, x: 200, size: 30 })),
];

// For every row of the display, the first dark column (-1 for a white
// row), put together from the two panels' pictures of the shown image:
// port 1 is the upper half, turned by half a turn as it is mounted, port 0
// the lower half.  Null while a picture is missing or still being written.
async function displayRows(page) {
  const pictures = [0, 1].map((port) => {
    const file = join(sign.dir, 'panels', `${kShown}_panel${port}.png`);
    return existsSync(file) ? readFileSync(file).toString('base64') : null;
  });
  if (pictures.includes(null)) return null;
  return page.evaluate(async ({ pictures, w, h }) => {
    const rows = async (png) => {
      const img = new Image();
      img.src = `data:image/png;base64,${png}`;
      try {
        await img.decode();
      } catch {
        return null;
      }
      const canvas = document.createElement('canvas');
      canvas.width = w;
      canvas.height = h;
      const ctx = canvas.getContext('2d');
      ctx.drawImage(img, 0, 0);
      const data = ctx.getImageData(0, 0, w, h).data;
      const out = [];
      for (let y = 0; y < h; y += 1) {
        let first = -1;
        let last = -1;
        for (let x = 0; x < w; x += 1) {
          if (data[4 * (y * w + x)] < 128) {
            if (first < 0) first = x;
            last = x;
          }
        }
        out.push({ first, last });
      }
      return out;
    };
    const [lower, upper] = await Promise.all(pictures.map(rows));
    if (!lower || !upper) return null;
    // Turned back: the upper panel's last row is the display's first, its
    // last dark column the first one there.
    const top = upper.slice().reverse().map((r) => (r.last < 0 ? -1 : w - 1 - r.last));
    return [...top, ...lower.map((r) => r.first)];
  }, { pictures, w: kPanelW, h: kPanelH });
}

// What differs from the page: each line whose band (the upper half of its
// letters, above the baseline) does not begin at its left edge, and dark
// pixels left of the page's margin.
function misdrawn(rows, lines) {
  const faults = [];
  for (const { y, x, size } of lines) {
    const band = rows.slice(y - size / 2, y).filter((first) => first >= 0);
    const first = band.length ? Math.min(...band) : -1;
    if (first < x - 1 || first > x + size / 2) faults.push(`line at row ${y} begins at column ${first}, not ${x}`);
  }
  const margin = Math.min(...lines.map((l) => l.x)) - 2;
  const outside = rows.findIndex((first) => first >= 0 && first < margin);
  if (outside >= 0) faults.push(`row ${outside} is dark at column ${rows[outside]}, left of the margin ${margin}`);
  return faults;
}

// Whether the display's last change of state made it idle.
function displayIdle() {
  const states = [...log().matchAll(/plat: '[^']*' -> '([^']*)'/g)];
  return states.length > 0 && states[states.length - 1][1] === 'idle';
}

// Clicks the link, once the display is idle, until the sign takes the
// picture to show (it logs whether it did before it answers the click),
// then waits for the panels to show the page the lines describe.
async function showOnPanels(page, link, action, lines, more = () => []) {
  for (let attempt = 1; ; attempt += 1) {
    await waitUntil('the display idle', kShowMs, displayIdle, () => sign.output());
    const from = statSync(logFile()).size;
    const answered = page.waitForResponse((r) => r.url().endsWith('/ajaxLuVorn') &&
                                                 (r.request().postData() || '').includes(`"${action}"`));
    await page.click(`a:text-is("${link}")`);
    assert.equal((await answered).status(), 200);
    const told = readFileSync(logFile()).subarray(from).toString('utf8').replace(/\r/g, '');
    if (told.includes(`/${kShown}, omit img comp`)) break;
    assert.ok(told.includes(kBusy) && attempt < kAttempts, `"${link}" not shown (attempt ${attempt}):\n${told}`);
  }
  let faults = ['no picture yet'];
  await waitUntil(`"${link}" on both panels`, kShowMs, async () => {
    const rows = await displayRows(page);
    if (rows) faults = [...misdrawn(rows, lines), ...more(rows)];
    return !faults.length;
  }, () => `${faults.join('\n')}\n${sign.output()}`);
}

test('"self info" shows the self-information page on both panels', () => withPage(async (page) => {
  await logIn(page, kAccount, sign.base);
  const watch = await openPage(page, `${sign.base}/info.html`);
  // Below its fixed lines the page lists the network interfaces, the USB
  // devices and the versions, down onto the lower panel.
  const lowerPanel = (rows) => (rows.slice(kPanelH, kPanelH + 100).some((first) => first >= 0)
    ? [] : ['the lower panel has no line in its first 100 rows']);
  await showOnPanels(page, 'self info', 'ajxSlfInfo', kSelfInfoLines, lowerPanel);
  assert.match(log(), /wAct: successful generated self info image/);
  assert.doesNotMatch(log(), /slfI: failed to select font/);
  watch.check();
}));

test('"self test" shows the self-test page on both panels', () => withPage(async (page) => {
  await logIn(page, kAccount, sign.base);
  const watch = await openPage(page, `${sign.base}/test.html`);
  await showOnPanels(page, 'self test', 'ajxSlfTest', kSelfTestLines);
  assert.match(log(), /wAct: successful generated self test image/);
  watch.check();
}));
