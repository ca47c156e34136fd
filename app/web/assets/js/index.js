// The overview page: asks the sign for its status ("getIndex") once a
// second and writes the answer into the page.  The frame's dashboard
// updater (handleResponseContent) fills the cells every framed page may
// have; the cells only this page has are filled here.  One request at a
// time: the next one goes out after the answer, or after a lost request's
// grace period.
var idx_iInFlightSince = 0;
var IDX_LOST_MS = 10000;

function idx_set(sId, v) {
  var o = document.getElementById(sId);
  if (o && v !== undefined && v !== null) o.textContent = v;
}

// A state text whose lines the sign separates with "<br/>" (the modem's
// state): each line as text, with a line break between them.
function idx_setLines(sId, v) {
  var o = document.getElementById(sId);
  if (!o || v === undefined || v === null) return;
  var aLines = String(v).split(/<br\s*\/?>/i);
  o.textContent = "";
  for (var i = 0; i < aLines.length; i++) {
    if (i > 0) o.appendChild(document.createElement("br"));
    o.appendChild(document.createTextNode(aLines[i]));
  }
}

// A temperature as the sign reads it.  120 is the top of the sensors'
// range: a sensor that is missing or open reads it as well as one that is
// that hot, and the sign treats it as overtemperature (the events page says
// so); the cell shows the reading marked as a warning.
var IDX_TEMP_LIMIT = 120;
function idx_temperature(sId, v) {
  if (v === undefined || v === null || v === "") return;
  var o = document.getElementById(sId);
  if (!o) return;
  var bLimit = Number(v) >= IDX_TEMP_LIMIT;
  o.textContent = v;
  o.className = o.className.replace(/ ?clsWarning/g, "") + (bLimit ? " clsWarning" : "");
  o.title = bLimit ? "sensor reads its limit: overtemperature or no sensor" : "";
}

// The humidity the sign has no measurement for.
var IDX_HUM_NONE = 200;

// The mean power is the largest 32-bit number while there is no mean yet.
function idx_power(sId, v) {
  if (v === undefined || v === null || v === "") return;
  idx_set(sId, Number(v) >= 4294967295 ? "---" : v);
}

function idx_handleAnswer(d) {
  idx_iInFlightSince = 0;
  if (!d) return;
  handleResponseContent(d);
  idx_temperature("idT1", d.t1);
  idx_temperature("idT2", d.t2);
  idx_temperature("idT3", d.t3);
  idx_temperature("idT4", d.t4);
  idx_temperature("idT5", d.t5);
  idx_set("idHum", (d.hum !== undefined && Number(d.hum) == IDX_HUM_NONE) ? "---" : d.hum);
  idx_set("idImgUpdCntrl", d.stateImgUpdCntrl);
  idx_set("idStateScheduler", d.stateScheduler);
  idx_set("idStateVisHandMode", d.stateVisHcMode);
  idx_setLines("idMobileState", d.mobileState);
  idx_set("idDabState", d.dabState);
  idx_set("idCalModeState", d.calModeState);
  idx_set("idPowerFailModeState", d.powerFailModeState);
  idx_set("idImageUpdateCount", d.imgUpdCnt);
  idx_set("idKey0KeystrokeCnt", d.key0KeyStrokeCnt);
  idx_set("idKey7KeystrokeCnt", d.key7KeyStrokeCnt);
  idx_set("idKey9KeystrokeCnt", d.key9KeyStrokeCnt);
  idx_set("idKey10KeystrokeCnt", d.key10KeyStrokeCnt);
  idx_set("idKey11KeystrokeCnt", d.key11KeyStrokeCnt);
  idx_set("idVhcmActivationCnt", d.vhcmActivationCnt);
  idx_set("idPowerOwn", d.powOwn);
  idx_power("idPowerMean", d.powMean);
  idx_set("idEnergyOwn", d.energyOwn);
  idx_set("idEnergyConsumptionPerDay", d.energyConsPerDay);
  if (d.highPowerActive !== undefined && d.highPowerActive !== null)
    idx_set("ifHighPowerActive", Number(d.highPowerActive).toFixed(1));
}

function idx_poll() {
  var iNow = Date.now();
  if (idx_iInFlightSince != 0 && iNow - idx_iInFlightSince < IDX_LOST_MS) return;
  idx_iInFlightSince = iNow;
  comm_action("getIndex", {state: true}, idx_handleAnswer);
}

function run_page() {
  idx_poll();
  if (typeof pageCntrl_setInterval === "function") pageCntrl_setInterval(idx_poll, 1000);
  else setInterval(idx_poll, 1000);
}
