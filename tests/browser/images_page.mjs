// The overview and images pages in Debian's Chromium, driven by the
// whole-program test e2e_images_test, which starts ovra with simulated
// panels and afterwards reads the panel back:
//   node images_page.mjs URL USER PASSWORD PNG
// The overview's cells are filled by the page scripts; the images page's
// drag-and-drop script skips what it must skip, marks a failed upload,
// uploads PNG (as "drop.png") and, after the reload, its tile's show
// button and its thumbnail's context menu put it on the display.  Exits
// non-zero at the first failure.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { launchBrowser } from './sign.mjs';
import { scaledMs } from './time_scale.mjs';

const [base, user, password, pngPath] = process.argv.slice(2);
const kWaitMs = scaledMs(60000);

// Drops files made in the page ({name, type, size} or {name, type, base64})
// on the element "filedrag", as a user's drag and drop does.
async function drop(page, files) {
  const transfer = await page.evaluateHandle((list) => {
    const t = new DataTransfer();
    for (const f of list) {
      const bytes = f.base64 ? Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0)) : new Uint8Array(f.size);
      t.items.add(new File([bytes], f.name, { type: f.type }));
    }
    return t;
  }, files);
  await page.dispatchEvent('#filedrag', 'dragover', { dataTransfer: transfer });
  assert.equal(await page.getAttribute('#filedrag', 'class'), 'hover');
  await page.dispatchEvent('#filedrag', 'drop', { dataTransfer: transfer });
}

// The index of a file's tile (its drop-down is "showImg" + index).
async function tileIndex(page, name) {
  return page.evaluate((n) => {
    const tile = document.getElementById(n).closest('table');
    return tile.querySelector('select').id.replace('showImg', '');
  }, name);
}

async function main() {
  const browser = await launchBrowser();
  try {
    // The sign's certificate is its own, made at its first start.
    const context = await browser.newContext({ ignoreHTTPSErrors: true });
    context.setDefaultTimeout(kWaitMs);
    const login = await context.request.post(`${base}/sessionauthorize`, {
      form: { user, password }, maxRedirects: 0,
    });
    assert.equal(login.status(), 302);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));

    // The overview: index.js and the frame's updater fill the cells.
    await page.goto(`${base}/index.html`);
    await page.waitForFunction(() => ['idSysTime', 'idT1', 'idHum', 'idStateScheduler', 'idImageUpdateCount']
      .every((id) => document.getElementById(id).textContent.trim() !== ''));
    assert.equal(await page.locator('#idConsole').count(), 1);
    console.log('ok: overview cells filled');

    await page.goto(`${base}/images.html`);
    assert.equal(await page.isVisible('#filedrag'), true);
    assert.equal(await page.isVisible('#submitbutton'), false);

    // A failed upload is marked "failed" and the page stays.
    await page.route('**/upload/image.act', (route) => route.fulfill({ status: 500, body: 'no' }));
    await page.evaluate(() => { window.stayed = true; });
    await drop(page, [{ name: 'fail.png', type: 'image/png', size: 10 }]);
    await page.waitForSelector('#progress p.failed');
    assert.equal(await page.textContent('#progress p.failed'), 'upload fail.png');
    assert.equal(await page.evaluate(() => window.stayed), true);
    console.log('ok: failed upload marked');

    // A GIF and a file one byte over the limit are skipped; exactly the
    // limit is sent, and its success reloads the page (a fresh one: the
    // failed upload still counts as remaining).
    await page.unroute('**/upload/image.act');
    await page.goto(`${base}/images.html`);
    const sent = [];
    await page.route('**/upload/image.act', (route) => {
      const body = route.request().postDataBuffer() || Buffer.alloc(0);
      sent.push({ size: body.length, exact: body.includes('filename="exact.png"') });
      return route.fulfill({ status: 200, body: 'ok' });
    });
    const reloaded = page.waitForEvent('load');
    await drop(page, [
      { name: 'a.gif', type: 'image/gif', size: 10 },
      { name: 'over.png', type: 'image/png', size: 25000001 },
      { name: 'exact.png', type: 'image/png', size: 25000000 },
    ]);
    await reloaded;
    assert.equal(sent.length, 1);
    assert.ok(sent[0].exact && sent[0].size > 25000000 && sent[0].size < 25001000, JSON.stringify(sent[0]));
    console.log('ok: size limit and type filter');

    // The real upload: the tile appears after the reload, and show puts
    // the picture on the display.
    await page.unroute('**/upload/image.act');
    const again = page.waitForEvent('load');
    await drop(page, [{ name: 'drop.png', type: 'image/png', base64: readFileSync(pngPath).toString('base64') }]);
    await again;
    const tile = page.locator('div.clsCtxMenu[id="drop.png"]');
    await tile.waitFor();
    const shown = page.waitForResponse((r) => r.url().endsWith('/ajaxLuVorn') &&
      (r.request().postData() || '').includes('"showFile"'));
    await page.click('button[onclick^="showImage( \'drop.png\'"]');
    assert.equal((await shown).status(), 200);
    console.log('ok: uploaded tile shown');

    // img.context.js: the thumbnail's right-click menu does what the
    // tile's buttons do.
    const viaMenu = page.waitForResponse((r) => r.url().endsWith('/ajaxLuVorn') &&
      (r.request().postData() || '').includes('"showFile"'));
    await tile.click({ button: 'right' });
    const rotate = page.locator('.context-menu-list .context-menu-item', { hasText: /^rotate$/ });
    await rotate.waitFor();
    assert.equal(await rotate.evaluate((e) => e.classList.contains('context-menu-disabled')), false);
    await page.locator('.context-menu-list .context-menu-item', { hasText: /^show$/ }).click();
    const request = JSON.parse((await viaMenu).request().postData());
    assert.equal(request.img, 'drop.png');
    assert.equal(String(request.frame), await page.inputValue('#showImg' + await tileIndex(page, 'drop.png')));
    console.log('ok: context menu shows the image');
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
