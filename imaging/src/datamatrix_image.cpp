// Data Matrix symbols drawn into an image.
#include <climits>
#include <cstdlib>

#include "iec16022ecc200.h"
#include "symbol_runs.h"
#include "tImage.h"

bool tImage::dataMatrix(int x, int y, int size, const tString& text) {
    // A text too long for the mode optimiser is refused by the encoder with
    // its message; only lengths beyond an int are stopped here.
    if (text.empty() || text.size() > size_t(INT_MAX)) return false;
    int w = 0;
    int h = 0;
    char* encoding = nullptr;
    const tstEcc200Options options{1, 1};   // square, no quiet zone
    unsigned char* grid = iec16022ecc200_opts(&w, &h, &encoding, int(text.size()),
                                              (const unsigned char*)text.data(), nullptr, nullptr, nullptr, options);
    if (!grid || w == 0 || h == 0) {
        std::free(grid);
        std::free(encoding);
        return false;
    }
    const int m = size / w;
    drawModuleRuns(*this, x, y, w, h, m, [grid, w](int c, int r) { return grid[size_t(r) * w + c] != 0; });
    std::free(grid);
    std::free(encoding);
    return true;
}
