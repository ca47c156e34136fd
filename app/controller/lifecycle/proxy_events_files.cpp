// Received files (device event 17) go where they belong by their name, and
// the work directory is read again when new schedules arrive (event 0).
#include "controller/pk_proxy.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "core/pk_fileList.h"
#include "aux/pk_auxCntrl.h"
#include "facade.h"
#include "file_types.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"
#include "power/pk_powerControl.h"

namespace {

// The match is case-sensitive on exactly these two spellings, so ".Txt" matches neither.
bool endsWithEither(const tString& name, const char* lower, const char* upper) {
    return name.endsWith(lower) || name.endsWith(upper);
}

// Moves a received file from the work directory into directory (created
// when missing); false with a log line when it cannot.
bool moveInto(const tString& name, const tString& directory) {
    // The directory is created only when it is missing; an existing directory is reused as it is.
    if (!tFileInfo::isDirectory(directory.c_str()) && !tFileInfo::makeDirectories(directory.c_str())) {
        dfi_ovra_log("prxy: cannot create directory %s", directory.c_str());
        return false;
    }
    // The file is expected in the work directory under its bare name.
    const tString from = pk_proxy::workDir() + name;
    const tString to = directory.completePath() + name;
    if (!tFile::renameFile(from.c_str(), to.c_str())) {
        dfi_ovra_log("prxy: cannot move %s to %s", from.c_str(), to.c_str());
        return false;
    }
    return true;
}

} // namespace

void pk_proxy::onEv_reloadWorkDirectory() {
    // The count is 0 when fileList_ does not exist. The local schedules are reloaded either way.
    const unsigned count =
        reach(&pk_proxy::fileList_, 0u, [](pk_fileList& f) { return f.loadDirectory(); });
    sched_loadLocalSchedules_ts();
    dfi_ovra_log("prxy: %d files present in work directory (reloaded)", static_cast<int>(count));
}

void pk_proxy::onEv_auxFirmwareUpdate(const tString& path) {
    // Checking for the file first turns a missing file into a log line instead of a firmware
    // update attempt.
    if (!tFileInfo::exists(path.c_str())) {
        dfi_ovra_log("prxy: cannot start fw update (file: %s is not present)", path.c_str());
        return;
    }
    dfi_ovra_log("prxy: try to start fw update (file: %s)", path.c_str());
    reachVoid(&pk_proxy::auxCntrl_, [&](pk_auxCntrl& a) { a.initializeFirmwareUpdate(path); });
}

void pk_proxy::onEv_fileReceived(const tString& argument) {
    // Only the bare name counts: a name from outside never chooses a
    // directory.
    const tString name = argument.fileName();
    // A refused name is logged only by its length in bytes, never by its content.
    if (!kt::isSafeBaseName(name)) {
        dfi_ovra_log("prxy: received file refused, no safe file name (%u bytes)",
                     static_cast<unsigned>(argument.size()));
        return;
    }
    // The sync runs before any routing, so the received file is on storage before it is moved or
    // acted on.
    syncFileSystem();
    // The first matching branch wins, so "luRadio.txt" is treated as a schedule. A name that
    // matches no branch stays in the work directory with nothing else done.
    if (endsWithEither(name, ".txt", ".TXT")) {
        dfi_ovra_log("prxy: new schedule added -> advise reload work directory");
        addDeviceEvent(PK_EVENT_RELOAD_WORK_DIRECTORY, tStringList());
    } else if (endsWithEither(name, ".7z", ".7Z")) {
        dfi_ovra_log("prxy: new update package uploaded");
        reachVoid(&pk_proxy::powerControl_, [](pk_powerControl& p) { p.onFirmwareUpdate(); });
    } else if (endsWithEither(name, ".ttf", ".TTF")) {
        routeFont(name);
    } else if (name.contains("luRadio") && name.endsWith(".bin")) {
        routeRadioFirmware(name);
    } else if (name == "cfg.xml") {
        dfi_ovra_log("prxy: received new config file, restart application");
        // The exit is queued rather than done here, so this handler and the current pass finish
        // first.
        addDeviceEvent(PK_EVENT_SOFT_EXIT, tStringList{"dontSave"});
    } else if (ovra::img_isSupported(name)) {
        routeImage(name);
    }
}

void pk_proxy::routeFont(const tString& name) {
    // The fonts directory is where the SVG renderer looks.
    if (!moveInto(name, workDir() + "fonts")) return;
    syncFileSystem();
    addDeviceEvent(PK_EVENT_REFRESH_FONT_CACHE, tStringList());
}

void pk_proxy::routeRadioFirmware(const tString& name) {
    const tString directory = workDir() + "fw/";
    // Every file already in fw/ is removed first, so after the move only the new firmware is
    // there. If the move fails, the directory is left empty.
    for (const tString& old : tFileInfo::getFileList(directory.c_str(), false)) {
        dfi_ovra_log("prxy: remove old luRadio firmware: %s", old.c_str());
        tFile::removeFile((directory + old).c_str());
    }
    if (!moveInto(name, directory)) return;
    syncFileSystem();
    // The full path becomes argument 0, and onEv_auxFirmwareUpdate checks that it exists before
    // starting.
    addDeviceEvent(PK_EVENT_AUX_FIRMWARE_UPDATE, tStringList{directory + name});
}

void pk_proxy::routeImage(const tString& name) {
    dfi_ovra_log("prxy: img uploaded, activate slideshow/key usage");
    // The setting is read once, outside the file list's lock.
    const bool slideshow = get_globalBool(CFG_BOOL_WEB_NEW_IMAGE_SLIDESHOW_KEY);
    reachVoid(&pk_proxy::fileList_, [&](pk_fileList& f) {
        tImageInfo info;
        // When the file list does not know the image, nothing is changed.
        if (!f.getFileConfig(name, &info)) return;
        info.slideshow = slideshow;
        info.removeOnPcdiFallback = false;
        info.removeTtsOnPcdiFallback = true;
        f.setFileConfig(&info, false, true, false);
    });
}
