/*
 * Writes the two browser scripts that the configuration pages load into the web directory's js
 * folder. password.js checks a new password against the same rules as the server side and colours
 * each rule item. cfgTs.js shows the time slot overview. It also remembers which section's form
 * was submitted and reopens that section when the page comes back with its anchor.
 */
#include "webconfig/script_files.h"

#include <cstring>

#include "core/dfi_ovra_log.h"
#include "kt/tFile.h"

namespace webconfig {

namespace {

// The rules of password_rules.cpp: characters (not UTF-16 units) are
// counted, and every character but an ASCII letter or digit is special.
const char kPasswordJs[] = R"JS(
function pwRuleStates(pw, repetition) {
  return [Array.from(pw).length >= 12, /[a-z]/.test(pw), /[A-Z]/.test(pw), /[^A-Za-z0-9]/.test(pw),
          pw.length > 0 && pw === repetition];
}
var g_pwRuleIds = ['idPwRuleLen12', 'idPwRuleLowerCase', 'idPwRuleUpperCase', 'idPwRuleSpecialCharacter',
                   'idPwRuleMatchRepitition'];
function checkPw() {
  var states = pwRuleStates(document.getElementById('idNewPw').value,
                            document.getElementById('idNewPwConf').value);
  var all = true;
  for (var i = 0; i < g_pwRuleIds.length; i++) {
    var item = document.getElementById(g_pwRuleIds[i]);
    if (item) item.className = states[i] ? 'clsPwTrue' : 'clsPwFalse';
    all = all && states[i];
  }
  return all;
}
function completePwSubmit() {
  if (checkPw()) return true;
  alert('the new password does not meet the rules');
  return false;
}
)JS";

// tsTime turns seconds into HH:MM and wraps at a day; for example 3700 gives hour 1 and minute 61
// % 60 = 1, so "01:01". The submit listener stores the id of the enclosing "navid" item minus its
// five-letter prefix. The load handler removes that entry on every load, so the "stored" note
// appears at most once. It opens the section named by the hash only when that element carries
// class clsCEInput.
const char kCfgTsJs[] = R"JS(
var g_timeslots = null;
function tsTime(seconds) {
  var h = Math.floor(seconds / 3600) % 24, m = Math.floor(seconds / 60) % 60;
  return (h < 10 ? '0' : '') + h + ':' + (m < 10 ? '0' : '') + m;
}
function showTimeslots(data) {
  g_timeslots = data;
  var box = document.getElementById('idTsOverview');
  if (!box || !data || !data.timeslots) return;
  box.textContent = '';
  data.timeslots.forEach(function(ts) {
    var line = document.createElement('div');
    line.textContent = ts.name + ': ' + tsTime(ts.start) + ' - ' + tsTime(ts.stop) +
                       (data.dabEna && ts.dab ? ', dab+' : '') + (ts.mobile ? ', mobile' : '');
    box.appendChild(line);
  });
}
function loadTimeslots() {
  comm_action('ajxTimeslots', {}, showTimeslots);
}
// A section's form goes to its action, which answers with this page and the
// section's anchor: the section opens again and says that the sign took the
// form (what it refused is told in the footer).
document.addEventListener('submit', function(e) {
  var item = e.target.closest ? e.target.closest('li[id^="navid"]') : null;
  if (item) sessionStorage.setItem('cfgSent', item.id.substring(5));
}, true);
window.addEventListener('load', function() {
  var anchor = location.hash.substring(1).replace(/^navid/, '');
  var sent = sessionStorage.getItem('cfgSent');
  sessionStorage.removeItem('cfgSent');
  var box = anchor ? document.getElementById(anchor) : null;
  var item = document.getElementById('navid' + anchor);
  if (!box || !item || box.className.indexOf('clsCEInput') < 0) return;
  box.checked = true;
  var content = item.querySelector('div');
  if (sent === anchor && content) {
    var note = document.createElement('p');
    note.className = 'clsCfgStored';
    note.textContent = 'stored: the sign took the values of this section (a value it refused is named in the footer)';
    content.insertBefore(note, content.firstChild);
  }
  item.scrollIntoView();
});
)JS";

} // namespace

// The directory creation is not checked. A failed file is logged and the next one is still
// written, and the result is false if any write failed. strlen leaves out the terminating zero.
bool writeScriptFiles(const tString& webDir) {
    const tString dir = webDir + "js/";
    tFileInfo::makeDirectories(dir.c_str());
    bool written = true;
    for (const auto& file : {std::make_pair("password.js", kPasswordJs), std::make_pair("cfgTs.js", kCfgTsJs)}) {
        if (!tFile::writeFileAtomic((dir + file.first).c_str(), file.second, strlen(file.second))) {
            dfi_ovra_log("wCnf: writing %s%s failed", dir.c_str(), file.first);
            written = false;
        }
    }
    return written;
}

} // namespace webconfig
