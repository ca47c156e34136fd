#pragma once
// LZSS coder: flag bit 1 and an 8-bit literal, or flag bit 0, an ei-bit ring
// position and an ej-bit length (copy of length + 2 bytes); bits most
// significant first; no end marker.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct lzss_state {
    uint8_t* buffer;   // ring buffer: N bytes for decoding, 2N for encoding
    int ei;            // position bits
    int ej;            // length bits
    unsigned n;        // window size, 2^ei
    unsigned f;        // longest match, 2^ej + 1
    unsigned long in_count;
    unsigned long out_count;
    unsigned enc_bit_buffer;
    unsigned enc_bit_mask;
    unsigned dec_bit_buffer;
    unsigned dec_bit_mask;
} lzss_state;

// Input: next byte 0..255, -1 at the end, -2 on error.  Output: 0, or -2
// (decoder) / -1 (encoder) on error.
typedef struct lzss_io {
    int (*rd)(void* ctx);
    void* rd_ctx;
    int (*wr)(int byte, void* ctx);
    void* wr_ctx;
} lzss_io;

int lzss_init(lzss_state* state, int ei, int ej);
int lzss_alloc_buffer(lzss_state* state);
void lzss_free_buffer(lzss_state* state);
int lzss_decode(lzss_state* state, lzss_io* io);
int lzss_encode(lzss_state* state, lzss_io* io);

#ifdef __cplusplus
}
#endif
