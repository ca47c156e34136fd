#pragma once
// The volume rows of the system page from the texts of "df" and "mount":
// the root and SD-card file systems with their use, size, mount point and
// file-system type.  Both texts come from outside programs and are read
// defensively: any line may be short, long or not numeric.
#include <cstdint>
#include <vector>

#include "kt/tString.h"

namespace webstatus {

struct tVolumeRow {
    tString label;        // "root" (the root device or "/"), else "work"
    int64_t used = -1;    // bytes; -1 when df's figure is not a number
    int64_t size = -1;
    tString mountPoint;
    tString systemType;   // mount's text after " type", empty when unknown
};

std::vector<tVolumeRow> parseVolumes(const tString& df, const tString& mount);
// Used share of size in whole percent; -1 when it has no meaning.
int64_t usedPercent(const tVolumeRow& row);

} // namespace webstatus
