/*
 * Maps names sent by a browser to files and rights for the web server's downloads and uploads.
 * resolveInside canonicalises the directory and the joined path with realpath and accepts only a
 * regular file strictly under that directory. logSource sorts a log name into one of four places.
 * framebufferDisplay reads the number after "fbc_", and uploadRight picks from the name the right
 * an upload needs. The functions share no state.
 */
#include "web_paths.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "core/own_files.h"
#include "file_types.h"
#include "kt/safe_name.h"

namespace webpaths {

namespace {

tString realPath(const tString& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? tString(buffer) : tString();
}

bool listedWithoutShowAll(const tString& name) {
    return name.endsWith(".log") || name.endsWith("log_collection.zip") || name.endsWith("cfg.xml") ||
           name.endsWith("device.history") || name.contains("events.");
}

} // namespace

tString resolveInside(const tString& dir, const tString& relative) {
    if (!kt::isSafeRelativePath(relative)) return tString();
    const tString base = realPath(dir);
    const tString file = realPath(dir.completePath() + relative);
    // The trailing "/" keeps "/data/web2" from counting as inside "/data/web", and also refuses
    // dir itself.
    if (base.empty() || file.empty() || !file.startsWith((base + "/").c_str())) return tString();
    struct stat st;
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return tString();
    return file;
}

tLogSource logSource(const tString& relative, bool showAllFiles, bool keepTmpFiles) {
    tLogSource s;
    const tString first = relative.strBefor("/");
    const tString rest = relative.strAfter("/");
    if (relative.contains("/")) {
        // Only one level below "events" or "tmp" is taken, as in "events/x.log". "events/a/b"
        // gives NONE, and so does "/x", whose first part is empty.
        if (rest.contains("/") || !kt::isSafeBaseName(rest)) return s;
        if (first == "events") s.kind = tLogSource::EVENTS;
        else if (first == "tmp" && keepTmpFiles) s.kind = tLogSource::TMP;
        else return s;
        s.name = rest;
        return s;
    }
    if (!kt::isSafeBaseName(relative)) return s;
    if (relative == "cfg.xml") s.kind = tLogSource::CONFIG;
    else if (showAllFiles || listedWithoutShowAll(relative)) s.kind = tLogSource::WORK;
    else return s;
    s.name = relative;
    return s;
}

uint8_t framebufferDisplay(const tString& path) {
    const size_t at = path.find("fbc_");
    if (at == tString::npos) return 0;
    const size_t start = at + 4;
    size_t end = start;
    while (end < path.size() && end - start < 9 && path[end] >= '0' && path[end] <= '9') ++end;
    if (end == start) return 0;
    return static_cast<uint8_t>(std::strtoul(path.substr(start, end - start).c_str(), nullptr, 10) & 0xff);
}

uint32_t uploadRight(const tString& name) {
    // The program's own files, the configuration among them, never come
    // through the web: it takes the configuration only from the server.
    if (ovra::file_isKeptBySystem(name)) return 0;
    const tString lower = name.toLower();
    if (lower.endsWith(".txt")) return rightSched;
    if (lower.endsWith(".7z") || lower.endsWith(".ttf")) return rightUpdate;
    if (name.contains("luRadio") && name.endsWith(".bin")) return rightUpdate;
    if (ovra::img_isSupported(name)) return rightImages;
    return 0;
}

} // namespace webpaths
