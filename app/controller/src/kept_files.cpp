#include "kept_files.h"

#include "pk_boardId.h"

namespace ovra {

bool file_isKeptBySystem(const tString& baseName) {
    // The configuration, the board record (panel data that cannot be read
    // back) and the file list's records of the images and their speech.
    static const char* const kKept[] = {"cfg.xml", pk_boardId::FILE_NAME, "fileInfo.xml", "ttsInfo.xml"};
    for (const char* kept : kKept)
        if (baseName == kept) return true;
    return false;
}

} // namespace ovra
