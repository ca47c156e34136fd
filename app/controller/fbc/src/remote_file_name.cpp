#include "fbc/remote_file_name.h"

#include "file_types.h"
#include "kt/safe_name.h"

namespace ovra {

namespace {

// Pictures the program writes or keeps itself in the work directory.
const char* const kOwnPictures[] = {"fbc.png", "test_slfInfo.png", "ewf.svg"};

} // namespace

tString remoteFileName(const tString& link) {
    const tString name = link.fileName();
    if (!kt::isSafeBaseName(name) || !img_isSupported(name)) return tString();
    for (const char* own : kOwnPictures)
        if (equalsNoCase(name, own)) return tString();
    return name;
}

} // namespace ovra
