// Files the outside renderer produced, moved into the work directory.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "controller/pk_proxy.h"
#include "core/dfi_ovra_log.h"
#include "facade.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"
#include "refresh/pk_platform.h"

bool pk_proxy::addAndConvertFile(const tString& path) {
    if (!reach(&pk_proxy::platform_, false, [](pk_platform&) { return true; })) return false;
    // The renderer's output names the file; it must not climb out of the
    // work directory nor replace one of its files.
    const tString name = path.fileName();
    if (!kt::isSafeBaseName(name)) {
        dfi_ovra_log("prxy: rendered file name refused: '%s'", path.c_str());
        return false;
    }
    const tString target = workDir() + name;
    if (!tFileInfo::exists(path.c_str()) || tFileInfo::exists(target.c_str())) return false;
    if (std::rename(path.c_str(), target.c_str()) != 0) {
        dfi_ovra_log("prxy: moving rendered file %s failed: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // The new name lasts a power cut only once its directory is synced.
    return tFile::syncDirectoryOf(target.c_str());
}
