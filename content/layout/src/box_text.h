#pragma once
// Parsers of attribute texts of the layout document.
#include <cstdint>

#include "kt/tString.h"

// Hexadecimal 0xAARRGGBB ("FF000000" is opaque black); 0 when the text does
// not start with a hexadecimal number, 0xFFFFFFFF for larger values.
uint32_t layoutParseColour(const tString& text);

// "left:", "right:", "top:", "bottom:" each followed by a percentage set that
// side; when all four are then 0, a number at the start sets all four.
void layoutParseMargins(const tString& text, float margins[4]);
