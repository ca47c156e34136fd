#include "pcdi/pcdi_names.h"

#include "core/own_files.h"
#include "kt/safe_name.h"

namespace pcdi {

namespace {

bool keptBySystem(const tString& name, const tStringList& vpnFiles) {
    if (ovra::file_isKeptBySystem(name)) return true;
    // Besides the program's own files: the update packages and the VPN
    // credentials, which only the server brings.
    if (name.endsWith(".7z")) return true;
    for (const tString& file : vpnFiles)
        if (!file.empty() && file.fileName() == name) return true;
    return false;
}

} // namespace

NameVerdict judgeFileName(const tString& name, bool systemImage, const tStringList& vpnFiles) {
    if (!kt::isSafeBaseName(name)) return NameVerdict::Unsafe;
    if (!systemImage && keptBySystem(name, vpnFiles)) return NameVerdict::Kept;
    return NameVerdict::Allowed;
}

} // namespace pcdi
