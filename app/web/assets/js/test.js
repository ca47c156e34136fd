// The heating form ("frmHeating") of the test page: its waveform,
// temperature simulation, debug, identify, forced heating and trace level
// controls go to "/ajaxTest" (test=1) every two seconds and at once when
// one changes, and the answer shows what the sign made of them: the
// heating state, the lines, and the stored waveform values where the sign
// refused a value out of range.  The sign takes a control the poll does
// not carry as its default (waveform automatic, offset and temperatures 0,
// switches off), so every control of the form goes with every poll; an
// empty text field counts as its default.
(function () {
  var POLL_MS = 2000;
  var bBusy = false;
  var bAgain = false;
  var iTimer = null;
  // The line checkboxes send their own request when clicked.
  var LINE_KEYS = ["mobileEna", "mobileWakeEna", "usbHubEna", "BBB3VEna", "audioAmplifierEna",
                   "audioAmplifierUnmuteEna"];

  function el(sId) { return document.getElementById(sId); }

  function checked(sId) {
    var o = el(sId);
    return o && o.checked ? "1" : "0";
  }

  function add(aParts, sKey, sValue) {
    if (sValue === null || sValue === undefined) return;
    sValue = String(sValue).trim();
    if (sValue !== "") aParts.push(sKey + "=" + encodeURIComponent(sValue));
  }

  function value(sId) {
    var o = el(sId);
    return o ? o.value : null;
  }

  function query() {
    var aParts = ["test=1"];
    add(aParts, "wfId", util_getRadioGrpValue("tstWfId"));
    add(aParts, "wfOffset", value("idTstWfTempOffset"));
    if (el("idsimTmpEna")) add(aParts, "simTmpEna", checked("idsimTmpEna"));
    for (var i = 1; i <= 4; i++) add(aParts, "simTmp" + i, value("idsimTmp" + i));
    if (el("iddbg")) add(aParts, "dbg", checked("iddbg"));
    if (el("idIdentify")) add(aParts, "identify", checked("idIdentify"));
    var aForce = document.getElementsByName("forceHeating");
    if (aForce.length && aForce[0].checked) add(aParts, "forceHeat", util_getRadioGrpValue("radHeat") === "1" ? "1" : "0");
    add(aParts, "svgTrLevel", value("idSvgTrLevel"));
    add(aParts, "pngTrLevel", value("idPngTrLevel"));
    add(aParts, "dabTrLevel", value("idDabTrLevel"));
    return "/ajaxTest?" + aParts.join("&");
  }

  function showState(sId, iOn) {
    var oOn = el(sId + "On");
    var oOff = el(sId + "Off");
    if (oOn) oOn.checked = iOn == 1;
    if (oOff) oOff.checked = iOn != 1;
  }

  // Controls the user is working on keep what they hold.
  function showValue(sId, v) {
    var o = el(sId);
    if (o && o !== document.activeElement && v !== undefined) o.value = v;
  }

  function showChecked(sId, v) {
    var o = el(sId);
    if (o && o !== document.activeElement && v !== undefined) o.checked = v == 1;
  }

  function show(a) {
    showState("curSys", a.curSys);
    showState("cur12", a.cur12);
    showState("cur34", a.cur34);
    showChecked("iddbg", a.dbg);
    showChecked("idIdentify", a.identify);
    showChecked("idsimTmpEna", a.simTmpEna);
    for (var i = 1; i <= 4; i++) showValue("idsimTmp" + i, a["simTmp" + i]);
    showChecked("idMobileEna", a.mobileEna);
    showChecked("idMobileWakeEna", a.mobileWakeEna);
    showChecked("idUsbHubEna", a.usbHubEna);
    showChecked("idBBB3VEna", a.BBB3VEna);
    showChecked("idAudioAmplifierEna", a.audioAmplifierEna);
    showChecked("idAudioAmplifierUnmuteEna", a.audioAmplifierUnmuteEna);
    var aWf = document.getElementsByName("tstWfId");
    for (var k = 0; k < aWf.length; k++) aWf[k].checked = String(aWf[k].value) === String(a.wfId);
    showValue("idTstWfTempOffset", a.wfOffset);
  }

  // One request at a time: a change during a request is sent after it.
  function send() {
    if (bBusy) { bAgain = true; return; }
    bBusy = true;
    if (iTimer !== null) clearTimeout(iTimer);
    var oReq = comm_requestCallback(query(), function () {
      if (oReq.readyState != 4) return;
      var a = comm_get_result(oReq);
      if (a) show(a);
      bBusy = false;
      if (bAgain) { bAgain = false; send(); } else { iTimer = setTimeout(send, POLL_MS); }
    });
    if (!oReq) { bBusy = false; iTimer = setTimeout(send, POLL_MS); }
  }

  function start() {
    var oForm = document.forms.frmHeating;
    if (!oForm) return;
    oForm.addEventListener("change", function (e) {
      if (LINE_KEYS.indexOf(e.target.name) < 0) send();
    });
    // Enter in one of its text fields must not load the page anew.
    oForm.addEventListener("submit", function (e) { e.preventDefault(); send(); });
    send();
  }

  if (document.readyState == "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
