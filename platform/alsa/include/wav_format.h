#pragma once
// What a RIFF WAVE file says of its samples.  The reader walks the chunk
// list and takes the first "fmt " and "data" chunks; the writer gives the
// canonical 44-byte header of plain PCM.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wav {

struct Format {
    uint16_t format = 0;          // 1: PCM
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    size_t dataOffset = 0;        // where the samples begin
    size_t dataBytes = 0;         // sample bytes actually present
};

// Reads the header of a file's bytes; false (with why) for anything that
// is not a RIFF WAVE file with a format and a data chunk.  A data chunk
// longer than the bytes present is cut to what is there.
bool parse(const uint8_t* bytes, size_t size, Format& out, std::string* why = nullptr);

// The 44-byte header for dataBytes of PCM samples, little-endian.
std::vector<uint8_t> header(uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample, uint32_t dataBytes);

} // namespace wav
