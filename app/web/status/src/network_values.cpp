/*
 * Checks network form values before they reach the settings files, and derives the WPA key from
 * name and passphrase with OpenSSL's PBKDF2. wpaPresharedKey reuses the SSID and passphrase
 * checks, so it returns empty for anything they refuse, as well as when OpenSSL fails.
 */
#include "network_values.h"

#include <openssl/evp.h>

namespace webstatus {

namespace {

constexpr size_t kMaxSsidBytes = 32;
constexpr size_t kMinPassphrase = 8;
constexpr size_t kMaxPassphrase = 63;
constexpr int kPbkdf2Rounds = 4096;
constexpr size_t kKeyBytes = 32;

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

} // namespace

bool isDottedQuadOrEmpty(const tString& text) {
    if (text.empty()) return true;
    int parts = 0;
    size_t i = 0;
    while (true) {
        size_t digits = 0;
        unsigned value = 0;
        // At most three digits per part, so in "1.2.3.1234" the last part stops after "123" and
        // then fails on the "4", which is not a dot.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 3) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
            ++i;
            ++digits;
        }
        // The leading-zero test looks at the part's first digit: "010" fails, a lone "0" passes.
        if (digits == 0 || value > 255 || (digits > 1 && text[i - digits] == '0')) return false;
        ++parts;
        if (i == text.size()) return parts == 4;
        // A fifth part is refused here: after four parts only the end of the text is accepted, so
        // "1.2.3.4.5" fails at the fourth dot.
        if (text[i] != '.' || parts == 4) return false;
        ++i;
    }
}

bool isValidSsid(const tString& ssid) {
    if (ssid.empty() || ssid.size() > kMaxSsidBytes) return false;
    for (unsigned char c : ssid)
        if (isControl(c)) return false;
    return true;
}

bool isValidPassphrase(const tString& passphrase) {
    if (passphrase.size() < kMinPassphrase || passphrase.size() > kMaxPassphrase) return false;
    for (unsigned char c : passphrase)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

tString wpaPresharedKey(const tString& ssid, const tString& passphrase) {
    if (!isValidSsid(ssid) || !isValidPassphrase(passphrase)) return tString();
    unsigned char key[kKeyBytes];
    if (PKCS5_PBKDF2_HMAC_SHA1(passphrase.data(), static_cast<int>(passphrase.size()),
                               reinterpret_cast<const unsigned char*>(ssid.data()), static_cast<int>(ssid.size()),
                               kPbkdf2Rounds, static_cast<int>(kKeyBytes), key) != 1)
        return tString();
    static const char kHex[] = "0123456789abcdef";
    tString hex;
    for (unsigned char b : key) {
        hex += kHex[b >> 4];
        hex += kHex[b & 0xf];
    }
    return hex;
}

} // namespace webstatus
