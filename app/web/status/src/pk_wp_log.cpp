/*
 * Serves "/log.html" to users with right 16. It lists the files of the work directory, of the
 * temporary directory (only while the save-all-images flag is set) and of the work directory's
 * "events/" folder. Files are gathered into a map keyed by the name used after "/log/", so the
 * table comes out in name order, and each full path is listed once. Unless the basic config
 * enables showing all files, only names that look like logs are kept; each row links to the name
 * escaped for a URL, with its change time and size.
 */
#include "pk_wp_log.h"

#include <map>
#include <set>

#include "core/pk_lang.h"
#include "core/tParam.h"
#include "file_texts.h"
#include "kt/tFile.h"
#include "webstatus/status_calls.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webcore/pk_web_pages.h"

using H = pk_web_htmlHelper;

namespace {

constexpr unsigned kRightLog = 16;

// Appends "/" when missing: "logs" becomes "logs/", while an empty string stays empty, so callers
// can still tell that no directory is set.
tString withSlash(tString dir) {
    if (!dir.empty() && dir.back() != '/') dir += "/";
    return dir;
}

// Besides the suffix checks, any name containing "events." counts, wherever that text appears.
bool isLogFile(const tString& name) {
    return name.endsWith(".log") || name.endsWith("log_collection.zip") || name.endsWith("cfg.xml") ||
           name.endsWith("device.history") || name.contains("events.");
}

// A name as one part of the download address: only unreserved characters
// and the "/" that separates the directory stay as they are.
tString addressOf(const tString& name) {
    tString out;
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~' || c == '/')
            out += static_cast<char>(c);
        else
            out += tString::sprintfmt("%%%02X", c);
    }
    return out;
}

} // namespace

// The temporary directory is stored with a trailing slash, so prefixes can be joined to file names
// directly.
pk_wp_log::pk_wp_log(pk_proxy* proxy, tstPkGeneralMethods* methods, const tString& tmpDir)
    : tWebPage("/log.html"), pk_generic(proxy), methods_(methods), tmpDir_(withSlash(tmpDir)) {}

bool pk_wp_log::isAllowed(mg_connection* conn) { return webstatus::userHasRight(methods_, conn, kRightLog); }

tString pk_wp_log::page(mg_connection* conn, const char*) {
    return pk_web_pages::responseHead_(conn, pk_web_pages::hlLog, {}, {}, true, true) + getPageContent(conn) +
           pk_web_pages::responseTail(methods_, false, conn);
}

tString pk_wp_log::getPageContent(const mg_connection* conn) const {
    tBasicConfig basic;
    // A failed read resets the struct, so a half-filled config does not decide the file filter; a
    // missing getter leaves it at its defaults.
    if (methods_ && methods_->getBasicConfig && !methods_->getBasicConfig(&basic)) basic = tBasicConfig();
    // Only users holding every right get the heading as a link.
    const bool everyRight = webstatus::userHasRight(methods_, conn, webstatus::kEveryRight);
    tString out = "<h1>";
    if (everyRight) out += "<a href=\"/web/log.htm\">";
    out += pk_lang::get(78);
    if (everyRight) out += "</a>";
    // Removing logs reloads the page once the call answers; collecting logs has no callback.
    out += "</h1>\r\n<button type=\"button\" onclick=\"comm_action('removeLogs',{logType:'all'},function(data){"
           "location.href='/log.html';});\">" +
           pk_lang::get(9) +
           "</button><br/><button type=\"button\" onclick=\"comm_action('collectLogs',{logType:'all'},null);\">" +
           pk_lang::get(449) + "</button>";

    // Each file by the name the web front's "/log/" address takes, mapped
    // to the file itself, in name order; a file met twice is listed once.
    std::map<tString, tString> files;
    // Holds full paths: a directory reached twice, for example a temporary directory equal to the
    // work directory, adds its files only once.
    std::set<tString> seen;
    const tString workDir = withSlash(methods_ && methods_->workDir ? methods_->workDir() : tString());
    const auto add = [&](const tString& dir, const tString& prefix) {
        // An empty directory, or one that is just "/" after withSlash, is skipped, so a missing
        // work directory never lists the file-system root.
        if (dir.empty() || dir == "/") return;
        for (const tString& name : tFileInfo::getFileList(dir.c_str(), false))
            if (!name.empty() && seen.insert(dir + name).second) files.emplace(prefix + name, dir + name);
    };
    add(workDir, "");
    if (methods_ && methods_->get_globalBool && methods_->get_globalBool(CFG_BOOL_SAVE_ALL_IMAGES))
        add(tmpDir_, "tmp/");
    // With no work directory the events folder is skipped too, since it would otherwise resolve to
    // "events/" relative to the process.
    add(workDir.empty() ? tString() : workDir + "events/", "events/");

    out += "<table border=\"1\" cellpadding=\"5\" cellspacing=\"3\">" + H::tr(H::th("name") + H::th("changed") +
                                                                                 H::th("size"));
    for (const auto& [name, path] : files) {
        // The filter runs on the prefixed name, so "tmp/x.log" passes by its suffix and
        // "events/..." passes by its "events." text only if the name holds it.
        if (!basic.showAllFilesEna && !isLogFile(name)) continue;
        out += H::tr(H::td("<a href=\"" + H::htmlAttr("/log/" + addressOf(name)) + "\">" + H::htmlText(name) +
                           "</a>") +
                     H::td(webstatus::timeText(tFileInfo::changeTime(path.c_str()))) +
                     H::td(webstatus::byteText(tFileInfo::size(path.c_str())))) +
               "\r\n";
    }
    return out + "</table>\r\n";
}
