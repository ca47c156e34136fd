/*
 * Reads and writes RIFF WAVE headers. parse walks the chunks after the 12-byte RIFF/WAVE preamble,
 * records the fmt fields and stops at the first data chunk, while header builds the fixed layout
 * for plain PCM. Multi-byte fields are little-endian, through the le and put helpers.
 */
#include "wav_format.h"

#include <cstring>

namespace wav {
namespace {

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void putTag(std::vector<uint8_t>& v, const char* tag) { v.insert(v.end(), tag, tag + 4); }

bool fail(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

} // namespace

bool parse(const uint8_t* bytes, size_t size, Format& out, std::string* why) {
    out = Format();
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return fail(why, "not a RIFF WAVE file");
    bool haveFormat = false;
    size_t at = 12;
    // at never exceeds size, because a next past the end breaks the loop, so this subtraction
    // cannot wrap; fewer than 8 bytes left leaves no room for a chunk header.
    while (size - at >= 8) {
        const uint8_t* chunk = bytes + at;
        const uint32_t length = le32(chunk + 4);
        const size_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Only the first 16 bytes of the body are read, so longer format chunks are accepted
            // too.
            if (length < 16 || size - body < 16) return fail(why, "format chunk too short");
            out.format = le16(bytes + body);
            out.channels = le16(bytes + body + 2);
            out.sampleRate = le32(bytes + body + 4);
            out.bitsPerSample = le16(bytes + body + 14);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The data chunk must come after fmt, because its sample layout comes from fmt.
            if (!haveFormat) return fail(why, "data before format");
            out.dataOffset = body;
            // Cut to the bytes present: a header that declares 4 data bytes with none after it
            // yields 0.
            out.dataBytes = length < size - body ? length : size - body;
            return true;
        }
        // Chunks are padded to even lengths.
        const uint64_t next = uint64_t(body) + length + (length & 1u);
        // Kept in 64 bits so a length near 4 GiB cannot wrap; a chunk reaching past the end ends
        // the walk as if nothing followed.
        if (next > size) break;
        at = size_t(next);
    }
    return fail(why, haveFormat ? "no data chunk" : "no format chunk");
}

std::vector<uint8_t> header(uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample, uint32_t dataBytes) {
    const uint16_t blockAlign = uint16_t(channels * (bitsPerSample / 8));
    std::vector<uint8_t> h;
    h.reserve(44);
    putTag(h, "RIFF");
    // 36 is the 44-byte header minus the 8 bytes of the RIFF tag and length.
    put32(h, 36 + dataBytes);
    putTag(h, "WAVE");
    putTag(h, "fmt ");
    put32(h, 16);
    put16(h, 1);
    put16(h, channels);
    put32(h, sampleRate);
    put32(h, sampleRate * blockAlign);
    put16(h, blockAlign);
    put16(h, bitsPerSample);
    putTag(h, "data");
    put32(h, dataBytes);
    return h;
}

} // namespace wav
