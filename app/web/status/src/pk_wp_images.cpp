/*
 * Builds the images page for users holding rightImages. It shows an upload form that the script
 * turns into a drop zone when the browser supports it, then the image chains, the remote image
 * list and the work images, plus the system images for users holding rightSysImages. It first
 * reads the basic config, the frame list, the sorted image names and the vhcm from the controller
 * table, calling each entry only if it is set, and passes them to the list builders. The upload
 * script is joined from two halves with the svg support flag placed between them.
 */
#include "webstatus/pk_wp_images.h"

#include <algorithm>

#include "core/pk_lang.h"
#include "core/pk_user.h"
#include "core/tFrameList.h"
#include "core/tParam.h"
#include "tImage.h"
#include "webcore/pk_web.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webcore/pk_web_pages.h"

using H = pk_web_htmlHelper;

namespace {

tString imagesText(unsigned phrase) { return pk_lang::get(phrase); }

// The upload by file dialog or drag and drop.  The limit and the types are
// a courtesy to the user; the server takes what its upload filter allows.
// A failed upload gets the class the style sheet draws: "failed".
const char* const kUploadHead = R"JS(
var g_Remaining_Files = 0;
(function() {
  function $id(id) { return document.getElementById(id); }
  function fileTypeSupported(fileType) {
    if (fileType == "image/jpeg" || fileType == "image/png" || fileType == "application/pdf") return true;
    if (fileType == "image/svg+xml") return )JS";

// Starts with the semicolon that ends the svg return statement after the inserted "true" or
// "false". Files of unsupported type or above MAX_FILE_SIZE are skipped without notice. Each
// accepted file is posted alone as "upload". The page reloads only when a success brings the
// pending count to zero, so after a failure the page stays as it is.
const char* const kUploadTail = R"JS(;
    return false;
  }
  function FileDragHover(e) {
    e.stopPropagation();
    e.preventDefault();
    e.target.className = (e.type == "dragover" ? "hover" : "");
  }
  function FileSelectHandler(e) {
    FileDragHover(e);
    var files = e.target.files || e.dataTransfer.files;
    for (var i = 0; i < files.length; i++) UploadFile(files[i]);
  }
  function UploadFile(file) {
    var xhr = new XMLHttpRequest();
    if (!xhr.upload || !fileTypeSupported(file.type) || file.size > Number($id("MAX_FILE_SIZE").value)) return;
    g_Remaining_Files++;
    var progress = $id("progress").appendChild(document.createElement("p"));
    progress.appendChild(document.createTextNode("upload " + file.name));
    xhr.upload.addEventListener("progress", function(e) {
      progress.style.backgroundPosition = parseInt(100 - (e.loaded / e.total * 100)) + "% 0";
    }, false);
    xhr.onreadystatechange = function() {
      if (xhr.readyState != 4) return;
      if (xhr.status == 200) {
        progress.className = "success";
        g_Remaining_Files--;
        if (g_Remaining_Files == 0) location.reload(true);
      } else {
        progress.className = "failed";
      }
    };
    var data = new FormData();
    data.append("upload", file);
    xhr.open("POST", $id("upload").action, true);
    xhr.send(data);
  }
  function Init() {
    var filedrag = $id("filedrag");
    $id("fileselect").addEventListener("change", FileSelectHandler, false);
    if (new XMLHttpRequest().upload) {
      filedrag.addEventListener("dragover", FileDragHover, false);
      filedrag.addEventListener("dragleave", FileDragHover, false);
      filedrag.addEventListener("drop", FileSelectHandler, false);
      filedrag.style.display = "block";
      $id("submitbutton").style.display = "none";
    }
  }
  if (window.File && window.FileList && window.FileReader) Init();
})();
function ttsPlay( sTtsText, sFile ) {
  comm_action( 'submitAndPlayTts', { img : sFile, tts : sTtsText }, null );
}
function comitImgConfig( sTtsText, sFile, boSlideshow, boRemoveOnPcdiFallback, boRemoveTtsOnPcdiFallback ) {
  comm_action( 'imgConfig', { img : sFile, tts : sTtsText, slideshow : boSlideshow ? true : false,
    removeOnPcdiFallback : boRemoveOnPcdiFallback ? true : false,
    removeTtsOnPcdiFallback : boRemoveTtsOnPcdiFallback ? true : false }, null );
}
)JS";

} // namespace

pk_wp_images::pk_wp_images(pk_proxy* owner, tstPkGeneralMethods* methods)
    : tWebPage("/images.html"), pk_generic(owner), methods_(methods) {}

// Only users holding rightImages may open the page; the system section needs rightSysImages as
// well.
bool pk_wp_images::isAllowed(mg_connection* conn) { return pk_web::userHasRight(conn, rightImages); }

tString pk_wp_images::page(mg_connection* conn, const char*) {
    return pk_web_pages::responseHead_(conn, pk_web_pages::hlImages, {}, {}, true, false) + getPageContent(conn) +
           pk_web_pages::responseTail(methods_, false, conn);
}

tString pk_wp_images::getPageContent(mg_connection* conn) {
    // Each controller entry is checked before it is called; a missing entry leaves the
    // default-built value or an empty list.
    tstPkGeneralMethods* m = methods_;
    tBasicConfig basic;
    tFrameList frames;
    tVhcm vhcm;
    if (m->getBasicConfig) m->getBasicConfig(&basic);
    if (m->getFrameList) m->getFrameList(&frames, true);
    tStringList files = m->listAvailableImages ? m->listAvailableImages(false) : tStringList();
    // Sorted with tString's ordering, so the work list has the same order on every load.
    std::sort(files.begin(), files.end());
    if (m->getVhcm) m->getVhcm(&vhcm);

    tString out = H::h(imagesText(63), 1) + "<div>" + imagesText(65) + ".</div>";
    // The upload script looks up the ids upload, MAX_FILE_SIZE, fileselect, filedrag, submitbutton
    // and progress, and posts each file to this form's action. The value 25000000 is the script's
    // per-file byte limit.
    out += "<div><form id=\"upload\" action=\"/upload/image.act\" method=\"POST\" enctype=\"multipart/form-data\">"
           "<fieldset><legend>" + imagesText(197) + "</legend>"
           "<input type=\"hidden\" id=\"MAX_FILE_SIZE\" name=\"MAX_FILE_SIZE\" value=\"25000000\"/>"
           "<div><label for=\"fileselect\">" + imagesText(153) + ":</label>"
           "<input type=\"file\" id=\"fileselect\" name=\"fileselect[]\" multiple=\"multiple\"/>"
           "<div id=\"filedrag\">" + imagesText(120) + "</div></div>"
           "<div id=\"submitbutton\"><button type=\"submit\">" + imagesText(197) + "</button></div>"
           "</fieldset></form></div><div id=\"progress\"></div>";
    out += imageChains();
    // The browser accepts svg only when tImage can load it. The helper functions post actions;
    // remove, rotate and toSysImage reload the page when they finish.
    out += "<script>" + tString(kUploadHead) + (tImage::imageTypeLoadSupported("svg") ? "true" : "false") +
           kUploadTail +
           H::jsFunction("showImage", "sFile, sFrame", "comm_action( 'showFile', { img : sFile, frame : sFrame }, null );") +
           H::jsFunction("removeImage", "sFile, boSysImg",
                         "comm_action('removeFile',{img:sFile,sysImg:boSysImg},function(data){location.href='/images.html';});") +
           H::jsFunction("rotateImage", "sFile",
                         "comm_action('rotateFile',{img:sFile},function(data){location.href='/images.html';});") +
           H::jsFunction("toSysImage", "sFile",
                         "comm_action('toSysImage',{img:sFile},function(data){location.href='/images.html';});") +
           "</script>";
    out += remoteImageList(frames);
    // The same builder serves both lists; its final argument is false here and true for the system
    // list.
    out += H::h(imagesText(76), 2) + getWorkFiles(conn, frames, basic, vhcm, files, false);
    if (pk_web::userHasRight(conn, rightSysImages)) {
        // The system list is not sorted, unlike the work list.
        const tStringList system = m->listSystemImages ? m->listSystemImages() : tStringList();
        out += H::h(imagesText(595), 2) + getWorkFiles(conn, frames, basic, vhcm, system, true);
    }
    return out + "<div id=\"idCntxt\"></div>\r\n";
}
