// Data Matrix codeword generation: the data in the given modes, then padding.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "datamatrix_codewords.h"
#include "datamatrix_internal.h"
#include "iec16022ecc200.h"

namespace {

const int LATCH_C40 = 230;
const int LATCH_B256 = 231;
const int UPPER_SHIFT = 235;
const int LATCH_X12 = 238;
const int LATCH_TEXT = 239;
const int LATCH_EDIFACT = 240;
const int UNLATCH = 254;
const int PAD = 129;
const int EDIFACT_UNLATCH = 31;

// Fills t with at most target codewords from source s. p_ is the next position. used_ is the
// position after the last data codeword, excluding a trailing unlatch and padding.
class tCodewordWriter {
public:
    tCodewordWriter(unsigned char* t, int target, const unsigned char* s) : t_(t), target_(target), s_(s) {}

    int position() const { return p_; }
    int room() const { return target_ - p_; }
    int used() const { return used_; }
    void markUsed() { used_ = p_; }

    // Refuses to write past target, so every mode stops with NO_FIT instead of overrunning.
    bool put(int v) {
        if (p_ >= target_) return false;
        t_[p_++] = (unsigned char)v;
        return true;
    }

    // Bytes [from, to) in ASCII.
    bool ascii(int from, int to) {
        for (int i = from; i < to; ++i) {
            const unsigned char c = s_[i];
            // Two digits share one codeword, 130 + their value: "42" becomes 172. Bytes from 128
            // take an upper shift and then c - 127. Any other byte becomes c + 1, so 'A' (65)
            // becomes 66.
            if (i + 1 < to && ecc200IsDigit(c) && ecc200IsDigit(s_[i + 1])) {
                if (!put(130 + (c - '0') * 10 + (s_[i + 1] - '0'))) return false;
                ++i;
            } else if (c >= 128) {
                if (!put(UPPER_SHIFT) || !put(c - 127)) return false;
            } else if (!put(c + 1)) {
                return false;
            }
        }
        markUsed();
        return true;
    }

    // A run of C40, Text or X12; ends back in ASCII.
    teEcc200Result textRun(int from, int to, int mode, bool atEnd) {
        const int latch = mode == ECC200_C40 ? LATCH_C40 : mode == ECC200_TEXT ? LATCH_TEXT : LATCH_X12;
        if (!put(latch)) return ECC200_NO_FIT;
        // values of the run; a byte yields at most 4
        const int length = to - from;
        // Each byte yields at most 4 values, plus one spare slot.
        const int valueBytes = int(sizeof(int)) * (length * 4 + 1);
        const int startBytes = int(sizeof(int)) * (length + 1);
        int* values = (int*)std::malloc(size_t(valueBytes));
        int* starts = (int*)std::malloc(size_t(startBytes));
        if (!values || !starts) {
            std::printf("Malloc(%d) failed\n", values ? startBytes : valueBytes);
            std::free(values);
            std::free(starts);
            return ECC200_INVALID;
        }
        int count = 0;
        teEcc200Result result = ECC200_OK;
        for (int i = 0; i < length && result == ECC200_OK; ++i) {
            const unsigned char c = s_[from + i];
            // starts[i] is the index of byte i's first value, so packTriples can back off to a
            // byte boundary.
            starts[i] = count;
            if (mode == ECC200_X12) {
                if (!ecc200IsX12(c)) {
                    std::fprintf(stderr, "Cannot encode char 0x%02X in X12\n", c);
                    result = ECC200_INVALID;
                } else if (c == 13) {
                    // X12 values: CR 0, '*' 1, '>' 2, space 3, digits 4 to 13, letters 14 to 39
                    // ('A' is 14, 'Z' is 39).
                    values[count++] = 0;
                } else if (c == '*') {
                    values[count++] = 1;
                } else if (c == '>') {
                    values[count++] = 2;
                } else if (c == ' ') {
                    values[count++] = 3;
                } else if (ecc200IsDigit(c)) {
                    values[count++] = c - '0' + 4;
                } else {
                    values[count++] = c - 'A' + 14;
                }
            } else {
                const int k = ecc200TextValues(c, mode == ECC200_TEXT, values + count);
                if (k == 0) {
                    std::fprintf(stderr, "Could not encode 0x%02X, should not happen\n", c);
                    result = ECC200_INVALID;
                }
                count += k;
            }
        }
        // Sentinel: the value count after the last byte.
        starts[length] = count;
        if (result == ECC200_OK) result = packTriples(values, starts, count, length, from, mode, atEnd);
        std::free(values);
        std::free(starts);
        return result;
    }

    // A run of EDIFACT; ends back in ASCII.
    teEcc200Result edifactRun(int from, int to) {
        // Every byte is checked before the latch is written, so an invalid run writes nothing.
        for (int i = from; i < to; ++i) {
            if (!ecc200IsEdifact(s_[i])) {
                std::fprintf(stderr, "Cannot encode char 0x%02X in EDIFACT\n", s_[i]);
                return ECC200_INVALID;
            }
        }
        if (!put(LATCH_EDIFACT)) return ECC200_NO_FIT;
        int k = from;
        for (;;) {
            // with fewer than three codewords left the reader is back in ASCII
            if (room() < 3) return ascii(k, to) ? ECC200_OK : ECC200_NO_FIT;
            const int left = to - k;
            if (left >= 4) {
                // Four 6-bit values fill three codewords exactly.
                packEdifact(k, 4, false);
                k += 4;
                continue;
            }
            if (left == 0) {
                // used is marked before the unlatch, so used counts only the data codewords.
                markUsed();
                put(EDIFACT_UNLATCH << 2);
                return ECC200_OK;
            }
            // The last 1 to 3 values go with the unlatch value. For example, 1 value + unlatch is
            // 12 bits, so 2 codewords; 3 values + unlatch is 24 bits, so 3 codewords.
            if (!packEdifact(k, left, true)) return ECC200_NO_FIT;
            markUsed();
            return ECC200_OK;
        }
    }

    // A run of Base 256 with its length header; ends in ASCII.
    teEcc200Result base256Run(int from, int to) {
        if (!put(LATCH_B256)) return ECC200_NO_FIT;
        const int length = to - from;
        // The length header is one byte below 250. Otherwise it is two bytes: length / 250 + 249
        // and length % 250. For example, 600 gives 251 and 100.
        if (length < 250) {
            if (!putRandomised255(length)) return ECC200_NO_FIT;
        } else {
            // The first header byte can be at most 255, so runs of 1750 bytes or more do not fit.
            if (length / 250 + 249 > 255) return ECC200_NO_FIT;
            if (!putRandomised255(length / 250 + 249) || !putRandomised255(length % 250)) return ECC200_NO_FIT;
        }
        // Every data byte is randomised with its own position.
        for (int i = from; i < to; ++i)
            if (!putRandomised255(s_[i])) return ECC200_NO_FIT;
        markUsed();
        return ECC200_OK;
    }

    void pad() {
        // The first pad is a plain 129; later pads are randomised by position. For example, at p_
        // = 10: 149 x 11 % 253 + 1 = 122, and 129 + 122 = 251 is kept because it is not above 254.
        if (p_ < target_) t_[p_++] = PAD;
        while (p_ < target_) {
            const int pseudo = ((149 * (p_ + 1)) % 253) + 1;
            int v = PAD + pseudo;
            if (v > 254) v -= 254;
            t_[p_++] = (unsigned char)v;
        }
    }

private:
    bool putRandomised255(int v) {
        // The pseudo-random offset depends on the 1-based codeword position. For example, value 5
        // at p_ = 0 gives 149 % 255 + 1 = 150, so 155 is written. Sums above 255 wrap by
        // subtracting 256.
        const int pseudo = ((149 * (p_ + 1)) % 255) + 1;
        const int r = v + pseudo;
        return put(r <= 255 ? r : r - 256);
    }

    // count values (1 to 4) of bytes from k, followed by the unlatch when asked.
    bool packEdifact(int k, int count, bool unlatch) {
        int v[4] = {0, 0, 0, 0};
        // Only the low 6 bits of each byte are kept. Values are packed most significant first into
        // a 24-bit group, and only the bytes that hold the n values are written.
        for (int i = 0; i < count; ++i) v[i] = s_[k + i] & 0x3F;
        int n = count;
        if (unlatch) v[n++] = EDIFACT_UNLATCH;
        const long bits = (long(v[0]) << 18) | (long(v[1]) << 12) | (long(v[2]) << 6) | long(v[3]);
        const int bytes = (n * 6 + 7) / 8;
        for (int i = 0; i < bytes; ++i)
            if (!put(int((bits >> (16 - 8 * i)) & 0xFF))) return false;
        return true;
    }

    // Every three values become two codewords holding 1600a + 40b + c + 1. For example, values 0,
    // 1, 2 give 43, written as 0x00 and 0x2B.
    teEcc200Result packTriples(const int* values, const int* starts, int count, int length, int from, int mode,
                               bool atEnd) {
        int full = count;
        int leftoverFrom = length;   // first byte (run index) left for ASCII
        int padded = 0;
        if (count % 3 != 0) {
            if (atEnd && count % 3 == 2 && mode != ECC200_X12) {
                padded = 1;   // a trailing shift 1 completes the last triple
            } else {
                // back off to the last byte boundary that starts a triple
                full = 0;
                leftoverFrom = 0;
                // Searches down from the sentinel. starts[0] is 0, so the search always stops, at
                // worst leaving the whole run to ASCII.
                for (int i = length; i >= 0; --i) {
                    if (starts[i] % 3 == 0 && starts[i] <= count) {
                        full = starts[i];
                        leftoverFrom = i;
                        break;
                    }
                }
            }
        }
        for (int i = 0; i < full + padded; i += 3) {
            const int a = values[i];
            // Past full, a value reads as 0, which is the padding shift when padded is 1.
            const int b = (i + 1 < full) ? values[i + 1] : 0;
            const int c = (i + 2 < full) ? values[i + 2] : 0;
            const int v = 1600 * a + 40 * b + c + 1;
            // Room for both codewords is checked before either is written, so no half triple is
            // left.
            if (room() < 2) return ECC200_NO_FIT;
            put(v >> 8);
            put(v & 0xFF);
        }
        const bool leftover = leftoverFrom < length;
        if (!leftover && atEnd) {
            markUsed();
            // final unlatch; a single codeword left is an implied one
            if (room() >= 2) put(UNLATCH);
            return ECC200_OK;
        }
        markUsed();
        // With exactly one codeword left the unlatch is omitted. The leftover bytes are then
        // written in ASCII.
        if (room() != 1 && !put(UNLATCH)) return ECC200_NO_FIT;
        return ascii(from + leftoverFrom, from + length) ? ECC200_OK : ECC200_NO_FIT;
    }

    unsigned char* t_;
    int target_;
    const unsigned char* s_;
    int p_ = 0;
    int used_ = 0;
};

int modeOfLetter(char letter) {
    // The index of the upper-cased letter in ECC200_MODE_LETTERS, or -1. A NUL is excluded
    // separately because strchr finds the string's terminator for it.
    const char* hit = std::strchr(ECC200_MODE_LETTERS, std::toupper((unsigned char)letter));
    return (hit && letter) ? int(hit - ECC200_MODE_LETTERS) : -1;
}

} // namespace

// encoding holds one mode letter per source byte. Each run of equal letters is encoded in that
// mode, and atEnd tells the mode whether the run ends the data. On success, used receives the data
// codewords and the rest of t is padded.
teEcc200Result ecc200EncodeCodewords(unsigned char* t, int target, const unsigned char* s, int length,
                                     const char* encoding, int* used) {
    // Null buffers, negative sizes, or a null source with a positive length are refused before
    // anything is written.
    if (!t || target < 0 || length < 0 || (length > 0 && !s)) return ECC200_INVALID;
    if (!encoding || std::strlen(encoding) < size_t(length)) {
        std::fprintf(stderr, "Encoding string too short\n");
        return ECC200_INVALID;
    }
    for (int i = 0; i < length; ++i) {
        if (modeOfLetter(encoding[i]) < 0) {
            std::fprintf(stderr, "Unknown encoding %c\n", encoding[i]);
            return ECC200_INVALID;
        }
    }
    // no mode packs more than two bytes into a codeword
    if (length > 2 * target || length > 4 * ECC200_MAX_INPUT) return ECC200_NO_FIT;
    tCodewordWriter w(t, target, s);
    int i = 0;
    while (i < length) {
        const int mode = modeOfLetter(encoding[i]);
        int j = i + 1;
        while (j < length && modeOfLetter(encoding[j]) == mode) ++j;
        const bool atEnd = j == length;
        teEcc200Result r = ECC200_OK;
        switch (mode) {
        case ECC200_ASCII: r = w.ascii(i, j) ? ECC200_OK : ECC200_NO_FIT; break;
        case ECC200_C40:
        case ECC200_TEXT:
        case ECC200_X12: r = w.textRun(i, j, mode, atEnd); break;
        case ECC200_EDIFACT: r = w.edifactRun(i, j); break;
        default: r = w.base256Run(i, j); break;
        }
        if (r != ECC200_OK) return r;
        i = j;
    }
    // Taken before padding, so it excludes pad codewords.
    if (used) *used = w.used();
    w.pad();
    return ECC200_OK;
}

extern "C" int ecc200encode(unsigned char* codewords, int target, const unsigned char* data, int length,
                            const char* encoding, int* used) {
    // Returns 1 only on ECC200_OK. NO_FIT and INVALID both become 0.
    return ecc200EncodeCodewords(codewords, target, data, length, encoding, used) == ECC200_OK ? 1 : 0;
}
