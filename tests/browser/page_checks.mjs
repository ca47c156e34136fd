// What every page of the web interface owes an operator, checked in the
// browser: every file it loads is there (the browser's icon as well), the
// console stays free of errors, no raw placeholder, markup or entity
// reaches the text, and every menu entry can be clicked.
import assert from 'node:assert/strict';

// The texts a script shows when a value is missing.
const kPlaceholders = ['undefined', 'NaN', '__nl__'];

// Records the failures of a page from now on; check() asserts none came.
export function watchPage(page) {
  const failures = [];
  page.on('pageerror', (e) => failures.push(`script error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') failures.push(`console error: ${m.text()} (${m.location().url})`);
  });
  page.on('response', (r) => {
    if (r.status() >= 400) failures.push(`${r.status()} ${r.url()}`);
  });
  return { check: () => assert.deepEqual(failures, []) };
}

// The page's visible text and the values of its text areas.  The
// proximity sensor's type 0 is named "undefined" by the sign itself.
function pageText(page) {
  return page.evaluate(() => {
    const copy = document.body.cloneNode(true);
    copy.querySelectorAll('#idProxy').forEach((e) => e.remove());
    copy.querySelectorAll('tr').forEach((row) => {
      if (row.cells.length && row.cells[0].textContent.trim() === 'proximity sensor') row.remove();
    });
    copy.querySelectorAll('script, style').forEach((e) => e.remove());
    const areas = Array.from(document.querySelectorAll('textarea'), (a) => a.value);
    return [copy.textContent, ...areas].join('\n');
  });
}

// The page's text holds no placeholder.
export async function assertNoPlaceholders(page) {
  const text = await pageText(page);
  for (const bad of kPlaceholders) assert.ok(!text.includes(bad), `"${bad}" in: ${text.slice(Math.max(0, text.indexOf(bad) - 120), text.indexOf(bad) + 40)}`);
}

// Markup or entities shown as text: a text with markup set as text, or a
// text escaped twice.
const kMarkup = ['<br', '&gt;', '&lt;', '&amp;'];

export async function assertNoMarkupInText(page) {
  const text = await pageText(page);
  for (const bad of kMarkup) assert.ok(!text.includes(bad), `"${bad}" in: ${text.slice(Math.max(0, text.indexOf(bad) - 120), text.indexOf(bad) + 40)}`);
}

// The footer's message list stays inside the footer and above the status
// row fixed to the bottom of the window, however many messages came.
export async function assertFooterInItsBox(page) {
  const box = await page.evaluate(() => {
    const list = document.getElementById('idFooterTable').getBoundingClientRect();
    const footer = document.getElementById('footer').getBoundingClientRect();
    const status = Array.from(document.querySelectorAll('body > div')).find((d) => d.style.bottom === '0px');
    const limit = Math.min(footer.bottom, status ? status.getBoundingClientRect().top : footer.bottom);
    return { top: list.top, bottom: list.bottom, footerTop: footer.top, limit };
  });
  assert.ok(box.top >= box.footerTop - 1 && box.bottom <= box.limit + 1, `footer messages out of their box: ${JSON.stringify(box)}`);
}

// No field of the page (each scrolled into view in turn) lies under the
// fixed notice of the section links at its centre.
export async function assertNoFieldUnderBanner(page) {
  const covered = await page.evaluate(() => Array.from(document.querySelectorAll(
    '#content_container input:not([type="hidden"]), #content_container select, #content_container textarea')).filter((f) => {
    f.scrollIntoView({ block: 'center', inline: 'center' });
    const box = f.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) return false;
    const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return top !== null && top.closest('div.banner') !== null;
  }).map((f) => f.name || f.id));
  assert.deepEqual(covered, [], 'fields under the section links');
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
  await assertNoMarkupInText(page);
  watch.check();
  return watch;
}
