/*
 * Checks names and relative paths before they reach the file system: every component must be
 * non-empty, at most 255 bytes, neither "." nor "..", and free of control characters and slashes.
 */
#include "kt/safe_name.h"

namespace kt {

bool hasControlCharacter(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

bool isSafeBaseName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    if (hasControlCharacter(name)) return false;
    return name.find('/') == std::string::npos;
}

bool isSafeRelativePath(const std::string& path) {
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('/', start);
        // A leading, trailing or doubled slash yields an empty piece, so "/a", "a/" and "a//b" all
        // fail.
        if (!isSafeBaseName(path.substr(start, end == std::string::npos ? std::string::npos : end - start)))
            return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

} // namespace kt
