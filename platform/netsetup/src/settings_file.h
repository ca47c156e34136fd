#pragma once
// Reading one of the settings files the library models: a missing file is
// a fresh start, a file that exists but cannot be read (or is larger than
// its cap) is logged and must never be overwritten.
#include <cstddef>

#include "kt/tString.h"

namespace netsetup {

enum class tSettingsRead { MISSING, UNREADABLE, READ };

tSettingsRead readSettingsFile(const tString& path, size_t maxBytes, tString& text);

} // namespace netsetup
