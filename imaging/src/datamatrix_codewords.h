#pragma once
// Codeword generation with a result that tells a data overflow from bad input.

enum teEcc200Result {
    ECC200_OK = 0,
    ECC200_NO_FIT,    // the data does not fit the target codeword count
    ECC200_INVALID    // bad encodation string or a byte its mode cannot encode (message printed)
};

teEcc200Result ecc200EncodeCodewords(unsigned char* t, int target, const unsigned char* s, int length,
                                     const char* encoding, int* used);
