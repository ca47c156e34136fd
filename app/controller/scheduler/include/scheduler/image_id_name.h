#pragma once
// Whether a file holds the picture of a server image id: its name carries
// "image_id" followed by exactly that id in decimal (the next character is
// no digit), so id 12 never finds "image_id123.png" nor "route12.png".
#include <cstdint>

#include "kt/tString.h"

namespace ovra {

bool nameHoldsImageId(const tString& name, uint64_t imageId);

} // namespace ovra
