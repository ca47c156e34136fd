#pragma once
// Reading the text arguments of a device event: a missing argument is
// empty, a missing or non-numeric number its default.
#include "kt/tString.h"

namespace ovra {

inline tString eventArg(const tStringList& args, size_t index) {
    return index < args.size() ? args[index] : tString();
}

inline int64_t eventNumber(const tStringList& args, size_t index, int64_t fallback) {
    return eventArg(args, index).toInt64Def(fallback);
}

} // namespace ovra
