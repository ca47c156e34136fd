#pragma once
// Journaline objects built from the broadcast layout: a three-byte header
// (object id, type/static/compression/revision), an optional compression
// byte and the JML body, raw-deflated by zlib when asked.
#include <zlib.h>

#include <algorithm>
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
    // Sized first and then filled, like journalineObject below.
    Jml& section(const JBytes& data) {
        const size_t at = bytes.size();
        bytes.resize(at + 2 + data.size());
        bytes[at] = 0x1A;
        bytes[at + 1] = uint8_t(data.size() - 1);
        for (size_t i = 0; i < data.size(); ++i) bytes[at + 2 + i] = data[i];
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
    // Sized once and then filled: appending to a short list made GCC's
    // optimiser see a copy past its end.
    const JBytes payload = compressed ? rawDeflate(body) : body;
    const size_t head = compressed ? 4 : 3;
    JBytes out(head + payload.size());
    out[0] = uint8_t(id >> 8);
    out[1] = uint8_t(id);
    out[2] = uint8_t((typeBits & 3) << 5 | (isStatic ? 0x10 : 0) | (compressed ? 0x08 : 0) | (revision & 3));
    if (compressed) out[3] = 8;
    for (size_t i = 0; i < payload.size(); ++i) out[head + i] = payload[i];
    return out;
}

} // namespace dabtest
