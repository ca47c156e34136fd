// The display section in a real browser, on a sign of its own with two
// simulated panels (tiled one above the other, the upper one mounted upside
// down): the frame editor shows the display and stores a frame it adds;
// and a picture whose only black block is its top-left quarter, shown again
// after a reseller turned the display by half a turn, has its block on the
// other panel.  The panels' pictures are read back from the files the
// simulated board writes, decoded by the browser.
import { test } from './time_limit.mjs';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { kBin, ownSign, waitFor as waitUntil } from './own_sign.mjs';
import { browserPages } from './sign.mjs';
import { scaledMs } from './time_scale.mjs';

const kShowMs = scaledMs(90000);
const kPanelW = 1280;
const kPanelH = 960;
const kUser = 'tech';
const kPassword = 'tech-Pass1';

const withPage = browserPages();
const sign = ownSign('rotation', {
  prepare(work, dir) {
    for (const sub of ['panels', 'show']) mkdirSync(join(dir, sub));
    execFileSync(join(kBin, 'ovra_demo_setup'), ['--panels', work]);
    // The display section is a reseller's (role 64).  A stored SHA-1 is the
    // legacy form the users store still takes.
    const hash = createHash('sha1').update(kPassword).digest('hex');
    writeFileSync(join(work, 'cfg.xml'),
                  `<?xml version="1.0"?><ovra><device timezone="UTC"/><serverConnection ena="false"/><users><user name="${kUser}" role="64" ` +
                  `rights="16777215" pwMatchRules="true" passphraseCipher="${hash}"/></users></ovra>`);
  },
  env: (dir) => ({
    OVRA_SIM_EPDC: `0:${kPanelW}x${kPanelH}:32,1:${kPanelW}x${kPanelH}:33`,
    OVRA_SIM_EPDC_OUT: join(dir, 'panels'),
    OVRA_TEST_SHOW_DIR: join(dir, 'show'),
  }),
});
const waitFor = (what, ms, check) => waitUntil(what, ms, check, () => sign.output());

// Shows a picture of the work directory through the display road.
let requests = 0;
function show(name) {
  requests += 1;
  const request = join(sign.dir, 'show', `${requests}.show`);
  writeFileSync(`${request}.tmp`, name);
  renameSync(`${request}.tmp`, request);
}

// The share of dark pixels in the left and the right half of each panel's
// picture, or null for a panel that has not been written yet.
async function panelHalves(page) {
  const pictures = [0, 1].map((port) => {
    const file = join(sign.dir, 'panels', `panel${port}.png`);
    return existsSync(file) ? readFileSync(file).toString('base64') : null;
  });
  return page.evaluate(async ({ pictures, w, h }) => {
    const halves = async (png) => {
      if (!png) return null;
      const img = new Image();
      img.src = `data:image/png;base64,${png}`;
      try {
        await img.decode();
      } catch {
        return null;  // caught while being written
      }
      const canvas = document.createElement('canvas');
      canvas.width = w;
      canvas.height = h;
      const ctx = canvas.getContext('2d');
      ctx.drawImage(img, 0, 0);
      const share = (x0, x1) => {
        const data = ctx.getImageData(x0, 16, x1 - x0, h - 32).data;
        let dark = 0;
        let all = 0;
        for (let i = 0; i < data.length; i += 4 * 7, all += 1) dark += data[i] < 128 ? 1 : 0;
        return dark / all;
      };
      return { left: share(16, w / 2 - 16), right: share(w / 2 + 16, w - 16) };
    };
    return Promise.all(pictures.map(halves));
  }, { pictures, w: kPanelW, h: kPanelH });
}

const white = (p) => p && p.left < 0.01 && p.right < 0.01;
const darkRight = (p) => p && p.left < 0.01 && p.right > 0.99;

async function waitForPanels(page, what, check) {
  let last;
  try {
    return await waitFor(what, kShowMs, async () => { last = await panelHalves(page); return check(last); });
  } catch (e) {
    e.message += `\npanels: ${JSON.stringify(last)}`;
    throw e;
  }
}

async function logIn(page) {
  await page.goto(`${sign.base}/login.html`);
  await page.fill('#idPkLoginUser', kUser);
  await page.fill('#idPkLoginPw', kPassword);
  await page.click('#idPkLoginSubmit');
  // Logged in once the browser is on the start page; the tests go on elsewhere.
  await page.waitForURL(/\/index\.html$/, { waitUntil: 'commit' });
}

test('the frame editor shows the display and stores the frame it adds', () => withPage(async (page) => {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await logIn(page);
  await page.goto(`${sign.base}/config.html`);
  await page.click('label[for="idAncDisplayConfig"]');
  const display = page.locator('#idFrameContainer .clsFrmDisplay').first();
  assert.match(await display.locator('p').textContent(), /\(1280 x 1920\)$/);

  // Each change of a field draws the editor anew.
  await display.locator('button', { hasText: '+' }).click();
  const fields = () => display.locator('table input');
  await fields().nth(0).fill('clock');
  await fields().nth(0).press('Tab');
  await fields().nth(3).fill('200');
  await fields().nth(3).press('Tab');
  const stored = page.waitForResponse((r) => r.url().endsWith('/ajaxFrames') &&
                                             (r.request().postData() || '').includes('"clock"'));
  await page.click('button[onclick="loadFrames(g_frm?g_frm.get():null);"]');
  const answer = await (await stored).json();
  const frame = answer.displays[0].frames.find((f) => f.Name === 'clock');
  assert.deepEqual({ width: frame.width, height: frame.height }, { width: 200, height: 64 });
  assert.match(readFileSync(join(sign.work, 'cfg.xml'), 'utf8'), /name="clock"/);
  await page.locator('#idFrameContainer .clsFrmFrame', { hasText: 'clock' }).waitFor();
  assert.deepEqual(errors, []);
}));

test('turning the display by half a turn moves the picture to the other panel', { timeout: 2 * kShowMs },
     () => withPage(async (page) => {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  // The picture: one display of both panels, black only in its top-left quarter.
  await page.goto('about:blank');
  const png = await page.evaluate(({ w, h }) => {
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, w, h);
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, w / 2, h / 2);
    return canvas.toDataURL('image/png').split(',')[1];
  }, { w: kPanelW, h: 2 * kPanelH });
  writeFileSync(join(sign.work, 'corner.png'), Buffer.from(png, 'base64'));

  // Upright, the display's top half is the upper panel (port 1), which
  // is mounted upside down: the block lies on its right.
  show('corner.png');
  await waitForPanels(page, 'the picture upright', ([p0, p1]) => white(p0) && darkRight(p1));

  await logIn(page);
  await page.goto(`${sign.base}/config.html`);
  await page.click('label[for="idAncDisplayConfig"]');
  const rotation = page.locator('select[name="cfgDisplayRotation"]');
  assert.equal(await rotation.inputValue(), '0');
  await rotation.selectOption('180');
  await Promise.all([
    page.waitForURL(/\/config\.html#idAncDisplayConfig$/),
    page.click('form[action="/config/display.act"] input[type="submit"]'),
  ]);
  assert.equal(await page.locator('select[name="cfgDisplayRotation"]').inputValue(), '180');
  assert.match(readFileSync(join(sign.work, 'cfg.xml'), 'utf8'), /rot="2"/);

  // Turned, the block is the display's bottom-right quarter: the lower
  // panel's right half.
  show('corner.png');
  await waitForPanels(page, 'the picture turned', ([p0, p1]) => darkRight(p0) && white(p1));
  assert.deepEqual(errors, []);
}));
