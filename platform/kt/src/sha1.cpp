/*
 * Wraps OpenSSL's EVP digest for SHA-1 and adds hex and Base64 helpers. Each SHA1 object owns one
 * digest context: Input feeds bytes, ResultRaw finishes and resets so the object can hash the next
 * text, and Result gives the same digest as lower-case hex.
 */
#include "kt/sha1.h"

#include "kt/tString.h"

#include <openssl/evp.h>

struct SHA1::Impl {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
};

SHA1::SHA1() : impl_(new Impl) { Reset(); }

SHA1::~SHA1() {
    EVP_MD_CTX_free(impl_->ctx);
    delete impl_;
}

void SHA1::Reset() { EVP_DigestInit_ex(impl_->ctx, EVP_sha1(), nullptr); }

void SHA1::Input(const void* data, size_t length) {
    if (length) EVP_DigestUpdate(impl_->ctx, data, length);
}

std::string SHA1::ResultRaw() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(impl_->ctx, md, &n);
    // Reset after finishing, so further Input starts a new digest instead of using the finished
    // context.
    Reset();
    return std::string(reinterpret_cast<char*>(md), n);
}

tString SHA1::Result() {
    std::string raw = ResultRaw();
    return kt::toHex(raw.data(), raw.size());
}

namespace kt {

std::string toHex(const void* data, size_t length) {
    static const char digits[] = "0123456789abcdef";
    const auto* p = static_cast<const uint8_t*>(data);
    std::string r;
    r.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        r += digits[p[i] >> 4];
        r += digits[p[i] & 15];
    }
    return r;
}

std::string base64Encode(const void* data, size_t length) {
    // Four characters per started group of three bytes: 5 bytes give 4*((5+2)/3) = 8.
    std::string out(4 * ((length + 2) / 3), '\0');
    if (length == 0) return out;
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                            static_cast<const unsigned char*>(data), static_cast<int>(length));
    out.resize(static_cast<size_t>(n));
    return out;
}

bool base64Decode(const std::string& text, std::vector<uint8_t>& out) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '+' || c == '/' || c == '=';
        if (!ok) return false;
        clean += c;
    }
    if (clean.size() % 4 != 0) return false;
    size_t pad = 0;
    while (pad < clean.size() && pad < 2 && clean[clean.size() - 1 - pad] == '=') ++pad;
    if (clean.find('=') < clean.size() - pad) return false;
    std::vector<uint8_t> r(clean.size() / 4 * 3);
    // Empty or blank-only input decodes to nothing and succeeds.
    if (!clean.empty()) {
        int n = EVP_DecodeBlock(r.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                                static_cast<int>(clean.size()));
        if (n < 0) return false;
        // EVP_DecodeBlock counts padding positions as zero bytes, so the pad count is taken off: 8
        // characters with one '=' give 6 bytes, cut to 5.
        r.resize(static_cast<size_t>(n) - pad);
    }
    // out changes only on success; every failure above leaves it as it was.
    out.swap(r);
    return true;
}

} // namespace kt
