/*
 * Loads a PNG file into a tImage, with the PNG library's log lines printed through logTest_nl, and
 * prints the image size; a width or height of zero counts as a failure.
 */
#include <cstdio>

#include "bench_output.h"
#include "bench_tests.h"
#include "tImage.h"
#include "tImagePng.h"

int loadPng(const tString& file) {
    printf("test load png (file: '%s')\r\n", file.c_str());
    png_registerLogCallback(100, logTest_nl);
    const tImage image(file, "", false);
    printf("  png width : %u\r\n", static_cast<unsigned>(image.width()));
    printf("  png height: %u\r\n", static_cast<unsigned>(image.height()));
    return image.width() > 0 && image.height() > 0 ? 0 : 1;
}
