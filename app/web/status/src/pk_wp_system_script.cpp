// The system page's script: four live charts fed from "/ajaxSystem" every
// two seconds, and the thread table for users holding every right.
#include "core/pk_lang.h"
#include "pk_wp_system.h"
#include "webcore/pk_web_htmlHelper.h"

namespace {

// Thread names reach the table as text (textContent), never as markup.
const char* const kScript = R"JS(
var req_system = null;
var boChartsInited = false;
var cpuChartDataSets = [new TimeSeries()];
var ramChartDataSets = [new TimeSeries(), new TimeSeries()];
var powerChartDataSets = [new TimeSeries()];
var gyroChartDataSets = [];
for (var g = 0; g < 6; g++) gyroChartDataSets.push(new TimeSeries());
function system_chart(canvasId, minValue, maxValue, sets, styles) {
  var canvas = document.getElementById(canvasId);
  if (!canvas) return;
  var chart = new SmoothieChart({millisPerPixel: 200,
    grid: {strokeStyle: '#555555', lineWidth: 1, millisPerLine: 10000, verticalSections: 5},
    maxValue: maxValue, minValue: minValue});
  for (var i = 0; i < sets.length; i++) chart.addTimeSeries(sets[i], styles[i]);
  chart.streamTo(canvas, 1000);
  return chart;
}
var ramChart = null;
function initCharts() {
  var green = {strokeStyle: 'rgba(0, 255, 0, 1)', fillStyle: 'rgba(0, 255, 0, 0.5)', lineWidth: 3};
  var red = {strokeStyle: 'rgba(255, 0, 0, 1)', fillStyle: 'rgba(255, 0, 0, 0.5)', lineWidth: 3};
  system_chart('idCpuChart', 0, 100, cpuChartDataSets, [green]);
  ramChart = system_chart('idRamChart', 0, 520, ramChartDataSets, [green, red]);
  system_chart('idPowerChart', 0, 10000, powerChartDataSets, [green]);
  var strokes = ['rgba(255,   0,   0, 1)', 'rgba(255, 255,   0, 1)', 'rgba(  0, 255,   0, 1)',
                 'rgba(  0, 153, 255, 1)', 'rgba(102, 153,  51, 1)', 'rgba(204, 153, 153, 1)'];
  var gyroStyles = [];
  for (var i = 0; i < strokes.length; i++) gyroStyles.push({strokeStyle: strokes[i], lineWidth: 2});
  system_chart('idGyroChart', -5, 5, gyroChartDataSets, gyroStyles);
}
function system_threadRow(cells, tag) {
  var tr = document.createElement('tr');
  for (var i = 0; i < cells.length; i++) {
    var cell = document.createElement(tag);
    cell.textContent = String(cells[i]);
    tr.appendChild(cell);
  }
  return tr;
}
function system_rsp() {
  var content = comm_get_result(req_system);
  if (content == null) return;
  var table = document.getElementById('idTblPkProc');
  if (table && content.threads) {
    while (table.firstChild) table.removeChild(table.firstChild);
    table.appendChild(system_threadRow(['name', 'pid', 'state', 'load', 'avg. load', 'loop count',
      'min loop time [ms]', 'max loop time [ms]', 'memory [byte]'], 'th'));
    for (var i = 0; i < content.threads.length; i++) {
      var t = content.threads[i];
      table.appendChild(system_threadRow([t.name, t.pid, String.fromCharCode(t.state), t.load, t.avgLoad,
        t.loopCnt, t.minLoopTime, t.maxLoopTime, t.memCons], 'td'));
    }
  }
  // The RAM chart reaches up to the board's whole RAM.
  if (ramChart && ramChart.options && Number(content.totalRam) > 0)
    ramChart.options.maxValue = Number(content.totalRam);
  var now = new Date().getTime();
  if (content.cpu !== undefined) cpuChartDataSets[0].append(now, Number(content.cpu));
  if (content.appRam !== undefined) ramChartDataSets[1].append(now, Number(content.appRam));
  if (content.freeRam !== undefined) ramChartDataSets[0].append(now, Number(content.freeRam));
  if (content.power !== undefined) powerChartDataSets[0].append(now, Number(content.power));
  if (content.gyro) {
    var axes = ['ax', 'ay', 'az', 'gx', 'gy', 'gz'];
    var ids = ['idAx', 'idAy', 'idAz', 'idGx', 'idGy', 'idGz'];
    for (var k = 0; k < axes.length; k++) {
      if (content.gyro[axes[k]] === undefined) continue;
      gyroChartDataSets[k].append(now, Number(content.gyro[axes[k]]));
      var span = document.getElementById(ids[k]);
      if (span) span.innerHTML = Number(content.gyro[axes[k]]);
    }
  }
}
function run_page() {
  if (!boChartsInited) {
    boChartsInited = true;
    initCharts();
  }
  pageCntrl_setInterval(function() { req_system = comm_requestCallback('/ajaxSystem', system_rsp); }, 2000);
}
)JS";

} // namespace

// smoothie.js is included before the inline script because the script builds its TimeSeries
// objects at load time, which needs that library already defined. run_page starts the charts only
// once, guarded by boChartsInited. It then asks "/ajaxSystem" every 2000 ms through
// pageCntrl_setInterval, with system_rsp as the callback.
tString pk_wp_system::getApplicationState(bool everyRight) {
    tString out =
        "<script type=\"text/javascript\" language=\"javascript\" src=\"/web/js/smoothie.js\"></script>"
        "<script type=\"text/javascript\" language=\"javascript\">";
    // system_rsp appends a point to a chart only when its key is present in the answer. CPU goes
    // to 0..100, free RAM to the green series and application RAM to the red one. The RAM chart's
    // ceiling starts at 520 and is replaced by totalRam whenever the answer gives a positive
    // value. The six gyro values ax..gz go to series 0..5 in that order and also into the spans
    // idAx..idGz.
    out += kScript;
    out += "</script>";
    // The thread table is sent empty. Each answer carrying "threads" clears it and rebuilds the
    // header and rows, writing cell text with textContent so names never become markup. Without
    // everyRight no table with this id exists, and the script skips the thread part.
    if (everyRight)
        out += pk_web_htmlHelper::h(pk_lang::get(571), 2) +
               "<table id=\"idTblPkProc\" border=\"1\" cellpadding=\"5\" cellspacing=\"0\"></table>";
    return out;
}
