#pragma once
// Table of the CSS colour names.
#include <cstddef>
#include <cstdint>

struct NamedColour {
    const char* name;  // lower case
    uint8_t red, green, blue;
};

// The whole table (alphabetical) and its length.
const NamedColour* namedColours(size_t* count);
// The entry of a lower-case name, or null.
const NamedColour* findNamedColour(const char* lowerName);
