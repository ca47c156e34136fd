/*
 * Shows a wait page while data is being saved and answers its polls at /ajaxStartup. Building the
 * page resets the shared start time. The page's script shows the elapsed seconds and asks again
 * every 2 s while bidSavingState is 1. When saving ends, it forwards to /index.html, or shows the
 * failure text if one came back.
 */
#include "webcore/pk_wp_startupInfo.h"

#include <atomic>

#include "core/pk_user.h"
#include "json/tJson.h"
#include "kt/tTime.h"
#include "webcore/pk_web.h"
#include "webcore/pk_web_js.h"

namespace {

// Seconds since program start when the wait page was last built; one for
// all users, so a later build restarts the count both see.
std::atomic<int64_t> startTime{0};

const char* const kScript = R"JS(
var req_startUp = null;
var t = null;
function startUp_onLoad() {
  console.log('onload: request bid saving sate');
  startUp_requestState();
}
function startUp_requestState() {
  req_startUp = comm_requestCallback( '/ajaxStartup', startUp_handleStateRsp );
}
function startUp_handleStateRsp() {
  var oRsp = comm_get_result( req_startUp );
  if (oRsp == null) return;
  if (oRsp.bidSavingState == 0) {
    if (oRsp.failure) {
      console.log('saving failed');
      document.getElementById('idFailure').textContent = oRsp.failure;
    } else {
      console.log('forward to index');
      window.location = '/index.html';
    }
  } else {
    console.log('saving is running');
    if (t) clearTimeout(t);
    t = setTimeout(startUp_requestState, 2000);
  }
  document.getElementById('idTime').textContent = oRsp.time;
}
)JS";

} // namespace

bool pk_wp_startupInfo::isAllowed(mg_connection* conn) { return pk_web::userHasRight(conn, rightStartup); }

tString pk_wp_startupInfo::page(mg_connection*, const char*) {
    // Resetting here makes the shown count start at 0 for whoever loaded the page last.
    startTime.store(tim_upTime_sec());
    return tString("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<title>luVorn</title>\r\n<script type=\"text/javascript\">") +
           pk_web_js::getJCom() + kScript + "</script></head><body onload=\"startUp_onLoad();\">" +
           "<p>data will be saved, page forwarding after data saving is active</p><p id=\"idTime\"></p>" +
           "<p id=\"idFailure\" style=\"color:#CC0000;\"></p></body></html>";
}

tString pk_wjx_startUp::handleAjax(const char*, mg_connection*) {
    // Every answer takes at least this long, so the page polls slowly.
    tTime::sleep(500);
    // Without the callback, the answer always reports saving as finished.
    const bool saving = saving_ && saving_();
    tJson answer;
    answer.set("bidSavingState", saving ? 1 : 0);
    answer.set("time", tim_upTime_sec() - startTime.load());
    // A failure is reported only once saving has stopped, and an empty text is left out.
    if (!saving && failure_) {
        const tString failure = failure_();
        if (!failure.empty()) answer.set("failure", failure);
    }
    // The server adds the braces again.
    const tString text = answer.getJson();
    // Drops the first and last characters, so {"a":1} becomes "a":1.
    return text.substr(1, text.size() - 2);
}
