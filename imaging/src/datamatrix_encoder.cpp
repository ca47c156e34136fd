// Data Matrix ECC 200 symbols: size choice, error correction and module
// placement around the mode optimiser and the codeword generation.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "datamatrix_codewords.h"
#include "datamatrix_internal.h"
#include "datamatrix_sizes.h"
#include "iec16022ecc200.h"
#include "reedsol.h"

namespace {

// Field polynomial of ISO/IEC 16022: x^8 + x^5 + x^3 + x^2 + 1.
const int ECC200_FIELD_POLYNOMIAL = 301;

// Zero bytes become one so that a zero-sized request still returns a usable pointer. The memory
// comes from calloc, so every byte starts at zero; placement and the grid rely on this.
void* allocate(size_t bytes) {
    void* p = std::calloc(bytes ? bytes : 1, 1);
    if (!p) std::printf("Malloc(%d) failed\n", int(bytes));
    return p;
}

// Module placement over the mapping matrix (nrow x ncol): each cell receives
// 10 * codeword number (from 1) + bit (1 = most significant), or the fixed
// corner values DARK / LIGHT.
class tPlacement {
public:
    // DARK (1) and LIGHT (2) stay below 10, and codeword cells are at least 11, so a decoder can
    // tell them apart. An empty cell stays 0.
    static const int DARK = 1;
    static const int LIGHT = 2;

    tPlacement(int* cells, int nrow, int ncol) : a_(cells), nrow_(nrow), ncol_(ncol) {}

    // Walks the mapping matrix diagonally. Codewords are numbered from pos 1. The four corner
    // patterns are placed when the walk reaches their trigger positions, which depend on nrow_ and
    // ncol_ modulo 4 or 8.
    void run() {
        int pos = 1;
        int row = 4;
        int col = 0;
        do {
            if (row == nrow_ && col == 0) corner1(pos++);
            if (row == nrow_ - 2 && col == 0 && ncol_ % 4) corner2(pos++);
            if (row == nrow_ - 2 && col == 0 && ncol_ % 8 == 4) corner3(pos++);
            if (row == nrow_ + 4 && col == 2 && !(ncol_ % 8)) corner4(pos++);
            // up and to the right
            do {
                // A cell that is already nonzero was filled by a corner pattern or an earlier
                // codeword, so it gets no new codeword. This check depends on the zeroed buffer.
                if (row < nrow_ && col >= 0 && !a_[row * ncol_ + col]) utah(row, col, pos++);
                row -= 2;
                col += 2;
            } while (row >= 0 && col < ncol_);
            // These steps move to the start of the next diagonal, which runs the other way.
            row += 1;
            col += 3;
            // down and to the left
            do {
                if (row >= 0 && col < ncol_ && !a_[row * ncol_ + col]) utah(row, col, pos++);
                row += 2;
                col -= 2;
            } while (row < nrow_ && col >= 0);
            row += 3;
            col += 1;
        } while (row < nrow_ || col < ncol_);
        // the fixed pattern of the lower right corner when it stays empty
        if (!a_[nrow_ * ncol_ - 1]) {
            // The fixed pattern sets the last cell and the cell up and to the left of it dark. It
            // sets the other two cells of that 2x2 block light.
            a_[nrow_ * ncol_ - 1] = DARK;
            a_[nrow_ * ncol_ - ncol_ - 2] = DARK;
            a_[nrow_ * ncol_ - 2] = LIGHT;
            a_[nrow_ * ncol_ - ncol_ - 1] = LIGHT;
        }
    }

private:
    // A module that falls off the top wraps to the bottom, with a column shift of 4 - ((nrow_ + 4)
    // % 8). For example, nrow_ = 10 gives 4 - 6 = -2. Falling off the left edge is handled the
    // same way with the row. A position still outside the matrix after wrapping is dropped.
    void module(int row, int col, int pos, int bit) {
        if (row < 0) {
            row += nrow_;
            col += 4 - ((nrow_ + 4) % 8);
        }
        if (col < 0) {
            col += ncol_;
            row += 4 - ((ncol_ + 4) % 8);
        }
        if (row < 0 || row >= nrow_ || col < 0 || col >= ncol_) return;
        a_[row * ncol_ + col] = 10 * pos + bit;
    }

    // Places the eight bits of one codeword in the usual L shape. Bit 1, the most significant,
    // goes two up and two left. Bit 8 goes at (row, col) itself.
    void utah(int row, int col, int pos) {
        module(row - 2, col - 2, pos, 1);
        module(row - 2, col - 1, pos, 2);
        module(row - 1, col - 2, pos, 3);
        module(row - 1, col - 1, pos, 4);
        module(row - 1, col, pos, 5);
        module(row, col - 2, pos, 6);
        module(row, col - 1, pos, 7);
        module(row, col, pos, 8);
    }

    void corner1(int pos) {
        module(nrow_ - 1, 0, pos, 1);
        module(nrow_ - 1, 1, pos, 2);
        module(nrow_ - 1, 2, pos, 3);
        module(0, ncol_ - 2, pos, 4);
        module(0, ncol_ - 1, pos, 5);
        module(1, ncol_ - 1, pos, 6);
        module(2, ncol_ - 1, pos, 7);
        module(3, ncol_ - 1, pos, 8);
    }

    void corner2(int pos) {
        module(nrow_ - 3, 0, pos, 1);
        module(nrow_ - 2, 0, pos, 2);
        module(nrow_ - 1, 0, pos, 3);
        module(0, ncol_ - 4, pos, 4);
        module(0, ncol_ - 3, pos, 5);
        module(0, ncol_ - 2, pos, 6);
        module(0, ncol_ - 1, pos, 7);
        module(1, ncol_ - 1, pos, 8);
    }

    void corner3(int pos) {
        module(nrow_ - 3, 0, pos, 1);
        module(nrow_ - 2, 0, pos, 2);
        module(nrow_ - 1, 0, pos, 3);
        module(0, ncol_ - 2, pos, 4);
        module(0, ncol_ - 1, pos, 5);
        module(1, ncol_ - 1, pos, 6);
        module(2, ncol_ - 1, pos, 7);
        module(3, ncol_ - 1, pos, 8);
    }

    void corner4(int pos) {
        module(nrow_ - 1, 0, pos, 1);
        module(nrow_ - 1, ncol_ - 1, pos, 2);
        module(0, ncol_ - 3, pos, 3);
        module(0, ncol_ - 2, pos, 4);
        module(0, ncol_ - 1, pos, 5);
        module(1, ncol_ - 3, pos, 6);
        module(1, ncol_ - 2, pos, 7);
        module(1, ncol_ - 1, pos, 8);
    }

    int* a_;
    int nrow_;
    int ncol_;
};

// Reed-Solomon error codewords of every interleaved block, placed after the data.
void addErrorCorrection(const tstEcc200Size& size, unsigned char* codewords) {
    // Data codeword i belongs to block i % blocks. Error codeword k of block b goes to capacity +
    // b + k * blocks. For example, with 2 blocks and capacity 8, block 0 reads 0, 2, 4, 6 and
    // writes its error codewords to 8, 10, 12 and so on.
    const int blocks = ecc200Blocks(size);
    const int capacity = size.dataCodewords;
    unsigned char data[256];
    unsigned char ecc[256];
    // rs_encode uses the generator that rs_init sets up, so rs_init must run first with this
    // symbol's blockEcc.
    rs_init(ECC200_FIELD_POLYNOMIAL, size.blockEcc, 1);
    for (int b = 0; b < blocks; ++b) {
        int n = 0;
        for (int i = b; i < capacity; i += blocks) data[n++] = codewords[i];
        rs_encode(n, data, ecc);
        for (int k = 0; k < size.blockEcc; ++k) codewords[capacity + b + k * blocks] = ecc[k];
    }
}

// The module grid of a symbol from its complete codewords; null when memory runs out.
unsigned char* placeModules(const tstEcc200Size& size, const unsigned char* codewords, bool quietZone, int* gridW,
                            int* gridH) {
    // Each data region loses two rows and two columns to its finder and timing pattern. For
    // example, rows 32 with regionRows 16 gives 2 regions down and nrow 28.
    const int regionsDown = size.rows / size.regionRows;
    const int regionsAcross = size.columns / size.regionColumns;
    const int innerRows = size.regionRows - 2;
    const int innerColumns = size.regionColumns - 2;
    const int nrow = size.rows - 2 * regionsDown;
    const int ncol = size.columns - 2 * regionsAcross;
    const int border = quietZone ? 1 : 0;
    const int w = size.columns + 2 * border;
    const int h = size.rows + 2 * border;

    // On failure, every buffer already allocated is freed before returning null.
    int* cells = (int*)allocate(sizeof(int) * size_t(nrow) * size_t(ncol));
    if (!cells) return nullptr;
    unsigned char* grid = (unsigned char*)allocate(size_t(w) * size_t(h));
    if (!grid) {
        std::free(cells);
        return nullptr;
    }
    tPlacement(cells, nrow, ncol).run();

    for (int r = 0; r < nrow; ++r) {
        // Mapping row r goes to symbol row (r / innerRows) * regionRows + 1 + r % innerRows. With
        // regionRows 16 (innerRows 14), mapping row 14 lands on symbol row 17, which skips the
        // finder rows between regions.
        const int sr = (r / innerRows) * size.regionRows + 1 + r % innerRows;
        for (int c = 0; c < ncol; ++c) {
            const int sc = (c / innerColumns) * size.regionColumns + 1 + c % innerColumns;
            const int v = cells[r * ncol + c];
            int dark = 0;
            // LIGHT and empty cells stay 0.
            if (v == tPlacement::DARK) {
                dark = 1;
            } else if (v >= 10) {
                // Decodes the cell value. For example, 35 is codeword index 2, bit 5, so the
                // module is (codewords[2] >> 3) & 1.
                const int cw = v / 10 - 1;
                const int bit = v % 10;
                dark = (codewords[cw] >> (8 - bit)) & 1;
            }
            // The grid was zeroed by calloc, so the quiet-zone border stays light.
            grid[(sr + border) * w + sc + border] = (unsigned char)dark;
        }
    }
    std::free(cells);

    // finder pattern of every data region
    for (int ry = 0; ry < regionsDown; ++ry) {
        for (int rx = 0; rx < regionsAcross; ++rx) {
            const int top = ry * size.regionRows + border;
            const int left = rx * size.regionColumns + border;
            const int bottom = top + size.regionRows - 1;
            const int right = left + size.regionColumns - 1;
            // The bottom row and the left column are solid. The top row and the right column
            // alternate, with dark at the top-left and at the bottom-right. The column loop runs
            // after the row loop, so its values decide the right-hand corners.
            for (int c = 0; c < size.regionColumns; ++c) {
                grid[bottom * w + left + c] = 1;
                grid[top * w + left + c] = (unsigned char)(c % 2 == 0);
            }
            for (int r = 0; r < size.regionRows; ++r) {
                grid[(top + r) * w + left] = 1;
                grid[(top + r) * w + right] = (unsigned char)((size.regionRows - 1 - r) % 2 == 0);
            }
        }
    }
    *gridW = w;
    *gridH = h;
    return grid;
}

// With squareOnly set, only entries whose rows equal their columns qualify.
bool sizeQualifies(const tstEcc200Size& s, bool squareOnly) { return !squareOnly || s.rows == s.columns; }

// Codewords of data at a size into buffer; the result of the codeword generation.
teEcc200Result encodeAt(const tstEcc200Size& s, unsigned char* buffer, const unsigned char* data, int length,
                        const char* encoding, int* used) {
    return ecc200EncodeCodewords(buffer, s.dataCodewords, data, length, encoding, used);
}

// Encodes the data codewords into the size chosen for them; says so when
// they do not fit after all.
bool encodeChosen(const tstEcc200Size& size, unsigned char* codewords, const unsigned char* data, int length,
                  const char* encodation, int* used) {
    // ECC200_INVALID is reported by the codeword generation itself, so only an overflow is printed
    // here.
    const teEcc200Result r = encodeAt(size, codewords, data, length, encodation, used);
    if (r == ECC200_NO_FIT)
        std::fprintf(stderr, "Barcode too long for %dx%d %s %u bytes\n", size.columns, size.rows, encodation,
                     unsigned(size.dataCodewords));
    return r == ECC200_OK;
}

} // namespace

extern "C" unsigned char* iec16022ecc200_opts(int* W, int* H, char** encoding, int length, const unsigned char* data,
                                              int* used, int* capacity, int* eccCount, tstEcc200Options options) {
    // A null data pointer is accepted only when length is 0.
    if (length < 0 || (length > 0 && !data)) {
        std::fprintf(stderr, "Invalid data\n");
        return nullptr;
    }
    const char* given = encoding ? *encoding : nullptr;
    char* made = nullptr;                 // an encodation string this call allocated
    const tstEcc200Size* size = nullptr;
    int usedCount = 0;

    // largest symbol: 1558 data and 620 error codewords
    unsigned char codewords[1558 + 620];

    // An explicit width selects that exact table entry. When H is null, the height defaults to the
    // width.
    const int wantedW = W ? *W : 0;
    if (wantedW) {
        const int wantedH = H ? *H : wantedW;
        for (int i = 0; i < ECC200_SIZE_COUNT; ++i) {
            if (ECC200_SIZES[i].columns == wantedW && ECC200_SIZES[i].rows == wantedH) {
                size = &ECC200_SIZES[i];
                break;
            }
        }
        if (!size) {
            std::fprintf(stderr, "Invalid size %dx%d\n", wantedW, wantedH);
            return nullptr;
        }
        if (!given) {
            int count = 0;
            // The exact count is only valid when the symbol ends right after the data, so it is
            // used only when it matches the capacity exactly. Otherwise the normal count must not
            // exceed the capacity.
            made = ecc200Encodation(data, length, true, &count);
            if (made && count != size->dataCodewords) {
                std::free(made);
                made = ecc200Encodation(data, length, false, &count);
            }
            if (!made || count > size->dataCodewords) {
                std::fprintf(stderr, "Cannot make barcode fit %dx%d\n", wantedW, wantedH);
                std::free(made);
                return nullptr;
            }
        }
        // A string the caller supplied takes priority over one made here.
        if (!encodeChosen(*size, codewords, data, length, given ? given : made, &usedCount)) {
            std::free(made);
            return nullptr;
        }
    } else {
        // The choice is also limited to square sizes when the caller passes the same pointer for W
        // and H.
        const bool squareOnly = options.squareOnly || (W && W == H);
        if (given) {
            // With a supplied encodation, each qualifying table entry is tried in table order, and
            // the first one that encodes the data is kept. Bad input stops the search at once.
            for (int i = 0; i < ECC200_SIZE_COUNT && !size; ++i) {
                if (!sizeQualifies(ECC200_SIZES[i], squareOnly)) continue;
                const teEcc200Result r = encodeAt(ECC200_SIZES[i], codewords, data, length, given, &usedCount);
                if (r == ECC200_INVALID) return nullptr;
                if (r == ECC200_OK) size = &ECC200_SIZES[i];
            }
        } else {
            // an exact fit first, then the smallest size that holds the data
            int count = 0;
            // For example, an exact count of 12 picks an entry with exactly 12 data codewords. A
            // count of 13 with no such entry falls back to the normal count and the first entry
            // that holds it.
            made = ecc200Encodation(data, length, true, &count);
            for (int i = 0; made && i < ECC200_SIZE_COUNT && !size; ++i)
                if (sizeQualifies(ECC200_SIZES[i], squareOnly) && ECC200_SIZES[i].dataCodewords == count)
                    size = &ECC200_SIZES[i];
            if (!size) {
                std::free(made);
                made = ecc200Encodation(data, length, false, &count);
                for (int i = 0; made && i < ECC200_SIZE_COUNT && !size; ++i)
                    if (sizeQualifies(ECC200_SIZES[i], squareOnly) && ECC200_SIZES[i].dataCodewords >= count)
                        size = &ECC200_SIZES[i];
            }
            if (size && !encodeChosen(*size, codewords, data, length, made, &usedCount)) {
                std::free(made);
                return nullptr;
            }
        }
        if (!size) {
            std::fprintf(stderr, "Cannot find suitable size, barcode too long\n");
            std::free(made);
            return nullptr;
        }
    }

    // The error correction must follow the data codewords. Placement reads the data and error
    // codewords together.
    addErrorCorrection(*size, codewords);
    int gridW = 0;
    int gridH = 0;
    // The quiet zone is added unless noQuietZone is set.
    unsigned char* grid = placeModules(*size, codewords, options.noQuietZone == 0, &gridW, &gridH);
    if (!grid) {
        std::free(made);
        return nullptr;
    }
    if (W) *W = gridW;
    if (H) *H = gridH;
    // The caller owns the returned grid. It also owns a string made here when encoding is given. A
    // string the caller supplied is never replaced or freed.
    if (encoding && made) {
        *encoding = made;
        made = nullptr;
    }
    std::free(made);
    if (used) *used = usedCount;
    if (capacity) *capacity = size->dataCodewords;
    // The capacity and error-count outputs come from the chosen table entry, not from the data.
    if (eccCount) *eccCount = ecc200EccCount(*size);
    return grid;
}
