// Size of a PNG file from its header, without decoding.
#include "kt/tFile.h"
#include "tImagePng.h"

namespace {
const uint8_t kPngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
const uint32_t kProbeBytes = 33;  // signature, IHDR length, type and data, CRC
} // namespace

// Reads only the 33-byte probe: the 8-byte signature every PNG starts with, then the IHDR length,
// type, data and CRC. It sets valid only when the name ends in "png" or "PNG", the file opens, all
// 33 bytes arrive and the signature matches; otherwise it returns without touching width, height
// or valid.
quickImageInfo::quickImageInfo(const tString& path) {
    if (!(path.endsWith("png") || path.endsWith("PNG"))) return;
    if (!tFileInfo::exists(path.c_str())) return;
    tFile file;
    if (!file.open(tFile::READ, path.c_str())) return;
    uint8_t bytes[kProbeBytes];
    uint32_t got = 0;
    // read may return fewer bytes than asked, so the loop keeps reading into the rest of the
    // buffer until it is full or read gives 0 or a negative count.
    while (got < kProbeBytes) {
        const long n = file.read(bytes + got, kProbeBytes - got);
        if (n <= 0) break;
        got += uint32_t(n);
    }
    if (got != kProbeBytes || !comparePngIdentifier(bytes, got)) return;
    // IHDR data starts at byte 16 (8 signature, 4 length, 4 type), with width there and height at
    // 20, both four-byte big-endian values.
    width = getByte(bytes + 16);
    height = getByte(bytes + 20);
    valid = true;
}

// The product is taken in 64 bits so it cannot wrap; for example 1024 x 1023 passes and 1024 x
// 1024 does not.
bool quickImageInfo::sizeValid() const { return uint64_t(width) * height < 0x100000u; }

bool quickImageInfo::comparePngIdentifier(const uint8_t* bytes, uint32_t length) {
    if (!bytes || length < 8) return false;
    for (int i = 0; i < 8; ++i)
        if (bytes[i] != kPngSignature[i]) return false;
    return true;
}

uint32_t quickImageInfo::getByte(const uint8_t* bytes) {
    if (!bytes) return 0;
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}
