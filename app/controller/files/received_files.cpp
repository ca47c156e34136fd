// Files that reach the sign from the server, the customer system, the web
// and URL fetches are stored here: written beside their final place under a
// temporary name and renamed, so a cut transfer never leaves half a file
// under the real name.
#include <mutex>

#include "core/dfi_ovra_log.h"
#include "core/own_files.h"
#include "core/pk_config.h"
#include "core/received_config.h"
#include "facade.h"
#include "kt/safe_name.h"
#include "kt/tBlob.h"
#include "kt/tFile.h"
#include "kt/tXML.h"

namespace {

const char kConfigName[] = "cfg.xml";
const char kTempSuffix[] = ".~tmp";

// Two transfers of one name would share the temporary file; one at a time
// keeps each file whole.
std::mutex& storeMutex() {
    static std::mutex m;
    return m;
}

const char* sourceName(teFileSource source) {
    switch (source) {
    case FILE_SRC_CENTRAL_SERVER: return "server";
    case FILE_SRC_CUSTOMER_INTERFACE: return "pcdi";
    case FILE_SRC_WEB: return "web";
    case FILE_SRC_URL_FETCH: return "url";
    case FILE_SRC_DEVICE: return "device";
    }
    return "unknown";
}

bool isFont(const tString& name) { return name.endsWith(".ttf") || name.endsWith(".TTF"); }
bool isUpdatePackage(const tString& name) { return name.endsWith(".7z") || name.endsWith(".7Z"); }

bool ensureDirectory(const tString& directory) {
    if (tFileInfo::isDirectory(directory.c_str()) || tFileInfo::makeDirectories(directory.c_str())) return true;
    dfi_ovra_log("prxy: cannot create directory %s", directory.c_str());
    return false;
}

// Writes content to target through target + ".~tmp", synced, renamed and
// the directory synced; the temporary file does not outlive a failure.
bool writeThroughTemporary(const tBlob& content, const tString& target) {
    const tString tmp = target + kTempSuffix;
    dfi_ovra_log("prxy: save received file (size: %u, tmp: %s)", static_cast<unsigned>(content.size()), tmp.c_str());
    {
        tFile file(tFile::CREATE, tmp.c_str());
        if (!file.isOpen()) {
            dfi_ovra_log("prxy: file not open");
            return false;
        }
        if (!file.add(content.getBuf(), content.size()) || !file.sync() || !file.close()) {
            dfi_ovra_log("prxy: adding data failed");
            file.close();
            tFile::removeFile(tmp.c_str());
            return false;
        }
    }
    dfi_ovra_log("prxy: rename received file to %s", target.c_str());
    // Renamed and the directory synced as every save of the sign; a failed
    // rename takes the temporary file with it.
    if (!tFile::moveIntoPlace(tmp.c_str(), target.c_str())) {
        dfi_ovra_log("prxy: renaming %s failed", tmp.c_str());
        return false;
    }
    return true;
}

} // namespace

bool pk_proxy::saveFile(tBlob* content, const tString& name, bool systemImage, teFileSource source) {
    if (!content || name.empty() || !pProxy_save.load()) return false;
    // A control character anywhere refuses the name whole: cut at it, the
    // rest could name another file.
    if (kt::hasControlCharacter(name)) {
        dfi_ovra_log("prxy: received file refused, control character in its name (%u bytes, src: %s)",
                     static_cast<unsigned>(name.size()), sourceName(source));
        return false;
    }
    // Whatever directory a sender put into the name, the file lands in ours.
    const tString base = name.fileName();
    if (!kt::isSafeBaseName(base) || base.endsWith(kTempSuffix)) {
        dfi_ovra_log("prxy: received file refused, no safe file name (%u bytes, src: %s)",
                     static_cast<unsigned>(name.size()), sourceName(source));
        return false;
    }
    std::lock_guard<std::mutex> lock(storeMutex());
    if (base == kConfigName) return storeConfiguration(*content, source);
    if (!systemImage && ovra::file_isKeptBySystem(base)) {
        dfi_ovra_log("prxy: received file refused, %s is kept by the system (src: %s)", base.c_str(),
                     sourceName(source));
        return false;
    }

    tString directory = workDir();
    if (isFont(base)) {
        dfi_ovra_log("prxy: received new font file, move to font directory and update fontconfig");
        directory = workDir() + "fonts/";
    } else if (systemImage) {
        directory = sysImgDir();
    }
    if (!ensureDirectory(directory)) return false;
    if (!writeThroughTemporary(*content, directory + base)) return false;
    syncFileSystem();

    if (systemImage) clearFramebufferSvg();
    if (isUpdatePackage(base))
        addDeviceEvent(PK_EVENT_FILE_RECEIVED, tStringList{base});
    else if (isFont(base))
        addDeviceEvent(PK_EVENT_REFRESH_FONT_CACHE, tStringList());
    return true;
}

void pk_proxy::removeReceivedLeftovers() {
    for (const tString& directory : tStringList{workDir(), workDir() + "fonts/", sysImgDir()}) {
        tStringList kept;
        const tStringList removed = tFile::removeLeftovers(
            directory.c_str(), [](const tString& name) { return name.endsWith(kTempSuffix); }, &kept);
        for (const tString& path : removed) dfi_ovra_log("prxy: removed %s, left by a store cut short", path.c_str());
        for (const tString& path : kept)
            dfi_ovra_log("prxy: cannot remove %s, left by a store cut short", path.c_str());
    }
}

bool pk_proxy::storeConfiguration(const tBlob& content, teFileSource source) {
    // The file holds the web accounts and the rendering script: the
    // unauthenticated paths must not replace it.
    if (source != FILE_SRC_CENTRAL_SERVER) {
        dfi_ovra_log("prxy: received config file refused (src: %s)", sourceName(source));
        tStringList sub{tString("source: ") + sourceName(source)};
        events_addEvent_("received configuration file refused (not from the server)", 1, 1, &sub, tString());
        return false;
    }
    // A file the next start could not read would leave the sign on its
    // defaults; it is refused and the running configuration stays.
    tXML check;
    const tString text(reinterpret_cast<const char*>(content.getBuf()), content.size());
    if (!check.parseText(text) || !check.first("/ovra")) {
        dfi_ovra_log("prxy: received config file unreadable, refused (%u bytes)",
                     static_cast<unsigned>(content.size()));
        events_addEvent_("received configuration file refused (unreadable)", 1, 1, nullptr, tString());
        return false;
    }
    tString why;
    if (!ovra::cfg_keepsServerReachable(check, &why)) {
        dfi_ovra_log("prxy: received config file refused, the sign would not reach its server (%s)", why.c_str());
        tStringList sub{why};
        events_addEvent_("received configuration file refused (server unreachable)", 1, 1, &sub, tString());
        return false;
    }
    pk_proxy* proxy = pProxy_save.load();
    {
        tLockGuard guard(proxy->config_.lock, "");
        // The running settings must not be written over the new file before
        // the restart.
        if (proxy->config_.object) proxy->config_.object->setSavingAllowed(false);
        const tString path = workDir() + kConfigName;
        if (!tFile::writeFileAtomic(path.c_str(), content.getBuf(), content.size(), 0600)) {
            if (proxy->config_.object) proxy->config_.object->setSavingAllowed(!proxy->savingProhibited_.load());
            dfi_ovra_log("prxy: saving received config file failed");
            return false;
        }
    }
    syncFileSystem();
    dfi_ovra_log("prxy: received new config file, restart application");
    addDeviceEventDelayed(PK_EVENT_SOFT_EXIT, tStringList(), 5);
    return true;
}
