// Number formats of the home and schedule pages and the check that keeps
// two times of day in order.

// A byte count as {value, unit}, the value with two decimals above bytes.
function getTraffic(traffic) {
  var v = Number(traffic);
  if (!isFinite(v) || v < 0) v = 0;
  var aUnits = ["B", "kB", "MB", "GB", "TB"];
  var i = 0;
  while (v >= 1024 && i < aUnits.length - 1) { v /= 1024; i++; }
  return { value: (i == 0 ? String(Math.round(v)) : v.toFixed(2)), unit: aUnits[i] };
}

// The mean bytes a day over the operating time (minutes), as getTraffic.
function getTrafficRatePerDay(traffic, opTime) {
  var iMinutes = Number(opTime);
  var fDays = (isFinite(iMinutes) && iMinutes > 0) ? iMinutes / 1440 : 0;
  return getTraffic(fDays > 0 ? Number(traffic) / Math.max(fDays, 1) : 0);
}

// Operating minutes as "<d>d <h>h <m>min".
function getOperatingTime(opTime) {
  var iMin = Math.max(0, Math.floor(Number(opTime) || 0));
  return Math.floor(iMin / 1440) + "d " + Math.floor(iMin / 60) % 24 + "h " + iMin % 60 + "min";
}

function util_hmSeconds(sHourId, sMinuteId) {
  var oH = document.getElementById(sHourId);
  var oM = document.getElementById(sMinuteId);
  if (!oH || !oM) return null;
  return Number(oH.value) * 3600 + Number(oM.value) * 60;
}

function util_hmCopy(sFromH, sFromM, sToH, sToM) {
  document.getElementById(sToH).value = document.getElementById(sFromH).value;
  document.getElementById(sToM).value = document.getElementById(sFromM).value;
}

// After a change of the time (sHourId, sMinuteId): a later partner that is
// now earlier, or an earlier partner that is now later, takes this time.
function util_checkHourMinuteInputs(sHourId, sMinuteId, sLaterHourId, sLaterMinuteId, sEarlierHourId,
                                    sEarlierMinuteId) {
  var iOwn = util_hmSeconds(sHourId, sMinuteId);
  if (iOwn === null) return;
  if (sLaterHourId) {
    var iLater = util_hmSeconds(sLaterHourId, sLaterMinuteId);
    if (iLater !== null && iLater < iOwn) util_hmCopy(sHourId, sMinuteId, sLaterHourId, sLaterMinuteId);
  }
  if (sEarlierHourId) {
    var iEarlier = util_hmSeconds(sEarlierHourId, sEarlierMinuteId);
    if (iEarlier !== null && iEarlier > iOwn) util_hmCopy(sHourId, sMinuteId, sEarlierHourId, sEarlierMinuteId);
  }
}
