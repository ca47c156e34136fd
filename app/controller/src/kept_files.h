#pragma once
// The files the sign keeps for itself in the work directory: no received
// file replaces them and no removal by name deletes them.
#include "kt/tString.h"

namespace ovra {

bool file_isKeptBySystem(const tString& baseName);

} // namespace ovra
