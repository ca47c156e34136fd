#pragma once
// SHA-1 digests and standard Base64 (RFC 4648, with padding).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class tString;

class SHA1 {
public:
    SHA1();
    ~SHA1();
    SHA1(const SHA1&) = delete;
    SHA1& operator=(const SHA1&) = delete;

    void Reset();
    void Input(const void* data, size_t length);
    // Finishes the digest: 40 lower-case hex digits.  The object restarts.
    tString Result();
    // Finishes the digest: the 20 raw bytes.  The object restarts.
    std::string ResultRaw();

private:
    struct Impl;
    Impl* impl_;
};

namespace kt {
std::string base64Encode(const void* data, size_t length);
// False (out untouched) for text that is not Base64; blanks and line ends are skipped.
bool base64Decode(const std::string& text, std::vector<uint8_t>& out);
std::string toHex(const void* data, size_t length);
} // namespace kt
