/*
 * Holds the page scripts as raw string literals and joins them into the scripts the pages load.
 * getJsLight gives the shared variables, the online check, web_start and the request helpers.
 * getJS adds the dashboard variables and handlers, and lets web_start mark the page as running.
 * web_start calls pageCntrl_start and runFooterCommunication, so the page needs pageCntrl_start
 * and the footer script from getFooterScript as well. handleResponseContent writes a status answer
 * into elements found by id and records its arrival for the online check.
 */
#include "webcore/pk_web_js.h"

namespace {

// comm_get_result evaluates the answer: the member-list endpoints answer
// object literals with unquoted names, which no JSON parser takes.  Those
// answers are script, so their handlers quote every value with
// pk_web_htmlHelper::jsString.
const char* const kComm = R"JS(
function comm_requestCallback(sUrl, fcnRsp) {
  var oReq = null;
  try { oReq = new XMLHttpRequest(); } catch (e) {
    try { oReq = new ActiveXObject("Msxml2.XMLHTTP"); } catch (e2) {
      try { oReq = new ActiveXObject("Microsoft.XMLHTTP"); } catch (e3) { oReq = null; }
    }
  }
  if (!oReq) return null;
  oReq.open("GET", sUrl, true);
  oReq.onreadystatechange = fcnRsp;
  oReq.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
  oReq.send(null);
  return oReq;
}
function comm_get_result(pReq) {
  try {
    if (pReq && pReq.readyState == 4 && pReq.status == 200) return eval("(" + pReq.responseText + ")");
  } catch (e) {}
  return null;
}
function util_getRadioGrpValue(sR) {
  var aR = document.getElementsByName(sR);
  for (var i = 0; i < aR.length; i++) { if (aR[i].checked) return aR[i].value; }
  return "";
}
function comm_post(url, data, callback) {
  j.post(url, JSON.stringify(data), callback, "json").fail(function(xhr, textStatus) {
    console.log("j.post failed: " + textStatus);
  });
}
function comm_action(sAction, data, callback) {
  data.action = sAction;
  comm_post("/ajaxLuVorn", data, callback);
}
)JS";

// Every 5 s, idSysTime turns red when more than 3 s have passed since g_lastOnline, which
// handleResponseContent sets on each answer. The function re-arms itself with setTimeout, so a
// single call keeps it running.
const char* const kOnlineCheck = R"JS(
function checkOnlineState() {
  var o = document.getElementById("idSysTime");
  if (o) o.style.backgroundColor = (Date.now() / 1000 - g_lastOnline > 3) ? "red" : "";
  setTimeout(checkOnlineState, 5000);
}
)JS";

// These variables are shared by both scripts and come before any function that reads them.
// g_lastOnline holds seconds, in the same unit as Date.now() / 1000.
const char* const kLightVariables = R"JS(
var g_lastOnline = 2000000000;
var req = null;
var boRun = false;
var boConsole = false;
)JS";

// Added only by getJS.
const char* const kFullVariables = R"JS(
var iTempS1Old = 0;
var iTempS2Old = 0;
var iTempS3Old = 0;
var iTempS4Old = 0;
var iHumidityOld = 0;
)JS";

// The full script marks the page as running before run_page().
tString webStart(bool setRun) {
    // When Prototype is loaded, its toJSON methods are removed so that JSON.stringify in comm_post
    // serializes data directly. checkOnlineState is started once here and then re-arms itself.
    return tString(R"JS(
function web_start() {
  pageCntrl_start();
  if (typeof Prototype !== "undefined") {
    delete Object.prototype.toJSON;
    delete Array.prototype.toJSON;
    if (typeof Hash !== "undefined") delete Hash.prototype.toJSON;
    delete String.prototype.toJSON;
  }
  runFooterCommunication();
  checkOnlineState();
)JS") + (setRun ? "  boRun = true;\n" : "") +
           R"JS(  if (typeof run_page === "function") run_page();
}
)JS";
}

// dash_text ignores undefined, null and empty values, so a field missing from an answer keeps its
// last shown text. The OpenVPN list, by contrast, is cleared and rebuilt from each answer that
// carries one, with names added as text nodes rather than markup.
const char* const kDashboard = R"JS(
function dash_el(sId) { return document.getElementById(sId); }
function dash_text(sId, v) {
  var o = dash_el(sId);
  if (o && v !== undefined && v !== null && v !== "") o.textContent = v;
}
function dash_circle(sColour) {
  return "<img src=\"/web/circle" + sColour + ".svg\" width=\"16\" height=\"16\"/>";
}
function dash_dot(sId, bOn, sOn, sOff) {
  var o = dash_el(sId);
  if (o) o.innerHTML = dash_circle(bOn ? sOn : sOff);
}
function dash_onOff(sId, v) {
  var o = dash_el(sId);
  if (o) o.textContent = (v == '1') ? "on" : "off";
}
function dash_traffic(sPrefix, traffic, opTime) {
  if (traffic === undefined || traffic === null || traffic === "") return;
  var t = getTraffic(traffic);
  dash_text(sPrefix, t.value);
  dash_text(sPrefix + "Unit", t.unit);
  var d = getTrafficRatePerDay(traffic, opTime);
  dash_text(sPrefix + "PerDay", d.value);
  dash_text(sPrefix + "PerDayUnit", d.unit + '/day');
}
function handleResponseContent(rspContent) {
  if (!rspContent) return;
  addConsoleOutput(rspContent.console);
  g_lastOnline = Date.now() / 1000;
  // 120 is the invalid dew point; without a humidity (200) the sign
  // computes one from the marker, which is no dew point either.
  var o = dash_el("idDewPoint");
  if (o && rspContent.dewPt !== undefined && rspContent.dewPt !== "")
    o.textContent = (rspContent.dewPt == 120 || rspContent.hum == 200) ? "---" : rspContent.dewPt;
  dash_dot("idEpdcPwrState", rspContent.epdcPower === true, "Green", "Red");
  dash_dot("idCusSrvConn", rspContent.cusSrvConn === true, "Green", "Red");
  dash_dot("idSysPower", rspContent.pwrState === true, "Green", "Red");
  dash_dot("idIlluminationState", rspContent.illuminationState === true, "Yellow", "None");
  var p = rspContent.proxy;
  if (p && dash_el("idProxy"))
    dash_el("idProxy").textContent = p.name + ": " + p.range + " (" + p.rate + "/10ms, lum: " + p.lum + ")";
  dash_onOff("idHeatingStateGlobal", rspContent.heatStateGlobal);
  dash_onOff("idHeatingState12", rspContent.heatState12);
  dash_onOff("idHeatingState34", rspContent.heatState34);
  dash_text("idCurrentImage", rspContent.currentImage);
  dash_traffic("idTrafficRx", rspContent.trafficRx, rspContent.opTime);
  dash_traffic("idTrafficTx", rspContent.trafficTx, rspContent.opTime);
  o = dash_el("idPcdiConnection");
  if (o) o.textContent = rspContent.pcdiConnected ? 'online' : 'offline';
  dash_text("idNextUpdate", rspContent.nextUpdate);
  dash_text("idNextWakeup", rspContent.nextWakeup);
  dash_text("idSysTime", rspContent.time);
  o = dash_el("idSync");
  if (o) o.textContent = (rspContent.sync !== undefined && rspContent.sync !== null) ? rspContent.sync : "";
  if (rspContent.opTime !== undefined && rspContent.opTime !== "")
    dash_text("idOperatingTime", getOperatingTime(rspContent.opTime));
  dash_text("idSysVoltage", rspContent.sysVoltage);
  o = dash_el("idOpenVpn");
  if (o && rspContent.ovpn) {
    o.textContent = "";
    for (var i = 0; i < rspContent.ovpn.length; i++) {
      var e = rspContent.ovpn[i];
      if (!e || e.name === undefined || e.err === undefined) continue;
      o.insertAdjacentHTML("beforeend", dash_circle(e.err != 0 ? "Red" : "Green") + "&nbsp;");
      o.appendChild(document.createTextNode(e.name));
      o.appendChild(document.createElement("br"));
    }
  }
}
)JS";

// addFooterMessage inserts each message at the top and trims the table to 100 rows. The
// log-collection note shows while boLogColProgress is true. Only a change from true to false hides
// it and shows idLogColDwn; a false with no earlier true changes nothing. runFooterCommunication
// polls ftrComm every 1000 ms. It sends getRemMobAmount as true only in the first request after
// the flag is set, because the flag is cleared right after each request is sent.
const char* const kFooter = R"JS(
var boGetRemainingMobileAmount = false;
var boLogColWasInProgress = false;
function addFooterMessage(sMessage) {
  var t = document.getElementById("idFooterTable");
  if (!t) return;
  t.insertRow(0).insertCell(0).innerHTML = sMessage;
  // The newest messages are kept; the footer scrolls through them.
  while (t.rows.length > 100) t.deleteRow(t.rows.length - 1);
}
function ftr_setText(sId, v) {
  var o = document.getElementById(sId);
  if (o && v !== undefined && v !== null) o.textContent = v;
}
function ftr_show(sId, bShow) {
  var o = document.getElementById(sId);
  if (o) o.style.display = bShow ? "block" : "none";
}
function handleFooterResponse(oRsp) {
  if (!oRsp) return;
  if (oRsp.message) addFooterMessage(oRsp.message);
  ftr_setText("idFootIc", oRsp.ic);
  ftr_setText("idFootIce", oRsp.ice);
  ftr_setText("idFuseNote", oRsp.fuseNote);
  if (oRsp.boLogColProgress === true) {
    boLogColWasInProgress = true;
    ftr_show("idLogColProg", true);
  } else if (oRsp.boLogColProgress === false && boLogColWasInProgress) {
    boLogColWasInProgress = false;
    ftr_show("idLogColProg", false);
    ftr_show("idLogColDwn", true);
  }
}
function runFooterCommunication() {
  pageCntrl_setInterval(function() {
    comm_action('ftrComm', {getRemMobAmount: boGetRemainingMobileAmount}, handleFooterResponse);
    boGetRemainingMobileAmount = false;
  }, 1000);
}
)JS";

} // namespace

tString pk_web_js::getJCom() { return kComm; }

tString pk_web_js::getOnlineInfo() {
    // Built once: every page asks for it.
    static const tString text = kOnlineCheck;
    return text;
}

// webStart(false) leaves boRun at its initial false from kLightVariables.
tString pk_web_js::getJsLight() { return kLightVariables + getOnlineInfo() + webStart(false) + getJCom(); }

tString pk_web_js::getJS() {
    // Variables come first because their initializers run in order when the script loads. Function
    // declarations are hoisted, so web_start may call functions defined further down.
    return kLightVariables + tString(kFullVariables) + getOnlineInfo() + webStart(true) + kDashboard + getJCom();
}

tString pk_web_js::getFooterScript() { return kFooter; }
