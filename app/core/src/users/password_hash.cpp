/*
 * Hashes passwords with PBKDF2-HMAC-SHA256 and checks them against stored text. passwordHash joins
 * scheme, round count, hex salt and hex hash with '$', using a fresh 16-byte random salt, and
 * returns an empty string when OpenSSL fails. passwordMatches parses that form, re-derives with
 * the stored salt and rounds and compares in constant time. A bare 40-digit hex text is taken as
 * the legacy form and answered with YesLegacy, so the caller can store a new hash.
 */
#include "core/password_hash.h"

#include "core/dfi_ovra_log.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr const char* SCHEME = "pbkdf2-sha256";
constexpr size_t SALT_BYTES = 16;
constexpr size_t HASH_BYTES = 32;
constexpr size_t LEGACY_DIGITS = 40;
// This program has only ever written PASSWORD_HASH_ITERATIONS rounds.  A
// stored count far from it is a damaged or hostile entry, not a setting: a
// large one would stall every log-in checked against it.
constexpr long MIN_ITERATIONS = PASSWORD_HASH_ITERATIONS / 2;
constexpr long MAX_ITERATIONS = PASSWORD_HASH_ITERATIONS * 2;

std::string toHex(const unsigned char* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts upper- and lower-case digits and refuses empty or odd-length text. Example: "0aF3" gives
// the bytes 0x0a and 0xf3.
bool fromHex(const std::string& s, std::vector<unsigned char>* out) {
    if (s.empty() || s.size() % 2) return false;
    out->clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        const int hi = hexValue(s[i]), lo = hexValue(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(static_cast<unsigned char>(hi << 4 | lo));
    }
    return true;
}

bool derive(const tString& password, const unsigned char* salt, size_t saltLen, int iterations,
            unsigned char* out, size_t outLen) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt,
                             static_cast<int>(saltLen), iterations, EVP_sha256(),
                             static_cast<int>(outLen), out) == 1;
}

// CRYPTO_memcmp takes the same time wherever the bytes differ, so a comparison does not reveal how
// much of a hash matched.
bool sameBytes(const void* a, const void* b, size_t n) { return CRYPTO_memcmp(a, b, n) == 0; }

tPasswordMatch matchesLegacy(const tString& password, const tString& stored) {
    std::vector<unsigned char> want;
    if (!fromHex(stored, &want)) return tPasswordMatch::No;
    std::vector<unsigned char> got;
    // Text that is not hex leaves got empty, and the size test below then answers No.
    fromHex(password.sha1(true), &got);
    return got.size() == want.size() && sameBytes(got.data(), want.data(), want.size())
               ? tPasswordMatch::YesLegacy
               : tPasswordMatch::No;
}

} // namespace

tString passwordHash(const tString& password) {
    unsigned char salt[SALT_BYTES];
    unsigned char hash[HASH_BYTES];
    if (RAND_bytes(salt, sizeof salt) != 1) return tString();
    if (!derive(password, salt, sizeof salt, PASSWORD_HASH_ITERATIONS, hash, sizeof hash)) return tString();
    return tString(std::string(SCHEME) + "$" + std::to_string(PASSWORD_HASH_ITERATIONS) + "$" +
                   toHex(salt, sizeof salt) + "$" + toHex(hash, sizeof hash));
}

tPasswordMatch passwordMatches(const tString& password, const tString& stored) {
    // Exactly 40 characters without '$' mark the legacy form; anything else must parse as the
    // current scheme.
    if (stored.size() == LEGACY_DIGITS && stored.find('$') == std::string::npos)
        return matchesLegacy(password, stored);

    // scheme$iterations$salt$hash
    const size_t a = stored.find('$');
    // The text before the first '$' must equal the whole scheme name, so a prefix or a longer name
    // fails.
    if (a == std::string::npos || stored.compare(0, a, SCHEME) != 0) return tPasswordMatch::No;
    const size_t b = stored.find('$', a + 1);
    if (b == std::string::npos) return tPasswordMatch::No;
    const size_t c = stored.find('$', b + 1);
    if (c == std::string::npos) return tPasswordMatch::No;
    const std::string count = stored.substr(a + 1, b - a - 1);
    if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos) return tPasswordMatch::No;
    std::vector<unsigned char> salt, want;
    // The salt may be any non-empty even-length hex text, but the hash must decode to exactly
    // HASH_BYTES, the length compared below.
    if (!fromHex(stored.substr(b + 1, c - b - 1), &salt) || !fromHex(stored.substr(c + 1), &want) ||
        want.size() != HASH_BYTES)
        return tPasswordMatch::No;
    // At most 8 digits are read: anything longer is out of range anyway.
    const long iterations = count.size() > 8 ? MAX_ITERATIONS + 1 : std::stol(count);
    if (iterations < MIN_ITERATIONS || iterations > MAX_ITERATIONS) {
        dfi_ovra_log("cfg: stored password refused as damaged (%s rounds, this program writes %d)",
                     count.size() > 8 ? "too many" : count.c_str(), PASSWORD_HASH_ITERATIONS);
        return tPasswordMatch::No;
    }
    unsigned char got[HASH_BYTES];
    if (!derive(password, salt.data(), salt.size(), static_cast<int>(iterations), got, sizeof got))
        return tPasswordMatch::No;
    return sameBytes(got, want.data(), HASH_BYTES) ? tPasswordMatch::Yes : tPasswordMatch::No;
}
