#pragma once
// The one gate through which a name from outside (a file, a message, a
// device listing) may become part of a path: a bare file name, nothing that
// climbs or descends directories.
#include <string>

namespace kt {

// True for a name of 1 to 255 bytes that is not "." or "..", and holds no
// "/" and no control character.
bool isSafeBaseName(const std::string& name);

// True when text holds a NUL or another control character (below 0x20, or
// 0x7f): such a name is refused whole, never cut to the part before it.
bool hasControlCharacter(const std::string& text);

// True for a path below a base directory: safe base names joined by single
// "/", so neither an absolute path nor ".." can leave the directory.
bool isSafeRelativePath(const std::string& path);

} // namespace kt
