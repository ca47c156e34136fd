// Fuzz target: the Data Matrix encoder with any data, options and given
// encodation strings.  Every grid it returns must have a symbol's size and
// an all-light quiet zone when one was asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "iec16022ecc200.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const tstEcc200Options options{uint8_t(data[0] & 1), uint8_t((data[0] >> 1) & 1)};
    const bool giveEncoding = (data[0] & 4) != 0;
    const bool wantSize = (data[0] & 8) != 0;
    const uint8_t* text = data + 2;
    const int length = int(size - 2);
    std::string letters;
    if (giveEncoding) {
        static const char modes[] = "ACTXEBactxeb";
        for (int i = 0; i < length; ++i) letters += modes[(text[i] + data[1]) % 12];
    }
    char* encoding = giveEncoding ? const_cast<char*>(letters.c_str()) : nullptr;
    // the 30 sizes (columns x rows) and two that do not exist
    static const int sizes[32][2] = {
        {10, 10},   {12, 12},   {18, 8},    {14, 14},   {32, 8},    {16, 16},   {26, 12},   {18, 18},
        {20, 20},   {36, 12},   {22, 22},   {36, 16},   {24, 24},   {26, 26},   {48, 16},   {32, 32},
        {36, 36},   {40, 40},   {44, 44},   {48, 48},   {52, 52},   {64, 64},   {72, 72},   {80, 80},
        {88, 88},   {96, 96},   {104, 104}, {120, 120}, {132, 132}, {144, 144}, {11, 11},   {18, 9}};
    int w = wantSize ? sizes[data[1] % 32][0] : 0;
    int h = wantSize ? sizes[data[1] % 32][1] : 0;
    int used = -1;
    int capacity = -1;
    int ecc = -1;
    unsigned char* grid = iec16022ecc200_opts(&w, &h, &encoding, length, text, &used, &capacity, &ecc, options);
    if (grid) {
        const int border = options.noQuietZone ? 0 : 2;
        if (w < 10 + border || h < 8 + border || w > 144 + border || h > 144 + border) std::abort();
        if (used < 0 || used > capacity || ecc <= 0) std::abort();
        if (border) {
            for (int x = 0; x < w; ++x)
                if (grid[x] || grid[(h - 1) * w + x]) std::abort();
            for (int y = 0; y < h; ++y)
                if (grid[y * w] || grid[y * w + w - 1]) std::abort();
        }
        std::free(grid);
    }
    if (!giveEncoding) std::free(encoding);
    return 0;
}
