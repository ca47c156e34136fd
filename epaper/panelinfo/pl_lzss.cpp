// LZSS coder with a ring buffer of 2^ei bytes and matches of 2 to 2^ej + 1
// bytes.
#include "pl_lzss.h"

#include <cstdlib>
#include <cstring>

namespace {

// The coder needs an allocated buffer and a window larger than the longest match; with ei 7 and ej
// 4, n is 128 and f is 17.
bool usable(const lzss_state* s) { return s && s->buffer && s->n >= 2 && s->f >= 2 && s->f < s->n; }

// Next bit of the input, most significant first: 0/1, -1 at the end, -2 on
// error.
int getBit(lzss_state* s, lzss_io* io) {
    // A mask of 0 means the current byte is used up; the next byte is loaded and read from its top
    // bit, and a negative rd result (-1 at the end, -2 on error) is passed straight up.
    if (s->dec_bit_mask == 0) {
        int c = io->rd(io->rd_ctx);
        if (c < 0) return c;
        ++s->in_count;
        s->dec_bit_buffer = unsigned(c) & 0xFF;
        s->dec_bit_mask = 0x80;
    }
    int bit = (s->dec_bit_buffer & s->dec_bit_mask) ? 1 : 0;
    s->dec_bit_mask >>= 1;
    return bit;
}

// Builds the value most significant bit first; on a negative status *value is left unchanged.
int getBits(lzss_state* s, lzss_io* io, int count, unsigned* value) {
    unsigned v = 0;
    for (int i = 0; i < count; ++i) {
        int b = getBit(s, io);
        if (b < 0) return b;
        v = (v << 1) | unsigned(b);
    }
    *value = v;
    return 0;
}

// Sets the masked bit, then sends the byte once all 8 bits are in and restarts at the top bit;
// only a wr return of exactly -1 counts as failure.
int putBit(lzss_state* s, lzss_io* io, int bit) {
    if (bit) s->enc_bit_buffer |= s->enc_bit_mask;
    s->enc_bit_mask >>= 1;
    if (s->enc_bit_mask == 0) {
        if (io->wr(int(s->enc_bit_buffer), io->wr_ctx) == -1) return -1;
        ++s->out_count;
        s->enc_bit_buffer = 0;
        s->enc_bit_mask = 0x80;
    }
    return 0;
}

int putBits(lzss_state* s, lzss_io* io, int count, unsigned value) {
    for (int i = count - 1; i >= 0; --i)
        if (putBit(s, io, int((value >> i) & 1))) return -1;
    return 0;
}

// Reads input bytes into buffer[from..limit); returns the end reached, or -1
// on an input error.
long fill(lzss_state* s, lzss_io* io, unsigned from, unsigned limit) {
    unsigned end = from;
    while (end < limit) {
        int c = io->rd(io->rd_ctx);
        // An end of input stops the fill and returns the position reached, while any other
        // negative code is an input error.
        if (c == -1) break;
        if (c < 0) return -1;
        s->buffer[end++] = uint8_t(c);
        ++s->in_count;
    }
    return long(end);
}

} // namespace

extern "C" {

// Derives n = 2^ei and f = 2^ej + 1, for example 128 and 17 from 7 and 4; an exponent outside 0 to
// 31 gives n 0, which usable and lzss_alloc_buffer reject. The buffer is left null for the caller
// to allocate or supply.
int lzss_init(lzss_state* s, int ei, int ej) {
    if (!s) return -1;
    s->buffer = nullptr;
    s->ei = ei;
    s->ej = ej;
    s->n = (ei >= 0 && ei < 32) ? (1u << ei) : 0;
    s->f = ((ej >= 0 && ej < 32) ? (1u << ej) : 0) + 1;
    s->in_count = s->out_count = 0;
    s->enc_bit_buffer = 0;
    s->enc_bit_mask = 0x80;
    s->dec_bit_buffer = 0;
    // The decoder mask starts at 0 so that the first getBit fetches a byte; the encoder mask
    // starts at the top bit.
    s->dec_bit_mask = 0;
    return 0;
}

int lzss_alloc_buffer(lzss_state* s) {
    // Allocates 2n bytes, the encoder's need; the decoder uses only the first n of them.
    if (!s || s->n == 0 || s->n > (1u << 24)) return -1;
    s->buffer = static_cast<uint8_t*>(malloc(size_t(s->n) * 2));
    return s->buffer ? 0 : -1;
}

void lzss_free_buffer(lzss_state* s) {
    if (!s) return;
    // The pointer is nulled after free, so a second call frees nothing.
    free(s->buffer);
    s->buffer = nullptr;
}

// Runs until the input ends. An end met at any field returns 0, so the zero padding of the last
// byte ends decoding whenever it is too short to hold a whole token.
int lzss_decode(lzss_state* s, lzss_io* io) {
    if (!usable(s) || !io || !io->rd || !io->wr) return -1;
    const unsigned n = s->n;
    // The window starts zeroed and r starts at n - f, the same as the encoder's first position, so
    // a match into that zero history decodes to the same bytes.
    memset(s->buffer, 0, n);
    unsigned r = n - s->f;
    for (;;) {
        unsigned flag;
        int st = getBits(s, io, 1, &flag);
        if (st == -1) return 0;
        if (st < 0) return -1;
        if (flag) {
            unsigned c;
            st = getBits(s, io, 8, &c);
            if (st == -1) return 0;
            if (st < 0) return -1;
            // Only -2 from wr aborts decoding, the decoder's output error code.
            if (io->wr(int(c), io->wr_ctx) == -2) return -1;
            ++s->out_count;
            s->buffer[r] = uint8_t(c);
            // n is a power of two, so masking with n - 1 wraps the ring position.
            r = (r + 1) & (n - 1);
        } else {
            unsigned i, j;
            st = getBits(s, io, s->ei, &i);
            if (st == -1) return 0;
            if (st < 0) return -1;
            st = getBits(s, io, s->ej, &j);
            if (st == -1) return 0;
            if (st < 0) return -1;
            // Copies j + 2 bytes (j 0 gives 2, j 15 gives 17 = f). Each byte is stored as it is
            // written, so a source overlapping r repeats bytes that were just produced.
            for (unsigned k = 0; k <= j + 1; ++k) {
                uint8_t c = s->buffer[(i + k) & (n - 1)];
                if (io->wr(c, io->wr_ctx) == -2) return -1;
                ++s->out_count;
                s->buffer[r] = c;
                r = (r + 1) & (n - 1);
            }
        }
    }
}

// Greedy coder: for each position r it finds the longest earlier match within n - f bytes and
// writes a literal or a reference. The 2n buffer holds n - f zero bytes of history followed by
// input.
int lzss_encode(lzss_state* s, lzss_io* io) {
    if (!usable(s) || !io || !io->rd || !io->wr) return -1;
    const unsigned n = s->n, f = s->f;
    uint8_t* buf = s->buffer;
    // This zero history mirrors the decoder's zeroed window, so early matches may point into it.
    memset(buf, 0, n - f);
    long end = fill(s, io, n - f, 2 * n);
    if (end < 0) return -1;
    unsigned bufferEnd = unsigned(end);
    unsigned r = n - f, start = 0;
    while (r < bufferEnd) {
        // A match is capped at f bytes and at the input left, so the last bytes of the input never
        // match past its end.
        unsigned limit = bufferEnd - r < f ? bufferEnd - r : f;
        unsigned bestLength = 1, bestPos = 0;
        // Searches from r - 1 down to start; start and r both advance by the same length, so the
        // window stays n - f bytes long. A later candidate must be strictly longer, so the nearest
        // match of a given length wins.
        for (unsigned i = r; i-- > start;) {
            unsigned len = 0;
            while (len < limit && buf[i + len] == buf[r + len]) ++len;
            if (len > bestLength) {
                bestLength = len;
                bestPos = i;
                if (len == limit) break;
            }
        }
        // bestLength starts at 1, so a one-byte match never wins and a reference always covers at
        // least 2 bytes.
        if (bestLength <= 1) {
            if (putBit(s, io, 1) || putBits(s, io, 8, buf[r])) return -1;
            bestLength = 1;
        } else {
            // Buffer index and decoder ring position agree modulo n, since both start at n - f and
            // every slide moves by n; the length is sent minus 2.
            if (putBit(s, io, 0) || putBits(s, io, s->ei, bestPos & (n - 1)) ||
                putBits(s, io, s->ej, bestLength - 2))
                return -1;
        }
        r += bestLength;
        start += bestLength;
        // Slides once fewer than f bytes of lookahead are guaranteed. With n 128 and f 17 this
        // happens at r >= 239, and start = r - 111 is then at least 128, so subtracting n cannot
        // wrap.
        if (r >= 2 * n - f) {
            memmove(buf, buf + n, n);
            bufferEnd -= n;
            r -= n;
            start -= n;
            end = fill(s, io, bufferEnd, 2 * n);
            if (end < 0) return -1;
            bufferEnd = unsigned(end);
        }
    }
    // Sends a partly filled last byte; its unused low bits stay zero.
    if (s->enc_bit_mask != 0x80) {
        if (io->wr(int(s->enc_bit_buffer), io->wr_ctx) == -1) return -1;
        ++s->out_count;
        s->enc_bit_buffer = 0;
        s->enc_bit_mask = 0x80;
    }
    return 0;
}

} // extern "C"
