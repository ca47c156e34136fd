/*
 * Runs the sign's web front: the constructor removes leftover upload files, starts the server with
 * the static handlers below, registers the AJAX channels and pages, and only then publishes the
 * instance in pThis. Each static callback reads pThis and does nothing while it is null, so
 * requests that arrive before the constructor ends, or after the destructor begins, are refused or
 * left unanswered. pre_event_handler sees every request first. It answers static files, log-in,
 * SVG charts, the commissioning commit, framebuffer pictures, uploads, file and log downloads
 * itself, and returns 0 for everything else.
 */
#include "webcore/pk_web.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "core/device_events.h"
#include "core/dfi_ovra_log.h"
#include "core/tParam.h"
#include "file_types.h"
#include "kt/tFile.h"
#include "kt/tTime.h"
#include "tImage.h"
#include "web/answer_headers.h"
#include "web/mg_session.h"
#include "web/web_names.h"
#include "web_paths.h"
#include "web_transport.h"
#include "webcore/pk_ajax.h"
#include "webcore/pk_web_files.h"
#include "webcore/pk_web_pages.h"
#include "webcore/pk_web_svg.h"
#include "webcore/pk_wp_startupInfo.h"
#include "webcore/pk_wjx_stayOnline.h"
#include "webcore/pk_wjx_test.h"
#include "webcore/pk_wp_test.h"

#ifdef OVRA_TEST_HOOKS
#include "frame_test_page.h"
#endif

// The single live instance, read by the static server callbacks; null before construction ends and
// once destruction starts.
pk_web* pk_web::pThis = nullptr;

namespace {

// Requests that pass without a session.
const char* const kExempt[] = {"/login.html", "/sessionauthorize"};

// The credentials of the log-in form, also long or percent-encoded ones.
constexpr size_t kLoginBodyLimit = 1024;

// Guards the journal file's read-append-write, so two log-ins at the same moment cannot drop each
// other's line.
std::mutex journalLock;

tString dotted(unsigned ip) {
    return tString::sprintfmt("%u.%u.%u.%u", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255);
}

// A user name as typed goes into a log line: no line breaks or control
// characters, so nobody writes a line of their own.
tString escaped(const tString& text) {
    // Keeps at most 64 bytes. Each control byte, DEL, backslash or quote becomes a \xNN escape;
    // for example a newline reads "\x0a". Escaping the backslash too means an escape always stands
    // for a real byte.
    tString out;
    for (unsigned char c : text.substr(0, 64)) {
        if (c < 0x20 || c == 0x7f || c == '\\' || c == '\'') out += tString::sprintfmt("\\x%02x", c);
        else out += static_cast<char>(c);
    }
    // Marks a cut name: a 70-character name is logged as its first 64 characters followed by
    // "...".
    if (text.size() > 64) out += "...";
    return out;
}

tString uriOf(const mg_connection* conn) {
    const mg_request_info* ri = mg_get_request_info(conn);
    // A request without a local URI reads as empty, so callers can compare and search it without a
    // null check.
    return ri->local_uri ? ri->local_uri : "";
}

void sendHtml(mg_connection* conn, const tString& html) {
    mg_printf(conn, "HTTP/1.1 200 OK\r\n" OVRA_WEB_ANSWER_HEADERS
                    "Content-Type: text/html\r\nContent-Length: %d\r\n\r\n",
              static_cast<int>(html.size()));
    // The body goes out as raw bytes of the stated length, so zero bytes in the page do not end it
    // early.
    mg_printBinary(conn, html.data(), html.size());
}

// header is a format holding exactly one %d, which receives the PNG size.
void sendPng(mg_connection* conn, const char* header, const tBlob& png) {
    mg_printf(conn, header, static_cast<int>(png.size()));
    mg_printBinary(conn, png.getBuf(), png.size());
}

// The images page shows its thumbnails 200 pixels wide.
constexpr uint32_t kThumbWidth = 200;

// A file the browser cannot draw itself (a PDF, a departure board, an SVG
// the pages show as the sign renders it) is sent as the picture the
// framebuffer cache rendered for the default display; a thumbnail is that
// picture scaled down to the width the images page shows.  A file the
// cache cannot render (not a document it reads, or no display to render
// for) is refused with the reason.
void sendRendered(mg_connection* conn, tstPkGeneralMethods& m, const tString& file, bool thumb) {
    tImage image;
    tImage small;
    tBlob png;
    // Renders for the default logical display; a false result means the cache could not draw the
    // file.
    bool drawn = m.getBufferedImage(file.fileName(), &image, static_cast<uint8_t>(m.getDefaultLogicalDisplay()));
    if (drawn && thumb && image.width() > kThumbWidth) {
        // Keeps the aspect ratio with integer arithmetic: 800x600 becomes 200x150. A very flat
        // picture such as 1000x3 would give 0 rows, so the height is at least 1. Pictures already
        // 200 wide or narrower are sent at their full size.
        const uint32_t height = std::max<uint32_t>(1, image.height() * kThumbWidth / image.width());
        drawn = small.init(kThumbWidth, height, 3);
        if (drawn) image.resize(&small, true);
    }
    // Encodes the thumbnail when one was made, otherwise the full picture; an encoding failure
    // also counts as not drawn.
    if (drawn) drawn = (small.width() ? small : image).savePngToBlob(&png);
    if (!drawn) {
        const tString text = "no picture of " + file.fileName() + ": the sign cannot render it";
        dfi_ovra_log("web : %s", text.c_str());
        // 422 tells the page that the file exists but has no picture; the reason is logged and
        // also sent as plain text.
        mg_printf(conn,
                  "HTTP/1.1 422 Unprocessable Content\r\n" OVRA_WEB_ANSWER_HEADERS
                  "Content-Type: text/plain\r\nContent-Length: %u\r\n\r\n%s",
                  static_cast<unsigned>(text.size()), text.c_str());
        return;
    }
    sendPng(conn,
            "HTTP/1.1 200 OK\r\n" OVRA_WEB_ANSWER_HEADERS
            "Cache: no-cache, no-store, must-revalidate\r\nPragma: no-cache\r\n"
            "Expires: 0\r\nContent-Type: image/png\r\nContent-Length: %d\r\n\r\n",
            png);
}

} // namespace

pk_web::pk_web(pk_proxy* owner, const tString& workDir, tstPkGeneralMethods* methods,
               const tWebFrontCalls& calls)
    : pk_generic(owner),
      workDir_(workDir.completePath()),
      methods_(methods),
      calls_(calls),
      files_(std::make_unique<pk_web_files>(workDir_)),
      startup_(std::make_unique<pk_web_startup>(owner, methods, calls.startup)),
      pages_(std::make_unique<pk_web_pages>(methods, calls.userName)) {
    // The pages object builds the startup form through this object's startup_, so the lambda keeps
    // this instance and must not outlive it.
    pages_->setStartupForm([this](const mg_connection* conn) { return startup_->page(conn); });
    // Uploads a crash cut short left their temporary files.
    for (const tString& path : tFile::removeLeftovers(workDir_.c_str(), &web::isUploadTemporary))
        dfi_ovra_log("web : removed %s, left by an upload cut short", path.c_str());
    // Leftovers are removed before the server starts, so no upload that is in progress can be
    // mistaken for one.
    server_ = webtransport::startServer(workDir_, calls_.ports, calls_.address, &pre_event_handler,
                                        &post_event_handler, &handleUploadCallback);
    server_->setUploadFilter(&uploadAllowed);

    mg_session_registerAuthCallback(&onAuthorize);
    mg_session_registerGetTimeFunction(&getTime);
    mg_session_registerStampFunction(calls_.sessionStamp);

    // The AJAX channels and the test page, in their order.
    server_->addAjax(new pk_wjx_stayOnline(methods_));
    server_->addAjax(new pk_ajax(calls_.handleAjax));
    // The test page and its channel.
    server_->addPage(new pk_wp_test(owner, methods_, calls_.test));
    server_->addAjax(new pk_wjx_test(owner, methods_, calls_.test));
    // Commissioning: the wait page after the commit and its state.
    server_->addAjax(new pk_wjx_startUp(calls_.startup.savingBid, [this] { return startup_->commitFailure(); }));
    server_->addPage(new pk_wp_startupInfo());
    if (calls_.registerPages) calls_.registerPages(*server_);
#ifdef OVRA_TEST_HOOKS
    // Test builds only: the browser tests' page of the bare frame.
    if (getenv("OVRA_WEB_FRAME_TEST")) {
        dfi_ovra_log("web : frame test page /frametest.html served");
        server_->addPage(new pk_wp_frameTest(methods_));
    }
#endif

    // Published last: until here, every static handler finds pThis null and refuses the request,
    // so none of them sees a half-built front.
    pThis = this;
    server_->setReady();
    if (server_->serverRunning())
        dfi_ovra_log("web : start web server ... o.k.");
    else
        dfi_ovra_log("web : start web server ... failed (server not running)");
}

pk_web::~pk_web() {
    // No request runs once the server is gone.
    server_.reset();
    // The server is reset first, so no handler can still be reading pThis or the members when they
    // go. The sessions are dropped before the pages and the startup form.
    pThis = nullptr;
    mg_session_reset();
    pages_.reset();
    startup_.reset();
    files_.reset();
}

// Session times count the uptime in seconds, so setting the wall clock does not expire or extend a
// log-in.
uint32_t pk_web::getTime() { return static_cast<uint32_t>(tim_upTime_sec()); }

int pk_web::userId(const mg_connection* conn) { return mg_session_getUserId(conn); }

bool pk_web::userHasRight(const mg_connection* conn, teUserRight mask) {
    pk_web* web = pThis;
    // False without a live instance or without a rights function, so a missing controller hook
    // denies every right.
    return web && web->methods_->user_hasRight && web->methods_->user_hasRight(userId(conn), mask);
}

int pk_web::redirect(mg_connection* conn, const char* location) {
    // The requested URI is stored in the original_url cookie, encoded for a header value, so a
    // later page can return to it; the 1 marks the request as answered.
    const tString original = web::headerValueEncode(uriOf(conn));
    mg_printf(conn, "HTTP/1.1 302 Found\r\n" OVRA_WEB_ANSWER_HEADERS
                    "Set-Cookie: original_url=%s\r\nLocation: %s\r\nContent-Length: 0\r\n\r\n",
              original.c_str(), location);
    return 1;
}

int pk_web::post_event_handler(mg_connection* conn) {
    redirect(conn, "/index.html");
    return 1;
}

int pk_web::onAuthorize(const char* user, const char* password, unsigned peerIPv4,
                        unsigned char* mustChangePassword) {
    pk_web* web = pThis;
    // 0 is the refusal value: the caller receives no user handle.
    if (!web || !user || !password) return 0;
    const tString name = user;
    const int handle = web->methods_->cfg_authorizeUser(name, password);
    const tString peer = dotted(peerIPv4);
    if (handle) {
        const bool safe = web->methods_->userPwIsSafe(handle);
        dfi_ovra_log("web : sess.access.granted(user:'%s'[%u],peer:%s)", escaped(name).c_str(), safe ? 1u : 0u,
                     peer.c_str());
        // A password that is not safe is accepted but flagged, and the session code then sends the
        // user to change it; the access log records the same flag as [1] or [0].
        if (mustChangePassword) *mustChangePassword = safe ? 0 : 1;
    } else {
        dfi_ovra_log("web : sess.access.denied(user:'%s',peer:%s)", escaped(name).c_str(), peer.c_str());
    }
    // Both granted and denied attempts go into the journal.
    web->writeJournal(peerIPv4, handle != 0, name);
    return handle;
}

void pk_web::writeJournal(unsigned peerIPv4, bool granted, const tString& user) {
    // With no journal path configured, log-ins are not recorded there.
    if (calls_.denialJournal.empty()) return;
    std::lock_guard<std::mutex> guard(journalLock);
    tString journal;
    // Only the latest lines: a journal over 1000 bytes starts afresh.
    if (!journal.loadFromFile(calls_.denialJournal.c_str(), 4096) || journal.size() > 1000) journal.clear();
    journal += dotted(peerIPv4) + "-" + (granted ? "granted" : "denied") + " (" + escaped(user) + ")\r\n";
    // Written with mode 0600, so only the file's owner can read the peers and user names.
    tFile::writeFileAtomic(calls_.denialJournal.c_str(), journal.data(), journal.size(), 0600);
}

bool pk_web::uploadAllowed(mg_connection* conn, const char* clientName, const char* storedName) {
    pk_web* web = pThis;
    if (!web) return false;
    const tString name = storedName;
    const tString client = clientName;
    const size_t cut = client.find_last_of("/\\");
    // Compares the stored name with the client's name after its last slash or backslash:
    // "C:\tmp\a.png" compares as "a.png". A difference is only logged.
    if (name != (cut == tString::npos ? client : tString(client.substr(cut + 1))))
        dfi_ovra_log("web : correct filename from %s to %s", escaped(clientName).c_str(), name.c_str());
    const uint32_t right = webpaths::uploadRight(name);
    // A right of 0 means no upload is accepted under that name; any other value must be held by
    // the session's user.
    if (!right || !userHasRight(conn, static_cast<teUserRight>(right))) {
        dfi_ovra_log("web : upload of %s refused", name.c_str());
        return false;
    }
    return true;
}

void pk_web::handleUploadCallback(mg_connection*, const char* path) {
    pk_web* web = pThis;
    if (!web || !path) return;
    // The upload synced the file, its rename and the directory.
    dfi_ovra_log("web : file upload o.k. (%s)", path);
    // The controller learns of each completed file through a file-received event carrying the
    // stored path.
    web->methods_->addDeviceEvent(PK_EVENT_FILE_RECEIVED, tStringList{path});
}

int pk_web::handleUpload(mg_connection* conn, tStringList* refused) {
    // Every upload changes the sign.
    if (!tWebServer::sameOrigin(conn)) {
        *refused = {"(sent from a foreign page)"};
        // Nothing is stored; the reason goes into refused, so answerUpload reports it.
        return 0;
    }
    return mg_upload(conn, workDir_.c_str(), refused);
}

int pk_web::answerUpload(mg_connection* conn, int stored, const tStringList& refused, const char* page) {
    // Success needs at least one stored file and no refused ones. For example, 2 stored files and
    // one refused "x.bin" still answer 403 with "upload refused: x.bin".
    if (stored > 0 && refused.empty()) return redirect(conn, page);
    const tString text = "upload refused: " + (refused.empty() ? tString("no file") : refused.join(", "));
    dfi_ovra_log("web : %s", text.c_str());
    // The refusal also reaches the footer as a message event when that hook exists.
    if (methods_->addDeviceEvent) methods_->addDeviceEvent(PK_EVENT_WEB_FOOTER_MESSAGE, tStringList{text});
    mg_printf(conn, "HTTP/1.1 403 Forbidden\r\n" OVRA_WEB_ANSWER_HEADERS
                    "Content-Type: text/plain\r\nContent-Length: %u\r\n\r\n%s",
              static_cast<unsigned>(text.size()), text.c_str());
    return 1;
}

bool pk_web::answerDownload(mg_connection* conn, const tString& path) {
    // An empty path means not found or not allowed; the caller then leaves the request unanswered.
    if (path.empty()) return false;
    tWebServer::sendFile(conn, path.c_str());
    return true;
}

int pk_web::pre_event_handler(mg_connection* conn) {
    pk_web* web = pThis;
    if (!conn || !web || !web->owner) return 0;
    tstPkGeneralMethods& m = *web->methods_;
    // Every request that reaches this point, even before the log-in, asks the sign to stay online.
    m.addDeviceEvent(PK_EVENT_STAY_ONLINE, tStringList{"1"});
    const tString uri = uriOf(conn);

    // Static files under "/web/" and the favicon are served before the session check, so the
    // log-in page can load its assets. A path that is not found falls through to the checks below.
    if (uri.startsWith("/web/") && web->answerDownload(conn, web->files_->getFile(uri))) return 1;
    // The icon a browser asks every site for, also before the log-in.
    if (uri == "/favicon.ico" && web->answerDownload(conn, web->files_->getFile("/web/img/favicon.ico"))) return 1;
    // Only the two exempt URIs pass without a session; every other request goes to the log-in
    // page.
    if (!mg_session_is_authorized(conn, kExempt, 2)) return mg_session_redirect(conn, "/login.html");
    if (uri.endsWith("/sessionauthorize")) {
        // The credentials body is capped at kLoginBodyLimit; the session code then redirects to
        // the log-in, password-change or index page.
        const tString body = tWebServer::getPostContent(conn, kLoginBodyLimit);
        const int result = mg_session_authorize(conn, body, "/login.html", "/chpw.html", "/index.html");
        dfi_ovra_log("web : sess.auth(%d)", result);
        return 1;
    }
    const int user = userId(conn);
    // A user with an unsafe password is sent to the password change page. The log-in page, the
    // change page and its action stay reachable, so the change can still be made.
    if (user && !m.userPwIsSafe(user) && uri != "/login.html" && !uri.endsWith("chpw.html") &&
        uri != "/config/userChangePassword.act")
        return mg_session_redirect(conn, "/chpw.html");

    // Any URI containing "svg_" is answered here; getSvg returns an empty chart for names it does
    // not serve, which still goes out as a 200.
    if (uri.find("svg_") != tString::npos) {
        const tString svg = pk_web_svg::getSvg(web->methods_, uri);
        mg_printf(conn, "HTTP/1.1 200 OK\r\n" OVRA_WEB_ANSWER_HEADERS
                        "Cache: no-cache\r\nContent-Type: image/svg+xml\r\nContent-Length: %d\r\n\r\n",
                  static_cast<int>(svg.size()));
        mg_printBinary(conn, svg.data(), svg.size());
        return 1;
    }
    if (uri == "/commit/startup") {
        // The commit changes the sign: only from the server's own pages.
        if (userHasRight(conn, rightStartup) && tWebServer::sameOrigin(conn)) {
            const mg_request_info* ri = mg_get_request_info(conn);
            web->startup_->handleAction(ri->query_string ? ri->query_string : "");
        }
        // Always redirects to the wait page, whether or not the commit ran; a commit runs only for
        // a user with the startup right and a request from the server's own origin.
        return redirect(conn, "/wait.html");
    }
    // Without the startup right, the request falls through to the later checks.
    if (uri == "/startup.html" && userHasRight(conn, rightStartup)) {
        sendHtml(conn, web->pages_->startupPage(conn));
        return 1;
    }
    if (uri.startsWith("/fbc_")) {
        tBlob png;
        // A framebuffer that cannot be read goes out as an empty PNG of length 0 rather than as an
        // error.
        if (!m.retrieveFbContent(&png, webpaths::framebufferDisplay(uri))) png.clear();
        sendPng(conn, "HTTP/1.1 200 OK\r\n" OVRA_WEB_ANSWER_HEADERS
                      "Cache: no-cache\r\nContent-Type: image/png\r\nContent-Length: %d\r\n\r\n",
                png);
        return 1;
    }
    tStringList refused;
    // Each upload stores into the work directory and then redirects to its own page, or answers
    // the refusal.
    if (uri == "/upload/sched.act") {
        dfi_ovra_log("web : upload schedule requested (uri: %s)", uri.c_str());
        const int count = web->handleUpload(conn, &refused);
        return web->answerUpload(conn, count, refused, "/schedule.html");
    }
    if (uri == "/upload/firmware.act") {
        dfi_ovra_log("web : upload firmware requested (uri: %s)", uri.c_str());
        const int count = web->handleUpload(conn, &refused);
        if (count)
            dfi_ovra_log("web : %d files uploaded", count);
        else
            dfi_ovra_log("web : NO files uploaded");
        return web->answerUpload(conn, count, refused, "/index.html");
    }
    if (uri == "/upload/image.act") {
        dfi_ovra_log("upload image requested (uri: %s)", uri.c_str());
        const int count = web->handleUpload(conn, &refused);
        if (!count) dfi_ovra_log("web : mg_upload failed");
        return web->answerUpload(conn, count, refused, "/images.html");
    }
    if (uri.startsWith("/file/") || uri.startsWith("/fileThumb/")) {
        const bool thumb = uri.startsWith("/fileThumb/");
        // The name after the prefix is resolved inside the work directory; an empty result, like
        // an unsupported type, leaves the request unanswered.
        const tString file = webpaths::resolveInside(web->workDir_, uri.strAfter(thumb ? "/fileThumb/" : "/file/"));
        if (file.empty() || !ovra::img_isSupported(file)) return 0;
        // SVGs are always rendered, and so are thumbnails of non-image files such as PDFs; other
        // files are sent as stored.
        const bool rendered = ovra::file_isSvg(file) || (thumb && !ovra::file_isImage(file));
        if (rendered) {
            sendRendered(conn, m, file, thumb);
            return 1;
        }
        return web->answerDownload(conn, file) ? 1 : 0;
    }
    if (uri.startsWith("/log/")) {
        if (!userHasRight(conn, rightLog)) return 0;
        tBasicConfig basic;
        // If the basic configuration cannot be read, its defaults decide whether all files may be
        // shown.
        if (!m.getBasicConfig(&basic)) basic = tBasicConfig();
        // substr(5) skips "/log/"; logSource chooses which directory, or the configuration, the
        // rest names.
        const webpaths::tLogSource source =
            webpaths::logSource(uri.substr(5), basic.showAllFilesEna, m.get_globalBool(CFG_BOOL_SAVE_ALL_IMAGES));
        tString file;
        switch (source.kind) {
        case webpaths::tLogSource::WORK: file = webpaths::resolveInside(web->workDir_, source.name); break;
        case webpaths::tLogSource::EVENTS: file = webpaths::resolveInside(web->workDir_ + "events", source.name); break;
        case webpaths::tLogSource::TMP: file = webpaths::resolveInside(web->calls_.tmpDir, source.name); break;
        case webpaths::tLogSource::CONFIG: {
            tString cfg;
            // The configuration is only sent after passing through redactedConfig; with no
            // redactor, or if cfg.xml cannot be read, it is answered as not found.
            if (!web->calls_.redactedConfig || !cfg.loadFromFile((web->workDir_ + "cfg.xml").c_str())) break;
            dfi_ovra_log("web : log file download requested: %s", uri.c_str());
            const tString redacted = web->calls_.redactedConfig(cfg);
            mg_printf(conn,
                      "HTTP/1.1 200 OK\r\n" OVRA_WEB_ANSWER_HEADERS
                      "Content-Type: application/xml\r\nContent-Disposition: attachment; "
                      "filename=\"cfg.xml\"\r\nContent-Length: %d\r\n\r\n",
                      static_cast<int>(redacted.size()));
            mg_printBinary(conn, redacted.data(), redacted.size());
            return 1;
        }
        case webpaths::tLogSource::NONE: break;
        }
        if (file.empty()) {
            dfi_ovra_log("web : requested file does not exist: %s", uri.c_str());
            return 0;
        }
        dfi_ovra_log(source.kind == webpaths::tLogSource::TMP ? "web : temp file download requested: %s"
                                                              : "web : log file download requested: %s",
                     uri.c_str());
        return web->answerDownload(conn, file) ? 1 : 0;
    }
    // Opening the log-in page ends the current session first.
    if (uri == "/login.html") {
        mg_session_logout(conn);
        sendHtml(conn, web->pages_->loginPage(conn));
        return 1;
    }
    return 0;
}
