// Reed-Solomon coder over GF(2^m) for the Data Matrix encoder.
#include "reedsol.h"

#include <cstring>

namespace {

const int RS_MAX_FIELD = 256;

// Field tables and generator polynomial of the last rs_init on this thread.
struct tstRsState {
    int symbols = 0;                   // field size - 1 (0: no valid state)
    int firstRoot = 0;
    int errorCodewords = 0;
    int log[RS_MAX_FIELD];
    int alog[RS_MAX_FIELD];
    int generator[RS_MAX_FIELD];       // coefficient k of x^k; generator[errorCodewords] = 1
};

thread_local tstRsState g_rs;

int gfMul(int a, int b) {
    if (a == 0 || b == 0) return 0;
    return g_rs.alog[(g_rs.log[a] + g_rs.log[b]) % g_rs.symbols];
}

int gfDiv(int a, int b) {
    if (a == 0) return 0;
    return g_rs.alog[(g_rs.log[a] - g_rs.log[b] + g_rs.symbols) % g_rs.symbols];
}

// a^e for any integer e.
int gfPow(int e) {
    e %= g_rs.symbols;
    if (e < 0) e += g_rs.symbols;
    return g_rs.alog[e];
}

// Value of the polynomial (coefficient k of x^k in p[k], degree < count) at x.
int polyEval(const int* p, int count, int x) {
    int v = 0;
    for (int k = count - 1; k >= 0; --k) v = gfMul(v, x) ^ p[k];
    return v;
}

} // namespace

extern "C" void rs_init(int primitivePolynomial, int errorCodewords, int firstRoot) {
    g_rs.symbols = 0;
    int degree = 0;
    for (int b = 31; b > 0; --b) {
        if (primitivePolynomial & (1 << b)) {
            degree = b;
            break;
        }
    }
    if (degree < 2 || degree > 8) return;
    const int fieldSize = 1 << degree;
    if (errorCodewords < 1 || errorCodewords >= fieldSize) return;

    int x = 1;
    for (int i = 0; i < fieldSize - 1; ++i) {
        g_rs.alog[i] = x;
        g_rs.log[x] = i;
        x <<= 1;
        if (x & fieldSize) x ^= primitivePolynomial;
    }
    g_rs.log[0] = 0;
    // A polynomial that is not primitive does not run through every element.
    for (int i = 1; i < fieldSize - 1; ++i)
        if (g_rs.alog[i] == 1) return;
    g_rs.symbols = fieldSize - 1;
    g_rs.firstRoot = firstRoot;
    g_rs.errorCodewords = errorCodewords;

    // generator = product of (x + a^(firstRoot + i))
    std::memset(g_rs.generator, 0, sizeof(g_rs.generator));
    g_rs.generator[0] = 1;
    for (int i = 0; i < errorCodewords; ++i) {
        const int root = gfPow(firstRoot + i);
        for (int k = i + 1; k > 0; --k) g_rs.generator[k] = g_rs.generator[k - 1] ^ gfMul(g_rs.generator[k], root);
        g_rs.generator[0] = gfMul(g_rs.generator[0], root);
    }
}

extern "C" void rs_encode(int length, const unsigned char* data, unsigned char* ecc) {
    if (g_rs.symbols == 0 || !data || length < 0) return;
    const int n = g_rs.errorCodewords;
    unsigned char* out = ecc ? ecc : const_cast<unsigned char*>(data) + length;
    // remainder register: out[0] is the coefficient of x^(n-1)
    int reg[RS_MAX_FIELD];
    for (int k = 0; k < n; ++k) reg[k] = 0;
    for (int i = 0; i < length; ++i) {
        const int feedback = data[i] ^ reg[0];
        for (int k = 0; k < n - 1; ++k) reg[k] = reg[k + 1] ^ gfMul(feedback, g_rs.generator[n - 1 - k]);
        reg[n - 1] = gfMul(feedback, g_rs.generator[0]);
    }
    for (int k = 0; k < n; ++k) out[k] = (unsigned char)reg[k];
}

extern "C" int rs_correct(int length, unsigned char* block) {
    if (g_rs.symbols == 0 || !block || length < 0) return -1;
    const int n = g_rs.errorCodewords;
    const int total = length + n;
    if (total > g_rs.symbols) return -1;
    for (int i = 0; i < total; ++i)
        if (block[i] > g_rs.symbols) return -1;

    // Syndromes S_j = c(a^(firstRoot + j)); block[i] is the coefficient of x^(total-1-i).
    int syndrome[RS_MAX_FIELD];
    bool clean = true;
    for (int j = 0; j < n; ++j) {
        const int x = gfPow(g_rs.firstRoot + j);
        int v = 0;
        for (int i = 0; i < total; ++i) v = gfMul(v, x) ^ block[i];
        syndrome[j] = v;
        if (v) clean = false;
    }
    if (clean) return 0;

    // Berlekamp-Massey: error locator lambda (coefficient k of x^k).
    int lambda[RS_MAX_FIELD] = {1};
    int prev[RS_MAX_FIELD] = {1};
    int errors = 0;
    int shift = 1;
    int prevDiscrepancy = 1;
    for (int r = 0; r < n; ++r) {
        int d = syndrome[r];
        for (int k = 1; k <= errors; ++k) d ^= gfMul(lambda[k], syndrome[r - k]);
        if (d == 0) {
            ++shift;
            continue;
        }
        int saved[RS_MAX_FIELD];
        std::memcpy(saved, lambda, sizeof(saved));
        const int scale = gfDiv(d, prevDiscrepancy);
        for (int k = 0; k + shift <= n; ++k) lambda[k + shift] ^= gfMul(scale, prev[k]);
        if (2 * errors <= r) {
            errors = r + 1 - errors;
            std::memcpy(prev, saved, sizeof(prev));
            prevDiscrepancy = d;
            shift = 1;
        } else {
            ++shift;
        }
    }
    if (errors == 0 || 2 * errors > n) return -1;

    // Error evaluator omega = syndrome(x) * lambda(x) mod x^n.
    int omega[RS_MAX_FIELD];
    for (int k = 0; k < n; ++k) {
        int v = 0;
        for (int i = 0; i <= k && i <= errors; ++i) v ^= gfMul(lambda[i], syndrome[k - i]);
        omega[k] = v;
    }
    // Formal derivative of lambda.
    int derivative[RS_MAX_FIELD];
    for (int k = 0; k < errors; ++k) derivative[k] = ((k + 1) & 1) ? lambda[k + 1] : 0;

    // Chien search over the positions of the block, Forney for the values.
    int positions[RS_MAX_FIELD];
    int values[RS_MAX_FIELD];
    int found = 0;
    for (int i = 0; i < total; ++i) {
        const int power = total - 1 - i;            // locator X = a^power
        const int xInv = gfPow(-power);
        if (polyEval(lambda, errors + 1, xInv) != 0) continue;
        const int denominator = polyEval(derivative, errors, xInv);
        if (denominator == 0) return -1;
        // e = X^(1 - firstRoot) * omega(X^-1) / lambda'(X^-1)
        const int numerator = gfMul(gfPow(power * (1 - g_rs.firstRoot)), polyEval(omega, n, xInv));
        positions[found] = i;
        values[found] = gfDiv(numerator, denominator);
        ++found;
    }
    if (found != errors) return -1;
    for (int k = 0; k < found; ++k) block[positions[k]] = (unsigned char)(block[positions[k]] ^ values[k]);
    return found;
}
