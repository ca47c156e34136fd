#include "pcdi/pcdi_names.h"

#include "kt/safe_name.h"

namespace pcdi {

namespace {

bool keptBySystem(const tString& name, const tStringList& vpnFiles) {
    // By ending, so the temporary and backup forms of these files are kept too.
    static const char* const kEndings[] = {"cfg.xml",  "cfg_tmp.xml",     "fileInfo.xml", "ttsInfo.xml", "events.xml",
                                           "statistics.stat", ".log", ".readErr", ".7z"};
    for (const char* ending : kEndings)
        if (name.endsWith(ending)) return true;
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
