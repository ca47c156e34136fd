// Files leave the work directory here: one by name, or every name of a
// directory that matches a pattern.
#include <fnmatch.h>
#include <sys/stat.h>

#include "core/dfi_ovra_log.h"
#include "facade.h"
#include "core/own_files.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"

bool pk_proxy::fileRemove(const tString& name, bool systemImage, const char* source) {
    if (!pProxy_save.load() || name.empty()) return false;
    // Only the name counts: whatever directory came with it, the file is
    // the one of that name in the work (or system image) directory.
    const tString base = name.fileName();
    if (!kt::isSafeBaseName(base)) return false;
    if (!systemImage && ovra::file_isKeptBySystem(base)) {
        dfi_ovra_log("prxy: remove file refused, %s is kept by the system (src: %s)", base.c_str(),
                     source ? source : "unknown");
        return false;
    }
    const tString path = (systemImage ? sysImgDir() : workDir()) + base;
    if (!tFileInfo::exists(path.c_str()) || tFileInfo::isDirectory(path.c_str())) return false;
    dfi_ovra_log("prxy: remove file '%s' (src: %s)", path.c_str(), source ? source : "unknown");
    if (!tFile::removeFile(path.c_str())) {
        dfi_ovra_log("prxy: removing '%s' failed", path.c_str());
        return false;
    }
    if (systemImage)
        clearFramebufferSvg();
    else
        imgBuf_clearImageBufferForFile(base);
    addDeviceEvent(PK_EVENT_CHECK_IMAGE_CHAINS, tStringList{path});
    return true;
}

void pk_proxy::removeFiles(const tString& directory, const tString& pattern) {
    // The pattern matches names within the one directory (shell wildcards,
    // matched here, never by a shell); it cannot reach another directory.
    if (directory.empty() || pattern.empty()) return;
    if (pattern.contains("/")) {
        dfi_ovra_log("prxy: remove files refused, pattern names a directory (%s)", pattern.c_str());
        return;
    }
    const tString dir = directory.completePath();
    tStringList names;
    if (!tFileInfo::directoryEntries(dir.c_str(), names)) {
        dfi_ovra_log("prxy: remove files: cannot read %s", dir.c_str());
        return;
    }
    tStringList doomed;
    for (const tString& name : names) {
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
        struct stat st {};
        const tString path = dir + name;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) doomed.push_back(path);
    }
    for (const tString& path : doomed)
        if (!tFile::removeFile(path.c_str())) dfi_ovra_log("prxy: removing '%s' failed", path.c_str());
}
