/*
 * Tells whether a path's base name holds "image_id" followed by exactly the given number, not as
 * the start of a longer number.
 */
#include "scheduler/image_id_name.h"

#include <cctype>

namespace ovra {

bool nameHoldsImageId(const tString& name, uint64_t imageId) {
    if (imageId == 0) return false;
    const tString wanted = "image_id" + tString::fromUInt(imageId);
    const tString base = name.fileName();
    for (size_t at = base.find(wanted); at != tString::npos; at = base.find(wanted, at + 1)) {
        const size_t end = at + wanted.size();
        // Example: id 12 matches "x_image_id12.png" but not "image_id123.png". A failed match
        // moves on to the next occurrence.
        if (end == base.size() || !std::isdigit(static_cast<unsigned char>(base[end]))) return true;
    }
    return false;
}

} // namespace ovra
