#include "core/own_files.h"

#include "pk_boardId.h"

namespace ovra {

namespace {

// Whole names; a name ending in one (a backup such as "oldcfg.xml") is
// kept too.
const char* const kNames[] = {"cfg.xml",         "cfg_tmp.xml",          pk_boardId::FILE_NAME, "fileInfo.xml",
                              "ttsInfo.xml",     "events.xml",           "statistics.stat",     "centralSchedules.xml",
                              "device.history",  "auxFirmware.sha256"};
// Endings of whole families: the rotating logs ("app_log_1.log",
// "log_2.log", "wvdial.log" and its ".old"), the copy of an unreadable
// configuration and the temporary files of a store in progress.
const char* const kEndings[] = {".log", ".log.old", ".readErr", ".~tmp"};

} // namespace

bool file_isKeptBySystem(const tString& baseName) {
    if (baseName.empty()) return false;
    for (const char* name : kNames)
        if (baseName.endsWith(name)) return true;
    for (const char* ending : kEndings)
        if (baseName.endsWith(ending)) return true;
    return false;
}

const tStringList& file_keptNamesAndEndings() {
    static const tStringList all = [] {
        tStringList names;
        for (const char* name : kNames) names.push_back(name);
        for (const char* ending : kEndings) names.push_back(tString("x") + ending);
        return names;
    }();
    return all;
}

} // namespace ovra
