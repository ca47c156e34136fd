// The system page in a real browser: its script polls "/ajaxSystem", feeds
// each live chart and fills the thread table as text.
import { test } from './time_limit.mjs';
import assert from 'node:assert/strict';
import { base, browserPages, kWaitMs, logIn } from './sign.mjs';

// A stand-in for the chart library: every value a series receives becomes a
// span naming the canvas its chart streams to, so the page shows what the
// charts were fed.
const kChartRecorder = `
function TimeSeries() { this.canvasId = ''; }
TimeSeries.prototype.append = function(t, v) {
  var s = document.createElement('span');
  s.className = 'fed';
  s.setAttribute('data-canvas', this.canvasId);
  s.textContent = String(v);
  document.body.appendChild(s);
};
function SmoothieChart(options) { this.series = []; }
SmoothieChart.prototype.addTimeSeries = function(series, options) { this.series.push(series); };
SmoothieChart.prototype.streamTo = function(canvas, delay) {
  for (var i = 0; i < this.series.length; i++) this.series[i].canvasId = canvas.id;
};
`;

const withPage = browserPages();

test('the system page feeds its charts and fills the thread table', () => withPage(async (page) => {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.route('**/web/js/smoothie.js',
    (route) => route.fulfill({ contentType: 'text/javascript', body: kChartRecorder }));
  await logIn(page);
  await page.goto(`${base}/system.html`);
  assert.equal(await page.locator('h1', { hasText: /^system$/ }).count(), 1);

  const fed = (canvas) => page.locator(`span.fed[data-canvas="${canvas}"]`);
  // The page polls every two seconds.
  for (const canvas of ['idCpuChart', 'idRamChart', 'idPowerChart'])
    await fed(canvas).first().waitFor({ state: 'attached', timeout: kWaitMs });
  await page.locator('#idTblPkProc td').first().waitFor({ state: 'attached', timeout: kWaitMs });
  const header = await page.locator('#idTblPkProc th').allTextContents();
  assert.ok(header.includes('min loop time [ms]'), header.join('|'));
  const row = await page.locator('#idTblPkProc tr').nth(1).locator('td').allTextContents();
  assert.notEqual(row[0], '');
  assert.match(row[1], /^[0-9]+$/);
  assert.match(row[2], /^[A-Z]$/);

  // The motion values reach their chart and spans where the board has them.
  if ((await page.textContent('body')).includes('Gyro:')) {
    await fed('idGyroChart').first().waitFor({ state: 'attached', timeout: kWaitMs });
    assert.match(await page.textContent('#idAx'), /^[-0-9.e]+$/);
  }
  assert.deepEqual(errors, []);
}));
