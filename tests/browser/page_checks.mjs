// What every page of the web interface owes an operator, checked in the
// browser: every file it loads is there, the console stays free of errors,
// no raw placeholder reaches the text, and every menu entry can be clicked.
import assert from 'node:assert/strict';

// The texts a script shows when a value is missing.
const kPlaceholders = ['undefined', 'NaN', '__nl__'];

// Records the failures of a page from now on; check() asserts none came.
// The browser's own request for "/favicon.ico" is not the page's.
export function watchPage(page) {
  const failures = [];
  page.on('pageerror', (e) => failures.push(`script error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error' && !m.location().url.endsWith('/favicon.ico'))
      failures.push(`console error: ${m.text()} (${m.location().url})`);
  });
  page.on('response', (r) => {
    if (r.status() >= 400 && !r.url().endsWith('/favicon.ico')) failures.push(`${r.status()} ${r.url()}`);
  });
  return { check: () => assert.deepEqual(failures, []) };
}

// The page's visible text and its text areas hold no placeholder.  The
// proximity sensor's type 0 is named "undefined" by the sign itself.
export async function assertNoPlaceholders(page) {
  const text = await page.evaluate(() => {
    const copy = document.body.cloneNode(true);
    copy.querySelectorAll('#idProxy').forEach((e) => e.remove());
    copy.querySelectorAll('tr').forEach((row) => {
      if (row.cells.length && row.cells[0].textContent.trim() === 'proximity sensor') row.remove();
    });
    copy.querySelectorAll('script, style').forEach((e) => e.remove());
    const areas = Array.from(document.querySelectorAll('textarea'), (a) => a.value);
    return [copy.textContent, ...areas].join('\n');
  });
  for (const bad of kPlaceholders) assert.ok(!text.includes(bad), `"${bad}" in: ${text.slice(Math.max(0, text.indexOf(bad) - 120), text.indexOf(bad) + 40)}`);
}

// Every menu entry is the topmost element at its centre: nothing lies over it.
export async function assertMenuClickable(page) {
  const covered = await page.evaluate(() => Array.from(document.querySelectorAll('#header a')).filter((a) => {
    const box = a.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) return true;
    const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return !(top && (top === a || a.contains(top)));
  }).map((a) => a.textContent.trim()));
  assert.deepEqual(covered, [], 'menu entries covered');
  assert.ok(await page.locator('#header a').count() > 3, 'the page has its menu');
}

// Loads a framed page and checks what every page owes; returns the watch
// for the checks after the page's main action.
export async function openPage(page, url, { menu = true } = {}) {
  const watch = watchPage(page);
  await page.goto(url);
  await page.waitForLoadState('load');
  if (menu) await assertMenuClickable(page);
  await assertNoPlaceholders(page);
  watch.check();
  return watch;
}
