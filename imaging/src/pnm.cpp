// PGM and PPM files: the binary PGM reader and writer, and the text forms
// "P2" and "P3".
#include "tImagePgm.h"

#include "kt/tFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>
#include <string>

// Reads the next decimal number of a PNM header byte by byte, returning -1 when the file ends
// first, even right after digits with no whitespace behind them. Characters that are neither
// digits nor whitespace are skipped, so "12x3 " yields 123.
int pgm_read_int(tFile& file) {
    int value = 0;
    bool digits = false;
    bool comment = false;
    for (;;) {
        unsigned char c;
        if (file.read(&c, 1) != 1) return -1;
        if (c == '#') {
            comment = true;
            continue;
        }
        // The CR or LF that ends a comment goes on to the checks below, so it also ends a number
        // written right before the '#': "12#x\n" gives 12.
        if (comment) {
            if (c != '\r' && c != '\n') continue;
            comment = false;
        }
        if (c >= '0' && c <= '9') {
            // Past nine digits the number is no size of anything: it sticks at the maximum.
            value = value < 100000000 ? value * 10 + (c - '0') : INT_MAX;
            digits = true;
        } else if ((c == '\t' || c == '\n' || c == '\r' || c == ' ') && digits) {
            return value;
        }
    }
}

// Accepts binary "P5" only. The header fields are written even when it then returns false, and a
// -1 from pgm_read_int fails the range checks.
bool pnm_read_header(tFile& file, pnm_header* header) {
    if (!header) return false;
    unsigned char magic[2];
    if (file.read(magic, 2) != 2 || magic[0] != 'P' || magic[1] != '5') return false;
    header->type = 2;
    header->width = pgm_read_int(file);
    header->height = pgm_read_int(file);
    // The one whitespace byte that ends maxValue is consumed here, so the file stands at the first
    // pixel byte when the header is accepted.
    header->maxValue = pgm_read_int(file);
    return header->width > 0 && header->height > 0 && header->maxValue > 0 && header->maxValue <= 255;
}

// Empty text counts as written without calling add.
bool addToFile(tFile& file, const tString& text) {
    if (text.empty()) return true;
    return file.add(text);
}

bool tImage::loadPgm(const tString& path) {
    if (!tFileInfo::exists(path.c_str())) {
        std::printf("imgPGM: pgm file does not exist, can't open\r\n");
        return false;
    }
    std::printf("imgPGM: pgm file exists\r\n");
    tFile file;
    if (!file.open(tFile::READ, path.c_str())) return false;
    pnm_header header{};
    if (!pnm_read_header(file, &header)) {
        std::printf("imgPGM: read pgm header failed\r\n");
        return false;
    }
    std::printf("imgPGM: pgm file is %d x %d\r\n", header.width, header.height);
    if (!imageSizeAllowed(uint32_t(header.width), uint32_t(header.height))) {
        std::printf("imgPGM: pgm image too large\r\n");
        return false;
    }
    // One byte a pixel: a file shorter than its pixels cannot hold the
    // image its header announces, and no pixel array is made for it.
    const int64_t fileBytes = tFileInfo::size(path.c_str());
    // fileBytes includes the header, so this is a lower bound only: a 100 x 100 image needs at
    // least 10000 bytes in all.
    if (fileBytes < int64_t(header.width) * header.height) {
        std::printf("imgPGM: pgm file too short for its size (%lld bytes)\r\n", static_cast<long long>(fileBytes));
        return false;
    }
    std::printf("imgPGM: pgm format is pnm grayscale\r\n");
    if (!init(uint32_t(header.width), uint32_t(header.height), 3)) return false;

    unsigned char buffer[65536];
    uint32_t done = 0;
    while (done < m_pixelCount) {
        // Reads at most 64 KiB at a time and never past the last pixel, so bytes behind the raster
        // stay unread.
        const size_t want = std::min<size_t>(sizeof(buffer), m_pixelCount - done);
        const long got = file.read(buffer, want);
        if (got <= 0) {
            // A header may announce far more than the file holds: the
            // image it sized is given back, not kept mostly white.
            std::printf("unexpected end of file\r\n");
            tImageMin none;
            grabDataFromImage(&none);
            return false;
        }
        // Each grey byte g becomes an opaque pixel with g in red, green and blue: 0x80 gives
        // 0xFF808080.
        for (long k = 0; k < got; ++k) pixels()[done + uint32_t(k)] = 0xFF000000u + buffer[k] * 0x010101u;
        done += uint32_t(got);
    }
    return true;
}

bool tImagePgm::save(const tString& path) const try {
    // Nibble mode declares 15 as the maximum and packs its pixels as four-bit values.
    const int maxValue = m_mode == PGM_MODE_NIBBLE ? 15 : 255;
    const tString intro = tString::sprintfmt("P5\n# varnokai imgConvert\n%u %u\n%d\n", m_width, m_height, maxValue);
    std::printf("intro length: %d\r\n", int(intro.size()));

    std::string data;
    if (m_mode == PGM_MODE_NIBBLE) {
        // Two pixels a byte, rounded up: 5 pixels take 3 bytes, and the last byte's high nibble
        // stays zero.
        data.assign((size_t(m_pixelCount) + 1) / 2, '\0');
        for (uint32_t k = 0; k < m_pixelCount; ++k) {
            // The value from colorPixelToGray is shifted down four bits. Even indices fill a
            // byte's low nibble and odd ones its high nibble, so nibbles 0xA then 0x3 make 0x3A.
            const uint8_t nibble = uint8_t(colorPixelToGray(pixels()[k], 16) >> 4);
            if (k % 2 == 0)
                data[k / 2] = char(nibble);
            else
                data[k / 2] = char(uint8_t(data[k / 2]) | uint8_t(nibble << 4));
        }
    } else {
        data.resize(m_pixelCount);
        for (uint32_t k = 0; k < m_pixelCount; ++k) data[k] = char(colorPixelToGray(pixels()[k], 16));
    }
    // An image without pixels gives empty data and returns false with nothing written.
    if (data.empty()) return false;

    // Written whole and moved into place; the two progress lines (after the
    // header, after the data) appear only for a file that was written.
    const int dataBytes = int(data.size());
    // Header and data go to writeFileAtomic in one call, so a failure leaves no partial file under
    // the target name.
    const std::string file = intro + data;
    if (!tFile::writeFileAtomic(path.c_str(), file.data(), file.size())) return false;
    std::printf("w: %d, h: %d, %d bytes (blob: %d), file size: %d\r\n", int(m_width), int(m_height), dataBytes,
                dataBytes, int(intro.size()));
    std::printf("w: %d, h: %d, %d bytes (blob: %d), file size: %d\r\n", int(m_width), int(m_height), dataBytes,
                dataBytes, int(file.size()));
    return true;
} catch (const std::bad_alloc&) {
    return false;  // too large for memory: nothing written
}

bool tImage::savePGM(const tString& path) const try {
    // The whole text is built in memory before writing, and an allocation failure lands in the
    // catch below.
    std::string text = tString::sprintfmt("P2\n%u %u\n15\n", m_width, m_height);
    char cell[16];
    for (uint32_t y = 0; y < m_height; ++y) {
        const uint32_t* row = pixels() + size_t(y) * m_width;
        for (uint32_t x = 0; x < m_width; ++x) {
            const uint32_t p = row[x];
            const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // The mean of the largest and smallest channel, scaled to 0..15 to match the declared
            // maximum. The sum runs 0..510, so white gives 15 and (255, 128, 0) gives 255 >> 5 =
            // 7.
            const uint32_t level = (std::max({r, g, b}) + std::min({r, g, b})) >> 5;
            // A row's first cell has no leading spaces. Later cells are two spaces and a number
            // padded to two columns.
            const int n = std::snprintf(cell, sizeof(cell), x ? "  %2d" : "%2d", int(level));
            text.append(cell, size_t(n));
        }
        text += '\n';
    }
    return tFile::writeFileAtomic(path.c_str(), text.data(), text.size());
} catch (const std::bad_alloc&) {
    return false;  // too large for memory: nothing written
}

bool tImage::savePPM(const tString& path) const try {
    std::string text = tString::sprintfmt("P3\n%u %u\n255\n", m_width, m_height);
    char cell[32];
    for (uint32_t y = 0; y < m_height; ++y) {
        const uint32_t* row = pixels() + size_t(y) * m_width;
        for (uint32_t x = 0; x < m_width; ++x) {
            const uint32_t p = row[x];
            // Alpha is dropped. Each cell is three right-aligned decimal samples, and cells are
            // parted by three spaces.
            const int n = std::snprintf(cell, sizeof(cell), x ? "   %3d %3d %3d" : "%3d %3d %3d",
                                        int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF));
            text.append(cell, size_t(n));
        }
        text += '\n';
    }
    return tFile::writeFileAtomic(path.c_str(), text.data(), text.size());
} catch (const std::bad_alloc&) {
    return false;  // too large for memory: nothing written
}
