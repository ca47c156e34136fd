// Data Matrix mode optimiser: chooses the encodation of every input byte by
// the least number of codewords, working from the end of the data.
#include <cstdio>
#include <cstdlib>

#include "datamatrix_internal.h"
#include "iec16022ecc200.h"

const char ECC200_MODE_LETTERS[] = "ACTXEB";

namespace {

// Codewords added when the next run starts in another mode [from][to].
const int SWITCH_COST[ECC200_MODES][ECC200_MODES] = {
    // ASCII C40 Text X12 EDIFACT B256
    { 0, 1, 1, 1, 1, 2 },   // from ASCII
    { 1, 0, 2, 2, 2, 3 },   // from C40
    { 1, 2, 0, 2, 2, 3 },   // from Text
    { 1, 2, 2, 0, 2, 3 },   // from X12
    { 1, 2, 2, 2, 0, 3 },   // from EDIFACT
    { 0, 1, 1, 1, 1, 0 },   // from Base 256
};

const int NONE = -1;

struct tstCell {
    int cost;   // codewords for the rest of the data from here in this mode; 0: mode cannot start
    int run;    // bytes the run of this mode starting here covers
    bool closed; // the run returns to ASCII by itself (EDIFACT unlatch, Base 256 length)
};

class tOptimiser {
public:
    tOptimiser(const unsigned char* s, int n, bool exact, tstCell* cells)
        : s_(s), n_(n), exact_(exact), cells_(cells) {}

    void fill() {
        for (int p = n_ - 1; p >= 0; --p) {
            ascii(p);
            textMode(p, ECC200_C40, false);
            textMode(p, ECC200_TEXT, true);
            x12(p);
            edifact(p);
            base256(p);
        }
    }

    tstCell& at(int p, int mode) { return cells_[p * ECC200_MODES + mode]; }

    // Least cost(q, e) + switch(from, e) over the usable modes e (skipping
    // `exclude`); 0 at the end of the data.  *next receives e (NONE at the end).
    int best(int q, int from, int* next, int exclude = NONE) {
        *next = NONE;
        if (q >= n_) return 0;
        int bestValue = 0;
        for (int e = 0; e < ECC200_MODES; ++e) {
            if (e == exclude || at(q, e).cost == 0) continue;
            const int v = at(q, e).cost + SWITCH_COST[from][e];
            if (*next == NONE || v < bestValue) {
                bestValue = v;
                *next = e;
            }
        }
        return bestValue;
    }

private:
    // Sets the cell from the codewords of the first step and the next mode.
    void setCell(int p, int mode, int codewords, int covered, int next, int rest) {
        tstCell& c = at(p, mode);
        c.cost = codewords + rest;
        c.run = covered + ((next == mode && p + covered < n_) ? at(p + covered, mode).run : 0);
    }

    void ascii(int p) {
        int covered = 1;
        int codewords = 1;
        if (p + 1 < n_ && ecc200IsDigit(s_[p]) && ecc200IsDigit(s_[p + 1]))
            covered = 2;
        else if (s_[p] >= 128)
            codewords = 2;
        int next;
        const int rest = best(p + covered, ECC200_ASCII, &next);
        setCell(p, ECC200_ASCII, codewords, covered, next, rest);
    }

    // The exact variant's rule: when one ASCII codeword finishes the data, the
    // symbol ends with an implied return to ASCII.
    bool asciiFinishes(int q, int maxCost) {
        return exact_ && q < n_ && at(q, ECC200_ASCII).cost >= 1 && at(q, ECC200_ASCII).cost <= maxCost;
    }

    void textMode(int p, int mode, bool text) {
        tstCell& c = at(p, mode);
        c.cost = 0;
        c.run = 0;
        int values = 0;
        int codewords = 0;
        int q = p;
        int buffer[4];
        while (q < n_) {
            values += ecc200TextValues(s_[q], text, buffer);
            ++q;
            codewords += 2 * (values / 3);
            values %= 3;
            if (values == 0) break;
        }
        if (values != 0) {
            // data ends inside a triple: only two values left at the very end
            // are allowed (padded to a triple) and only for an exact fit
            if (!(exact_ && values == 2)) return;
            c.cost = codewords + 2;
            c.run = q - p;
            return;
        }
        if (asciiFinishes(q, 1)) {
            c.cost = codewords + 1;
            c.run = q - p;
            return;
        }
        int next;
        const int rest = best(q, mode, &next);
        setCell(p, mode, codewords, q - p, next, rest);
    }

    void x12(int p) {
        tstCell& c = at(p, ECC200_X12);
        c.cost = 0;
        c.run = 0;
        if (p + 3 > n_ || !ecc200IsX12(s_[p]) || !ecc200IsX12(s_[p + 1]) || !ecc200IsX12(s_[p + 2])) return;
        if (asciiFinishes(p + 3, 1)) {
            c.cost = 3;
            c.run = 3;
            return;
        }
        int next;
        const int rest = best(p + 3, ECC200_X12, &next);
        setCell(p, ECC200_X12, 2, 3, next, rest);
    }

    void edifact(int p) {
        tstCell& c = at(p, ECC200_EDIFACT);
        c.cost = 0;
        c.run = 0;
        c.closed = true;
        if (!ecc200IsEdifact(s_[p])) return;
        const int left = n_ - p;
        int usable = 1;   // EDIFACT bytes from p on, at most 4
        while (usable < 4 && usable < left && ecc200IsEdifact(s_[p + usable])) ++usable;
        if (left == 1) {
            c.cost = 1;
            c.run = 1;
            return;
        }
        if (left == 2 && usable == 2) {
            c.cost = 2;
            c.run = 2;
            return;
        }
        if (left == 3 && usable == 3) {
            c.cost = 3;
            c.run = 3;
            return;
        }
        // candidates: k bytes ending the run with an unlatch, or 4 bytes going on
        int next;
        int bestCost = 2 + best(p + 1, ECC200_ASCII, &next, ECC200_EDIFACT);
        int bestCovered = 1;
        int bestNext = ECC200_ASCII;
        if (usable >= 2) {
            const int v = 3 + best(p + 2, ECC200_ASCII, &next, ECC200_EDIFACT);
            if (v < bestCost) {
                bestCost = v;
                bestCovered = 2;
            }
        }
        if (usable >= 3) {
            const int v = 3 + best(p + 3, ECC200_ASCII, &next, ECC200_EDIFACT);
            if (v < bestCost) {
                bestCost = v;
                bestCovered = 3;
            }
        }
        if (usable == 4 && p + 4 < n_) {
            int next4;
            const int v = 3 + best(p + 4, ECC200_EDIFACT, &next4);
            if (v < bestCost) {
                bestCost = v;
                bestCovered = 4;
                bestNext = next4;
            }
            if (exact_) {
                const int asciiRest = at(p + 4, ECC200_ASCII).cost;
                if (asciiRest >= 1 && asciiRest <= 2 && 3 + asciiRest <= bestCost) {
                    bestCost = 3 + asciiRest;
                    bestCovered = 4;
                    bestNext = ECC200_ASCII;
                }
            }
        }
        c.cost = bestCost;
        const bool chained = bestNext == ECC200_EDIFACT && p + bestCovered < n_;
        c.run = bestCovered + (chained ? at(p + bestCovered, ECC200_EDIFACT).run : 0);
        c.closed = chained ? at(p + bestCovered, ECC200_EDIFACT).closed : true;
    }

    void base256(int p) {
        int next;
        int rest = best(p + 1, ECC200_B256, &next);
        // a run reaching 250 bytes needs a second length codeword
        if (next == ECC200_B256 && at(p + 1, ECC200_B256).run + 1 == 250) ++rest;
        setCell(p, ECC200_B256, 1, 1, next, rest);
        // the length header ends the run: what follows starts from ASCII
        at(p, ECC200_B256).closed = true;
    }

    const unsigned char* s_;
    int n_;
    bool exact_;
    tstCell* cells_;
};

} // namespace

int ecc200TextValues(unsigned char c, bool text, int* out) {
    int k = 0;
    if (c >= 128) {
        out[k++] = 1;   // shift 2
        out[k++] = 30;  // upper shift
        c = (unsigned char)(c - 128);
    }
    if (c == ' ') {
        out[k++] = 3;
    } else if (ecc200IsDigit(c)) {
        out[k++] = c - '0' + 4;
    } else if (c >= 'A' && c <= 'Z') {
        if (text) {
            out[k++] = 2;
            out[k++] = c - 'A' + 1;
        } else {
            out[k++] = c - 'A' + 14;
        }
    } else if (c >= 'a' && c <= 'z') {
        if (text) {
            out[k++] = c - 'a' + 14;
        } else {
            out[k++] = 2;
            out[k++] = c - 'a' + 1;
        }
    } else if (c < 32) {
        out[k++] = 0;
        out[k++] = c;
    } else if (c <= 47) {
        out[k++] = 1;
        out[k++] = c - 33;
    } else if (c <= 64) {
        out[k++] = 1;
        out[k++] = c - 58 + 15;
    } else if (c <= 95) {
        out[k++] = 1;
        out[k++] = c - 91 + 22;
    } else {
        // '`' and '{' .. DEL share the third shift set with the other case's letters
        out[k++] = 2;
        out[k++] = (c == '`') ? 0 : c - 123 + 27;
    }
    return k;
}

char* ecc200Encodation(const unsigned char* data, int length, bool exact, int* count) {
    if (count) *count = 0;
    if (length < 0 || length > ECC200_MAX_INPUT || (length > 0 && !data)) return nullptr;
    char* letters = (char*)std::malloc(size_t(length) + 1);
    if (!letters) {
        std::printf("Malloc(%d) failed\n", length + 1);
        return nullptr;
    }
    letters[length] = 0;
    if (length == 0) return letters;

    const int cellCount = length * ECC200_MODES;
    tstCell* cells = (tstCell*)std::calloc(size_t(cellCount), sizeof(tstCell));
    if (!cells) {
        std::printf("Malloc(%d) failed\n", int(cellCount * sizeof(tstCell)));
        std::free(letters);
        return nullptr;
    }
    tOptimiser opt(data, length, exact, cells);
    opt.fill();

    int mode = ECC200_ASCII;
    int p = 0;
    int total = 0;
    while (p < length) {
        int chosen = NONE;
        int chosenValue = 0;
        for (int m = 0; m < ECC200_MODES; ++m) {
            if (opt.at(p, m).cost == 0) continue;
            const int v = opt.at(p, m).cost + SWITCH_COST[mode][m];
            if (chosen == NONE || v < chosenValue || (v == chosenValue && m == mode)) {
                chosen = m;
                chosenValue = v;
            }
        }
        if (exact) {
            const int asciiRest = opt.at(p, ECC200_ASCII).cost;
            if ((mode == ECC200_EDIFACT && asciiRest <= 2) ||
                ((mode == ECC200_C40 || mode == ECC200_TEXT || mode == ECC200_X12) && asciiRest <= 1))
                chosen = ECC200_ASCII;
        }
        if (p == 0) total = chosenValue;
        int run = opt.at(p, chosen).run;
        if (run < 1) run = 1;
        const bool closed = opt.at(p, chosen).closed;
        for (int k = 0; k < run && p < length; ++k) letters[p++] = ECC200_MODE_LETTERS[chosen];
        mode = closed ? ECC200_ASCII : chosen;
    }
    std::free(cells);
    if (count) *count = total;
    return letters;
}
