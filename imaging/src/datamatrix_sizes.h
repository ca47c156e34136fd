#pragma once
// The ECC 200 symbol sizes (ISO/IEC 16022 symbol attributes).
struct tstEcc200Size {
    int rows;            // symbol rows
    int columns;         // symbol columns
    int regionRows;      // rows of one data region, finder pattern included
    int regionColumns;   // columns of one data region, finder pattern included
    int dataCodewords;   // data codewords of the symbol
    int blockData;       // data codewords per interleaved block
    int blockEcc;        // error correction codewords per block
};

// In order of increasing capacity (rows x columns).
extern const tstEcc200Size ECC200_SIZES[];
extern const int ECC200_SIZE_COUNT;

// Interleaved blocks of a size: (data codewords + 2) / block size.
inline int ecc200Blocks(const tstEcc200Size& s) { return (s.dataCodewords + 2) / s.blockData; }
inline int ecc200EccCount(const tstEcc200Size& s) { return ecc200Blocks(s) * s.blockEcc; }
