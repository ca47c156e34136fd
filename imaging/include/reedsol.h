#pragma once
// Reed-Solomon coding over GF(2^m), m <= 8, as Data Matrix ECC 200 uses it.
//
// rs_init builds the field from its primitive polynomial (the highest set bit
// gives the field size; 301 = 0x12D is the Data Matrix field) and the
// generator polynomial with the roots a^first .. a^(first + count - 1).
// rs_encode and rs_correct use the state of the last rs_init on the calling
// thread (each thread keeps its own).
#ifdef __cplusplus
extern "C" {
#endif

void rs_init(int primitivePolynomial, int errorCodewords, int firstRoot);

// Error codewords of `length` data codewords, highest-order first, into ecc
// (into data + length when ecc is null).  Writes nothing without a valid rs_init.
void rs_encode(int length, const unsigned char* data, unsigned char* ecc);

// Corrects a block of `length` data codewords followed by its error codewords
// in place: 0 when no error is found, the number of corrected codewords, or
// -1 when the block cannot be corrected (or no valid rs_init was made).
int rs_correct(int length, unsigned char* block);

#ifdef __cplusplus
}
#endif
