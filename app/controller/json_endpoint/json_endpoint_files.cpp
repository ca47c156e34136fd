// The endpoint's actions on files, the journal, statistics and the lists of
// remote images and image chains.
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "core/tImageChainList.h"
#include "core/tRemoteFileList.h"
#include "facade.h"
#include "file_types.h"
#include "json_checks.h"
#include "kt/html_escape.h"
#include "json_endpoint.h"
#include "kt/safe_name.h"
#include "kt/tBlob.h"
#include "kt/tFile.h"
#include "tImage.h"

namespace {

// Indices into the phrase table, which footerPhrase passes to pk_lang::get.
enum : unsigned {
    PHRASE_SHOWING_IMAGE = 134,
    PHRASE_EVENTS_CLEARED = 554,
    PHRASE_LOGS_REMOVED = 555,
    PHRASE_STATISTICS_RESET = 556,
};

// The names log removal may delete: the collected archive and "log_*.log" or "app_log_*.log";
// "log_1.log" matches, "log_1.txt" does not.
bool isLogFile(const tString& name) {
    return name.endsWith("log_collection.zip") ||
           ((name.startsWith("log_") || name.startsWith("app_log_")) && name.endsWith(".log"));
}

} // namespace

// The frame arrives as text; a missing or non-numeric one becomes frame 0 through toIntDef's
// default.
void tJsonEndpoint::showFile(const tAjaxRequest& r, tJson&) {
    const tString frame = r.text("frame");
    const uint16_t display = static_cast<uint16_t>(frame.toIntDef(0));
    pk_proxy::showImageToDisplay(r.img, display, false, false, false, false, UPD_SRC_WEB_SHOW_FILE, tString());
    dfi_ovra_log("ajax: show file %s on frame %s", r.img.c_str(), frame.c_str());
    footerPhrase(PHRASE_SHOWING_IMAGE);
}

void tJsonEndpoint::clearEvents(const tAjaxRequest&, tJson&) {
    pk_proxy::events_clearEvents();
    footerPhrase(PHRASE_EVENTS_CLEARED);
}

void tJsonEndpoint::removeLogs(const tAjaxRequest&, tJson&) {
    const tString& work = pk_proxy::workDir();
    dfi_ovra_log("wAct: remove all log files");
    // Each listed name must both look like a log and pass isSafeBaseName before it is joined to
    // the work directory and removed.
    for (const tString& name : tFileInfo::getFileList(work.c_str(), false))
        if (isLogFile(name) && kt::isSafeBaseName(name)) tFile::removeFile((work + name).c_str());
    footerPhrase(PHRASE_LOGS_REMOVED);
}

void tJsonEndpoint::resetStatistics(const tAjaxRequest&, tJson&) {
    // The reset is only queued as a device event with no arguments.
    pk_proxy::addDeviceEvent(PK_EVENT_RESET_STATISTICS, tStringList());
    footerPhrase(PHRASE_STATISTICS_RESET);
}

void tJsonEndpoint::removeFile(const tAjaxRequest& r, tJson&) {
    // fileName() keeps only the last path part the request sent, so a name with directories cannot
    // reach another directory.
    const tString name = r.img.fileName();
    pk_proxy::fileRemove(name, r.flag("sysImg"), "webAjax");
    // HTML-escaped because the footer text is shown in the page.
    footerText("file " + kt::htmlEscape(name) + " removed");
    pk_proxy::refreshImgInfoList(false);
}

void tJsonEndpoint::rotateFile(const tAjaxRequest& r, tJson&) {
    const tString name = r.img.fileName();
    // Only PNG files with a safe base name are rotated; anything else still refreshes the image
    // list, but changes no file and sends no footer.
    if (ovra::file_isPng(name) && kt::isSafeBaseName(name)) {
        // Written beside and moved into place: a failed write leaves the
        // picture as it was.
        const tString path = pk_proxy::workDir() + name;
        tImage image;
        tBlob png;
        if (image.loadPng(path, true)) {
            image.rotate(1);
            if (image.savePngToBlob(&png)) tFile::writeFileAtomic(path.c_str(), png.getBuf(), png.size());
        }
        footerText("file " + kt::htmlEscape(name) + " rotated");
    }
    pk_proxy::refreshImgInfoList(false);
}

void tJsonEndpoint::toSystemImage(const tAjaxRequest& r, tJson&) {
    const tString name = r.img.fileName();
    // The file moves from the work directory into the system image directory under the same name;
    // an unsafe name skips the move, yet the list is refreshed and the framebuffer SVG cleared
    // either way.
    if (kt::isSafeBaseName(name))
        tFile::renameFile((pk_proxy::workDir() + name).c_str(), (pk_proxy::sysImgDir() + name).c_str());
    pk_proxy::refreshImgInfoList(false);
    pk_proxy::clearFramebufferSvg();
}

void tJsonEndpoint::collectLogs(const tAjaxRequest&, tJson&) {
    pk_proxy::addDeviceEvent(PK_EVENT_COLLECT_LOG_FILES, tStringList());
}

void tJsonEndpoint::remoteImage(const tAjaxRequest& r, tJson&) {
    tRemoteFileList list;
    // Works on a copy of the stored remote image list and writes it back only at the end; a failed
    // read leaves the configuration untouched.
    if (!pk_proxy::getRemoteImageList(&list)) {
        dfi_ovra_log("prxy: error occured while getting remote image list");
        return;
    }
    const tString link = r.text("link");
    const uint8_t frame = static_cast<uint8_t>(r.integer("frame", 0));
    const bool update = r.flag("update");
    const tString task = r.text("task");
    // idx defaults to -1, which the change and remove tasks refuse.
    const int64_t index = r.integer("idx", -1);
    const int64_t count = list.count();
    const char* reason = nullptr;
    if (task == "add") {
        for (unsigned i = 0; i < list.count(); ++i) {
            // Links are compared exactly; a duplicate ends the action without saving.
            if (list.get(i)->link == link) {
                dfi_ovra_log("prxy: add remote link: link allready present");
                return;
            }
        }
        list.add(link, frame, update);
        reason = "ajx.ctx: remote image: add";
    } else if (task == "change") {
        // The bounds admit the count itself: for a list of 3, idx 3 passes while 4 and -1 end the
        // action unsaved.
        if (index < 0 || index > count) {
            dfi_ovra_log("prxy: add remote link: link to change not present");
            return;
        }
        // An index equal to the count names no entry: the list is stored unchanged.
        if (index < count) {
            // Rebuilt entry by entry so the changed link keeps its position: idx 1 of [a, b, c]
            // gives [a, new, c].
            tRemoteFileList changed;
            for (unsigned i = 0; i < list.count(); ++i) {
                const tRemoteFile& e = *list.get(i);
                if (static_cast<int64_t>(i) == index)
                    changed.add(link, frame, update);
                else
                    changed.add(e.link, e.frame, e.update);
            }
            list = changed;
        }
        reason = "ajx.ctx: remote image: change";
    } else if (task == "remove") {
        if (index < 0 || index > count) {
            dfi_ovra_log("prxy: remove remote link: link to remove not present");
            return;
        }
        list.eraseAndDeleteLink(static_cast<unsigned>(index));
        reason = "ajx.ctx: remote image: remove";
    } else {
        return;
    }
    // The list is saved only when setRemoteImageList answers true, with false given to reach as
    // its default answer.
    if (pk_proxy::reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.setRemoteImageList(&list); }))
        pk_proxy::saveConfig(reason);
}

void tJsonEndpoint::imageChain(const tAjaxRequest& r, tJson&) {
    tImageChainList list;
    // Works on a copy of the image chain list; an unreadable list ends the action without logging.
    if (!pk_proxy::getImageChainList(&list)) return;
    const tString task = r.text("task");
    const tString name = r.text("name");
    // Ids the request lacks arrive as -1 and are passed on to the list's methods as such.
    const int ic = static_cast<int>(r.integer("ic", -1));
    const int ice = static_cast<int>(r.integer("ice", -1));
    const int id = static_cast<int>(r.integer("id", -1));
    const int idNew = static_cast<int>(r.integer("idNew", -1));
    const int child = static_cast<int>(r.integer("childChain", -1));
    bool done = false;
    // Each task picks its log texts and save reason; an unknown task returns before anything is
    // logged.
    const char *success = nullptr, *failure = nullptr, *reason = nullptr;
    if (task == "addNewImgChain") {
        done = list.addImageChain(name, -1);
        success = "prxy: added new img chain entry";
        failure = "prxy: adding new img chain entry failed";
        reason = "ajx.ctx: added new img chain entry";
    } else if (task == "addNewImgChainEntry") {
        done = list.addImageChainEntry(ic, name, -1, -1);
        success = "prxy: added new image entry to img chain";
        failure = "prxy: adding new image entry to img chain failed";
        reason = "ajx.ctx: added new image entry to img chain";
    } else if (task == "changeImgChainEntry") {
        done = list.changeImageChainEntryById(ic, ice, child, idNew);
        success = "prxy: changed img chain entry";
        failure = "prxy: changing img chain entry failed";
        reason = "ajx.ctx: changed img chain entry";
    } else if (task == "change") {
        done = list.changeImageChainById(id, name, idNew);
        success = "prxy: changed img chain";
        failure = "prxy: changing img chain failed";
        reason = "ajx.ctx: changed img chain";
    } else if (task == "removeImgChainEntry") {
        done = list.removeImageChainEntryById(ic, ice);
        // Logs the same texts as removing a whole chain; only the save reason tells the two apart.
        success = "prxy: removed img chain";
        failure = "prxy: removing img chain failed";
        reason = "ajx.ctx: removed img chain entry";
    } else if (task == "remove") {
        done = list.removeImageChainById(id);
        success = "prxy: removed img chain";
        failure = "prxy: removing img chain failed";
        reason = "ajx.ctx: removed img chain";
    } else {
        return;
    }
    dfi_ovra_log("%s", done ? success : failure);
    // Only a successful change is written back; the integrity check runs after the list is in the
    // configuration and before the save.
    if (!done) return;
    pk_proxy::reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.setImageChainList(&list); });
    pk_proxy::checkImageChainIntegrity();
    pk_proxy::saveConfig(reason);
}

// The request carries nothing this action reads.
void tJsonEndpoint::newSchedule(const tAjaxRequest&, tJson&) { pk_proxy::sched_addNewLocalSchedule(); }
