/*
 * Holds a byte vector with access to its buffer, its size and the vector itself, and loads it from
 * or saves it to a file.
 */
#pragma once
// Owned bytes of the base library.
#include <cstddef>
#include <cstdint>
#include <vector>

class tBlob {
public:
    tBlob() = default;
    tBlob(const void* data, size_t length) { setBlob(data, length); }

    void setBlob(const void* data, size_t length);
    void append(const void* data, size_t length);
    void clear() { bytes_.clear(); }
    // The buffer may be null while empty, so pair it with size().
    uint8_t* getBuf() { return bytes_.data(); }
    const uint8_t* getBuf() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    // The mutable reference lets callers resize or fill the bytes directly.
    std::vector<uint8_t>& bytes() { return bytes_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

    // Fails for files larger than maxBytes, checked before allocating.
    bool loadFromFile(const char* path, size_t maxBytes = 256u << 20);
    bool saveToFile(const char* path) const;

    bool operator==(const tBlob& o) const { return bytes_ == o.bytes_; }

private:
    std::vector<uint8_t> bytes_;
};
