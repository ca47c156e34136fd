#pragma once
// Converters for tools on the bench: load, cut, turn, dither and save.
// Each returns true when the source loaded and every file was written.
#include "tImagePgm.h"

// The image as binary PGM of the mode to target; with a second target the
// upper half, turned by 180 degrees, goes to secondTarget and the lower half
// to target.
bool png2pgm(const tString& source, const tString& target, const tString& secondTarget,
             tImagePgm::tePgmMode mode);
// The same as BMP; with two targets the turned upper half goes to target and
// the lower half to secondTarget.
bool png2bmp(const tString& source, const tString& target, const tString& secondTarget);
// The source saved as PNG; nothing happens (false) when width or height is not 0.
bool jpg2png(const tString& source, const tString& target, int width, int height);
// Both pictures on a white 1280 x 1920 canvas, upper at the top left, lower
// centred in the lower half; saved as PNG.
bool combine(const tString& upper, const tString& lower, const tString& target);
// Grey, 1-bit and 4-bit Riemersma versions of the source as PNG files beside
// it (".gray.png", ".dithered_1bit.png", ".dithered_4bit.png").
bool dither(const tString& source);
