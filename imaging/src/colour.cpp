// Colour names of tImageMin.
#include "tImage.h"

#include "colourNames.h"

// The name is lower-cased, so matching ignores case. A known name gives opaque 0xFFRRGGBB; an
// unknown one gives 0.
uint32_t tImageMin::nameColorToRGB(const tString& name) {
    const NamedColour* c = findNamedColour(name.toLower().c_str());
    if (!c) return 0;
    return 0xFF000000u + c->red * 0x10000u + c->green * 0x100u + c->blue;
}
