/*
 * Serves "/update.html" only to users holding kRightUpdate: isAllowed and page both ask
 * webstatus::userHasRight with the same mask. getPageContent writes a multipart form posting to
 * "/upload/firmware.act", followed by a script. Where the browser's XMLHttpRequest has upload
 * events, the script takes over the form's submit, sends the FormData in the background and shows
 * a progress bar with a final text chosen by the HTTP status.
 */
#include "pk_wp_update.h"

#include "core/pk_lang.h"
#include "webstatus/status_calls.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webcore/pk_web_pages.h"

using H = pk_web_htmlHelper;

namespace {

// Mask handed to userHasRight, which casts it to teUserRight.
constexpr unsigned kRightUpdate = 4;

// The script runs where it stands, after the form in getPageContent, so namedItem finds
// "idUploadForm". preventDefault keeps the page open to show progress, and a browser without
// xhr.upload posts the form normally. Progress is whole percent: 512 of 2048 bytes gives 25. A
// browser whose progress element has no "max" gets only the text.
const char* const kUploadScript = R"JS(
var oProgress = null;
var oProgressText = null;
var xhr = new XMLHttpRequest();
var form = null;
function setProgress(current, overall, sText) {
  if (!oProgress) return;
  var pc = parseInt((current * 100) / overall);
  oProgress.value = pc;
  if (oProgressText) oProgressText.innerHTML = (sText === undefined) ? pc + " %" : sText;
}
if (xhr.upload) {
  form = document.forms.namedItem("idUploadForm");
  form.addEventListener("submit", function(ev) {
    console.log("bypass to sumit");
    var oData = new FormData(form);
    var oReq = new XMLHttpRequest();
    oReq.open("POST", form.action, true);
    var container = document.getElementById("idProgress");
    oProgress = document.createElement("progress");
    container.appendChild(oProgress);
    if ("max" in oProgress) {
      oProgress.value = "0";
      oProgress.max = "100";
    } else {
      oProgress = null;
    }
    oProgressText = document.createElement("span");
    container.appendChild(oProgressText);
    oReq.upload.addEventListener("progress", function(e) { setProgress(e.loaded, e.total); }, false);
    oReq.onload = function() {
      if (oReq.status == 200) setProgress(100, 100, "Upload complete, firmware will be installed");
      else if (oReq.status == 403) setProgress(100, 100, "Upload refused: the sign does not take this file from you");
      else setProgress(100, 100, "Upload failed, please try again");
    };
    oReq.send(oData);
    ev.preventDefault();
  }, false);
}
)JS";

} // namespace

bool pk_wp_update::isAllowed(mg_connection* conn) { return webstatus::userHasRight(methods_, conn, kRightUpdate); }

tString pk_wp_update::page(mg_connection* conn, const char*) {
    // Checked again here so a direct call that skips isAllowed still returns nothing to a user
    // without the right.
    if (!webstatus::userHasRight(methods_, conn, kRightUpdate)) return tString();
    return pk_web_pages::responseHead_(conn, pk_web_pages::hlUpdate, {}, {}, true, false) + getPageContent() +
           pk_web_pages::responseTail(methods_, false, conn);
}

// Static and free of request state: only the page body, without the head and tail that page adds.
tString pk_wp_update::getPageContent() {
    return H::h(pk_lang::get(49), 1) + "<div>\r\n" + pk_lang::get(50) +
           "</div><form method=\"POST\" id=\"idUploadForm\" name=\"nameUploadForm\" action=\"/upload/firmware.act\" "
           "enctype=\"multipart/form-data\"><table border=\"0\" cellpadding=\"5\" cellspacing=\"0\">" +
           H::tr(H::td("<input type=\"file\" id=\"idFile_\" name=\"file\"/>")) +
           H::tr(H::td("<input id=\"idSubmit\" type=\"submit\" value=\"" + pk_lang::get(511) + "\"/>")) +
           "</table></form><br><div id=\"idProgress\"></div><script language=\"javascript\" "
           "type=\"text/javascript\">" +
           kUploadScript + "</script>";
}
