/*
 * Sorts a settings file into missing, unreadable or read. stat separates a file that does not
 * exist (ENOENT) from one that exists but cannot be examined, and loading with a byte cap also
 * turns an oversize file into UNREADABLE.
 */
#include "settings_file.h"

#include <cerrno>
#include <sys/stat.h>

#include "kt/log.h"

namespace netsetup {

tSettingsRead readSettingsFile(const tString& path, size_t maxBytes, tString& text) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return tSettingsRead::MISSING;
        kt::logf("netsetup: %s cannot be read", path.c_str());
        return tSettingsRead::UNREADABLE;
    }
    if (!text.loadFromFile(path.c_str(), maxBytes)) {
        kt::logf("netsetup: %s cannot be read or is larger than %u bytes", path.c_str(), unsigned(maxBytes));
        return tSettingsRead::UNREADABLE;
    }
    return tSettingsRead::READ;
}

} // namespace netsetup
