#pragma once
// The one gate through which a name from outside (a file, a message, a
// device listing) may become part of a path: a bare file name, nothing that
// climbs or descends directories.
#include <string>

namespace kt {

// True for a name of 1 to 255 bytes that is not "." or "..", and holds no
// "/" and no control character.
bool isSafeBaseName(const std::string& name);

} // namespace kt
