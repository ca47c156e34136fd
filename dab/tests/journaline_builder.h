#pragma once
// Journaline objects built from the broadcast layout: a three-byte header
// (object id, type/static/compression/revision), an optional compression
// byte and the JML body, raw-deflated by zlib when asked.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dabtest {

using JBytes = std::vector<uint8_t>;

struct Jml {
    JBytes bytes;
    Jml& block(uint8_t code, const std::string& text = "") {
        bytes.push_back(code);
        return raw(text);
    }
    Jml& linkItem(uint16_t id, const std::string& text) {
        bytes.insert(bytes.end(), {0x02, uint8_t(id >> 8), uint8_t(id)});
        return raw(text);
    }
    Jml& raw(const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    Jml& marker(uint8_t code) {
        bytes.push_back(code);
        return *this;
    }
    // A data section: 0x1A, then its length minus one, then the bytes.
    Jml& section(const JBytes& data) {
        bytes.push_back(0x1A);
        bytes.push_back(uint8_t(data.size() - 1));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
};

inline JBytes rawDeflate(const JBytes& in) {
    z_stream s{};
    deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    JBytes out(deflateBound(&s, uLong(in.size())) + 16);
    s.next_in = const_cast<Bytef*>(in.data());
    s.avail_in = uInt(in.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// typeBits: 1 menu, 2 plain text, 3 title only (0 is no object type).
inline JBytes journalineObject(uint16_t id, uint8_t typeBits, const JBytes& body, bool compressed = false,
                               uint8_t revision = 0, bool isStatic = false) {
    JBytes out = {uint8_t(id >> 8), uint8_t(id),
                  uint8_t((typeBits & 3) << 5 | (isStatic ? 0x10 : 0) | (compressed ? 0x08 : 0) | (revision & 3))};
    if (compressed) {
        out.push_back(8);
        const JBytes packed = rawDeflate(body);
        out.insert(out.end(), packed.begin(), packed.end());
    } else {
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

} // namespace dabtest
