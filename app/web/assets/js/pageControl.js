// The timers of a page, the log-out countdown in the footer and the console
// output of the home page.  Loaded by every page of the frame.
//
// The footer poll keeps the device's session alive while a page is open, so
// the countdown measures the operator's own inactivity: a click or key
// press, or the refresh button beside the countdown, starts it afresh; when
// it runs out the page logs out, so an unattended browser does not stay
// logged in to the sign.
var PAGECNTRL_IDLE_MS = 30 * 60 * 1000;
var pageCntrl_aTimers = [];
var pageCntrl_iLogoutAt = 0;

function pageCntrl_setInterval(fcn, iMs) {
  var id = setInterval(fcn, iMs);
  pageCntrl_aTimers.push(id);
  return id;
}

function pageCntrl_stop() {
  for (var i = 0; i < pageCntrl_aTimers.length; i++) clearInterval(pageCntrl_aTimers[i]);
  pageCntrl_aTimers = [];
}

function pageCntrl_showRemaining() {
  var iS = Math.max(0, Math.ceil((pageCntrl_iLogoutAt - Date.now()) / 1000));
  var o = document.getElementById("idRemainingTime");
  if (o) o.textContent = Math.floor(iS / 60) + ":" + (iS % 60 < 10 ? "0" : "") + (iS % 60);
  if (iS == 0) {
    pageCntrl_stop();
    location.href = "/login.html";
  }
}

function pageCntrl_refresh() {
  pageCntrl_iLogoutAt = Date.now() + PAGECNTRL_IDLE_MS;
  pageCntrl_showRemaining();
}

function pageCntrl_start() {
  pageCntrl_refresh();
  pageCntrl_setInterval(pageCntrl_showRemaining, 1000);
  document.addEventListener("click", pageCntrl_refresh, true);
  document.addEventListener("keydown", pageCntrl_refresh, true);
}

// The device's log lines for the element "idConsole", as text; the last
// 64 kB are kept.  The sign sends each line break as "__nl__".
function addConsoleOutput(sText) {
  if (sText === undefined || sText === null || sText === "") return;
  sText = String(sText).split("__nl__").join("\n");
  var o = document.getElementById("idConsole");
  if (!o) return;
  var bValue = (o.tagName == "TEXTAREA");
  var sAll = (bValue ? o.value : o.textContent) + sText;
  if (sAll.length > 65536) sAll = sAll.substring(sAll.length - 65536);
  if (bValue) o.value = sAll; else o.textContent = sAll;
  o.scrollTop = o.scrollHeight;
}
