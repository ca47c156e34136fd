#pragma once
// Data Matrix ECC 200 encoder (ISO/IEC 16022): mode optimisation, symbol
// size choice, Reed-Solomon error correction and module placement.
//
// Encodation strings name the mode of every input byte with one letter of
// "ACTXEB": A ASCII, C C40, T Text, X X12, E EDIFACT, B Base 256.
// Messages go to the standard error stream.
#ifdef __cplusplus
extern "C" {
#endif

// Options of iec16022ecc200_opts: two one-byte flags.
typedef struct {
    unsigned char squareOnly;   // non-zero: only square symbol sizes are chosen
    unsigned char noQuietZone;  // non-zero: the grid has no light border
} tstEcc200Options;

// Largest input the mode optimiser takes (bytes).
#define ECC200_MAX_INPUT 3116

// Encodes `length` bytes of `data` into a module grid of *W x *H bytes
// (row-major, top row first, 1 dark, 0 light), allocated with malloc and
// freed by the caller with free(); null on failure.
//  W, H      in: the wanted symbol size in columns and rows (0: choose);
//            out: the grid size (quiet zone included).  W == H (the same
//            variable) also asks for a square symbol.
//  encoding  in: a given encodation string or null; out: the string used
//            (when the encoder made it, it is malloc'ed and freed by the caller).
//  used      codewords of data before the final unlatch and padding.
//  capacity  data codewords of the chosen size.
//  eccCount  error correction codewords of the chosen size.
// Every pointer except data may be null.
unsigned char* iec16022ecc200_opts(int* W, int* H, char** encoding, int length,
                                   const unsigned char* data, int* used, int* capacity,
                                   int* eccCount, tstEcc200Options options);

// Encodes `length` bytes in the modes of `encoding` into exactly `target`
// codewords (padding what is left); 1 on success, 0 when the data does not
// fit or a byte cannot be encoded in its mode.  *used (when given) receives
// the codewords of data before the final unlatch and padding.
int ecc200encode(unsigned char* codewords, int target, const unsigned char* data, int length,
                 const char* encoding, int* used);

#ifdef __cplusplus
}
#endif
