#pragma once
// Shared pieces of the Data Matrix encoder: mode numbers, character sets
// and the mode optimiser.

enum teEcc200Mode { ECC200_ASCII = 0, ECC200_C40, ECC200_TEXT, ECC200_X12, ECC200_EDIFACT, ECC200_B256,
                    ECC200_MODES };

// Letters of the modes in the order above.
extern const char ECC200_MODE_LETTERS[];

inline bool ecc200IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool ecc200IsX12(unsigned char c) {
    return c == 13 || c == '*' || c == '>' || c == ' ' || ecc200IsDigit(c) || (c >= 'A' && c <= 'Z');
}
inline bool ecc200IsEdifact(unsigned char c) { return c >= 32 && c <= 94; }

// C40 (text false) or Text (text true) values of one byte into out (at most
// 4); the number of values.
int ecc200TextValues(unsigned char c, bool text, int* out);

// Mode of each byte for `length` bytes: a malloc'ed zero-terminated string of
// mode letters (empty for no data), or null when the input is longer than
// ECC200_MAX_INPUT or memory runs out.  *count receives the codewords the
// data needs.  The exact variant counts for a symbol that ends right after
// the data (implied returns to ASCII instead of unlatching).
char* ecc200Encodation(const unsigned char* data, int length, bool exact, int* count);
