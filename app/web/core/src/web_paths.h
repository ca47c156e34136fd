#pragma once
// Which file a download or upload URI may touch.  Every name comes from a
// browser: only plain relative names are taken, and the resolved file
// (links followed) must lie in the directory the URI stands for.
#include <cstdint>

#include "core/pk_user.h"
#include "kt/tString.h"

namespace webpaths {

// The real path of dir/relative when it is a regular file inside dir;
// empty otherwise.
tString resolveInside(const tString& dir, const tString& relative);

// Where a "/log/<relative>" download comes from, as the log page lists it.
struct tLogSource {
    enum Kind { NONE, WORK, EVENTS, TMP, CONFIG } kind = NONE;
    tString name;  // relative to the work directory, its "events", or the tmp directory
};
tLogSource logSource(const tString& relative, bool showAllFiles, bool keepTmpFiles);

// The logical display of a frame buffer URI "/fbc_<n>": the low eight
// bits of n, 0 when there is no number.
uint8_t framebufferDisplay(const tString& path);

// The right an upload of this (cleaned) name needs, by what the controller
// does with it; 0 for a name no upload may have.
uint32_t uploadRight(const tString& name);

} // namespace webpaths
