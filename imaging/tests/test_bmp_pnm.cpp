// BMP, PGM and PPM reading and writing, including malformed files.
#include "tImage.h"
#include "tImagePgm.h"

#include "kt/tBlob.h"
#include "kt/tFile.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// ASSERT_TRUE here returns only from this helper, so a failed write does not stop the calling test
// by itself; the later load then fails instead.
void writeFile(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(tFile::writeFileAtomic(path.c_str(), bytes.data(), bytes.size()));
}

// A file that cannot be loaded reads as an empty string, so content checks fail by comparison
// rather than by a crash.
std::string readFile(const std::string& path) {
    tBlob b;
    if (!b.loadFromFile(path.c_str())) return {};
    return std::string(reinterpret_cast<const char*>(b.getBuf()), b.size());
}

// Little-endian 32-bit field at byte offset at; for example bytes 3E 00 00 00 give 62. The caller
// keeps at + 3 inside the vector.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Writes only the low two bytes of a field, so on a 32-bit field whose upper bytes are zero,
// put16(b, 18, 0xFFFF) makes the width 65535.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// Reads a PGM quietly (the reader reports to standard output).
bool loadPgmQuiet(tImage& img, const std::string& path, std::string* out = nullptr) {
    // The capture spans only loadPgm, so out holds exactly that reader's log and nothing from the
    // test itself.
    testing::internal::CaptureStdout();
    const bool ok = img.loadPgm(path);
    const std::string text = testing::internal::GetCapturedStdout();
    if (out) *out = text;
    return ok;
}

} // namespace

TEST(Bmp, RoundTrip24And32Bit) {
    const testsupport::TempDir tmp("imaging-core");
    tImage img(1, 2);
    img.setPixel(0, 0, 0x80112233);
    img.setPixel(0, 1, 0xFF445566);
    std::vector<uint8_t> bytes;
    img.encodeBMP(bytes);
    // 54 header bytes plus one 3-byte pixel padded to 4 per row, times 2 rows, gives the 62
    // checked as the file size below.
    ASSERT_EQ(bytes.size(), 54u + 2 * 4);  // rows of 3 bytes padded to 4
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(le32(bytes, 2), 62u);
    // Header fields: data offset 54, info header size 40, width 1, height 2, and 24 bits per pixel
    // at byte 28.
    EXPECT_EQ(le32(bytes, 10), 54u);
    EXPECT_EQ(le32(bytes, 14), 40u);
    EXPECT_EQ(le32(bytes, 18), 1u);
    EXPECT_EQ(le32(bytes, 22), 2u);
    EXPECT_EQ(bytes[28], 24);
    // Bottom row first, blue green red.
    EXPECT_EQ(bytes[54], 0x66);
    // Bytes 54 to 56 are pixel (0, 1) as 0x66 0x55 0x44 and byte 57 is the row pad; the top row
    // starts at 58 with the blue 0x33.
    EXPECT_EQ(bytes[56], 0x44);
    EXPECT_EQ(bytes[57], 0x00);
    EXPECT_EQ(bytes[58], 0x33);

    tImage back;
    ASSERT_EQ(back.decodeBMP(bytes), 0);
    EXPECT_EQ(back.channels(), 3u);
    EXPECT_EQ(back.getPixel(0, 0), 0xFF112233u);  // alpha not kept in 24 bits
    EXPECT_EQ(back.getPixel(0, 1), 0xFF445566u);

    tImage four;
    // Four channels make encodeBMP write 32 bits per pixel, so alpha 0x80 survives; 3 x 4 = 12
    // bytes needs no row padding.
    four.init(3, 1, 4);
    four.setPixel(1, 0, 0x80112233);
    four.encodeBMP(bytes);
    EXPECT_EQ(bytes.size(), 54u + 12);
    EXPECT_EQ(bytes[28], 32);
    ASSERT_EQ(back.decodeBMP(bytes), 0);
    EXPECT_EQ(back.channels(), 4u);
    EXPECT_EQ(back.getPixel(1, 0), 0x80112233u);

    const std::string path = tmp.name("rt.bmp");
    ASSERT_TRUE(four.saveBmp(path));
    tImage loaded;
    EXPECT_TRUE(loaded.loadBmp(path));
    EXPECT_TRUE(loaded.compare(&four));
    EXPECT_FALSE(loaded.loadBmp(tmp.name("missing.bmp")));
    // loadBmp must refuse the same bytes once the name ends in .Bmp.
    const std::string mixed = tmp.name("rt.Bmp");
    std::rename(path.c_str(), mixed.c_str());
    EXPECT_FALSE(loaded.loadBmp(mixed));
    EXPECT_FALSE(four.saveBmp("/nonexistent-dir/x.bmp"));
}

TEST(Bmp, MalformedFilesAreRefusedAndLeaveTheImage) {
    tImage img(2, 2);
    img.setBlack();
    std::vector<uint8_t> good;
    img.encodeBMP(good);

    tImage target(1, 1);
    target.setPixel(0, 0, 0xFF123456);
    auto unchanged = [&] {
        EXPECT_EQ(target.width(), 1u);
        EXPECT_EQ(target.getPixel(0, 0), 0xFF123456u);
    };

    // 53 bytes is one short of the 54-byte header, which gives code -1; the later codes are 1 for
    // the magic, 2 for the depth, 3 for data short of what the header announces, and 4 for a zero
    // dimension.
    EXPECT_EQ(target.decodeBMP(std::vector<uint8_t>(53, 0)), -1);
    unchanged();
    std::vector<uint8_t> b = good;
    b[1] = 'A';
    EXPECT_EQ(target.decodeBMP(b), 1);
    b = good;
    put16(b, 28, 8);
    EXPECT_EQ(target.decodeBMP(b), 2);
    b = good;
    b.pop_back();
    // Dropping the last byte leaves the pixel data one byte short of width x height.
    EXPECT_EQ(target.decodeBMP(b), 3);
    unchanged();
    b = good;
    put16(b, 10, 0xFFFF);  // data offset far past the end
    EXPECT_EQ(target.decodeBMP(b), 3);
    b = good;
    // Width and height of 65535 each announce about 4 Gpx against a few dozen bytes, which is
    // refused as short data (3), not attempted.
    put16(b, 18, 0xFFFF);
    put16(b, 22, 0xFFFF);  // 4 Gpx announced
    EXPECT_EQ(target.decodeBMP(b), 3);
    b = good;
    put16(b, 18, 0);
    EXPECT_EQ(target.decodeBMP(b), 4);
    b = good;
    put16(b, 22, 0);
    EXPECT_EQ(target.decodeBMP(b), 4);
    unchanged();

    // Every damaged prefix and a spread of damaged bytes: clean results only.
    for (size_t n = 0; n < good.size(); ++n) {
        // Every strict prefix, the empty one included, must be refused with a non-zero code.
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        EXPECT_NE(target.decodeBMP(cut), 0);
    }
    // A fixed-seed linear congruential generator makes the 2000 rounds repeatable. Each round sets
    // three bytes, chosen by bits 8 and up of the seed, to its top byte. The result is not
    // checked: decodeBMP only has to return.
    uint32_t seed = 9;
    for (int round = 0; round < 2000; ++round) {
        b = good;
        for (int k = 0; k < 3; ++k) {
            seed = seed * 1664525u + 1013904223u;
            b[(seed >> 8) % b.size()] = uint8_t(seed >> 24);
        }
        // A fresh image each round keeps a partly decoded earlier round from affecting the next.
        tImage any;
        any.decodeBMP(b);
    }
}

TEST(Bmp, FourBitGrey) {
    const testsupport::TempDir tmp("imaging-core");
    tImage img(5, 2);
    img.setPixel(0, 0, 0xFFFFFFFF);
    img.setPixel(1, 0, 0xFF000000);
    img.setPixel(2, 0, 0xFF808080);
    img.setPixel(4, 0, 0xFF000000);
    img.setPixel(0, 1, 0xFF000000);
    std::vector<uint8_t> bytes;
    img.encodeBMP_4bpp(bytes);
    // 118 is the 54-byte header plus 16 palette entries of 4 bytes; 5 pixels at 4 bits take 3
    // bytes, padded to 4.
    ASSERT_EQ(bytes.size(), 118u + 2 * 4);  // 3 data bytes and 1 pad byte per row
    EXPECT_EQ(le32(bytes, 2), 126u);
    EXPECT_EQ(le32(bytes, 10), 118u);
    EXPECT_EQ(bytes[28], 4);
    // Colours used is 16 and colours important is 0.
    EXPECT_EQ(le32(bytes, 46), 16u);
    EXPECT_EQ(le32(bytes, 50), 0u);
    // Palette entry k is grey 17k in each of blue, green and red; for example k = 15 gives 255,
    // that is 0x00FFFFFF.
    for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(le32(bytes, 54 + 4 * k), 17 * k * 0x010101u);
    // Bottom row first: row 1 is (black, white...), then row 0.
    EXPECT_EQ(bytes[118], 0x0F);
    // Row 0 starts at 118 + 4 = 122, with the first pixel of each pair in the high nibble. Unset
    // pixels come out as 15 here, as in byte 118.
    EXPECT_EQ(bytes[122], 0xF0);  // white, black
    EXPECT_EQ(bytes[123], 0x8F);  // grey 128 -> 8, white
    EXPECT_EQ(bytes[124], 0x00);  // last odd pixel black in the high nibble
    EXPECT_EQ(bytes[125], 0x00);

    const std::string path = tmp.name("four.bmp");
    ASSERT_TRUE(img.saveBmp_4bpp(path));
    // The saved file holds the same 126 bytes that encodeBMP_4bpp produced.
    EXPECT_EQ(readFile(path).size(), 126u);
}

TEST(Pgm, BinaryWriterModes) {
    const testsupport::TempDir tmp("imaging-core");
    tImagePgm nib(tImagePgm::PGM_MODE_NIBBLE);
    nib.init(3, 1, 3);
    nib.setPixel(0, 0, 0xFF000000);
    nib.setPixel(1, 0, 0xFFFF0000);  // red: 16-level grey 68 -> nibble 4
    nib.setPixel(2, 0, 0xFFFFFFFF);
    // save() without an argument writes to the path in name.
    nib.name = tmp.name("nib.pgm");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(nib.save());
    const std::string log = testing::internal::GetCapturedStdout();
    // Nibble mode writes 15 as the maximum value, after the fixed comment line.
    const std::string intro = "P5\n# varnokai imgConvert\n3 1\n15\n";
    EXPECT_NE(log.find("intro length: " + std::to_string(intro.size()) + "\r\n"), std::string::npos);
    // The progress line appears twice: once after the header, with the file size equal to the
    // intro, and once after the 2 data bytes.
    EXPECT_NE(log.find("w: 3, h: 1, 2 bytes (blob: 2), file size: " + std::to_string(intro.size()) + "\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("w: 3, h: 1, 2 bytes (blob: 2), file size: " + std::to_string(intro.size() + 2) + "\r\n"),
              std::string::npos);
    // Three pixels pack into 2 bytes with the first pixel of each pair in the low nibble, the
    // reverse of the 4-bit BMP. 0x40 is black then 4; 0x0F is white then a zero fill nibble.
    EXPECT_EQ(readFile(nib.name), intro + std::string("\x40\x0F", 2));

    // The default writer stores one byte per pixel with maximum 255: 0x80 stays 0x80, red becomes
    // 68 (0x44), and unset pixels become 0xFF.
    tImagePgm bytes;
    bytes.init(2, 2, 3);
    bytes.setPixel(0, 0, 0xFF808080);
    bytes.setPixel(1, 0, 0xFFFF0000);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(bytes.save(tmp.name("byte.pgm")));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(readFile(tmp.name("byte.pgm")), std::string("P5\n# varnokai imgConvert\n2 2\n255\n") + "\x80\x44\xFF\xFF");

    tImagePgm empty;
    testing::internal::CaptureStdout();
    // An image with no pixels is not saved. Both failures share one capture so that the check
    // below covers both.
    EXPECT_FALSE(empty.save(tmp.name("empty.pgm")));
    EXPECT_FALSE(bytes.save("/nonexistent-dir/x.pgm"));
    // No progress line for a file that was never written.
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("w: "), std::string::npos);

    // The binary PGM reads back (grey pixels keep their value).
    tImage back;
    std::string out;
    ASSERT_TRUE(loadPgmQuiet(back, tmp.name("byte.pgm"), &out));
    EXPECT_EQ(out, "imgPGM: pgm file exists\r\nimgPGM: pgm file is 2 x 2\r\nimgPGM: pgm format is pnm grayscale\r\n");
    EXPECT_EQ(back.getPixel(0, 0), 0xFF808080u);
    // Red was stored as grey 68, so it reads back as 0xFF444444.
    EXPECT_EQ(back.getPixel(1, 0), 0xFF444444u);
    EXPECT_EQ(back.getPixel(1, 1), 0xFFFFFFFFu);
}

TEST(Pgm, HeaderParsing) {
    const testsupport::TempDir tmp("imaging-core");
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
    };
    const Case cases[] = {
        {"comment between width and height", "P5\n2 # a comment\n# another\n1\n255\n\x10\x20", true},
        {"comment glued to a number", "P5 2#x\n1 255 \x10\x20", true},
        {"carriage returns", "P5\r2\r1\r255\r\x10\x20", true},
        {"ends after the maximum value", "P5\n2 1\n255", false},
        {"wrong magic", "P6\n2 1\n255\n..", false},
        {"binary grey magic only", "P5", false},
        {"zero width", "P5\n0 1\n255\nxx", false},
        {"zero maximum", "P5\n2 1\n0\nxx", false},
        {"maximum above one byte", "P5\n2 1\n65535\nxxxx", false},
        {"huge width", "P5\n99999999999999999999 1\n255\nxx", false},
        {"over the pixel cap", "P5\n100000 100000\n255\nxx", false},
        {"empty file", "", false},
    };
    // Each case overwrites the same path, so a case never sees the bytes of an earlier one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp.name("hdr.pgm");
        writeFile(path, c.bytes);
        tImage img;
        EXPECT_EQ(loadPgmQuiet(img, path), c.ok);
        // Accepted cases all describe width 2 with 0x20 as the second pixel byte, which must
        // expand to 0xFF202020.
        if (c.ok) {
            EXPECT_EQ(img.width(), 2u);
            EXPECT_EQ(img.getPixel(1, 0), 0xFF202020u);
        }
    }

    tFile f;
    // pgm_read_int skips whitespace and # comments up to the end of the line. It reads 34 and
    // stops at '#'. The next call skips "#5" as a comment, reaches the end of the file and returns
    // -1.
    writeFile(tmp.name("int.pgm"), "  # 12\n 34#5\n");
    ASSERT_TRUE(f.open(tFile::READ, tmp.name("int.pgm").c_str()));
    EXPECT_EQ(pgm_read_int(f), 34);
    EXPECT_EQ(pgm_read_int(f), -1);
}

TEST(Pgm, MissingAndTruncatedFiles) {
    const testsupport::TempDir tmp("imaging-core");
    tImage img;
    std::string out;
    EXPECT_FALSE(loadPgmQuiet(img, tmp.name("nothing.pgm"), &out));
    EXPECT_EQ(out, "imgPGM: pgm file does not exist, can't open\r\n");

    // Truncated pixel data: reported once, refused, the image given back.
    writeFile(tmp.name("short.pgm"), std::string("P5\n3 2\n255\n\x00\x00", 13));
    // The 3 x 2 header needs 6 pixel bytes but only 2 follow.
    EXPECT_FALSE(loadPgmQuiet(img, tmp.name("short.pgm"), &out));
    EXPECT_NE(out.find("unexpected end of file\r\n"), std::string::npos);
    // find and rfind agree only when the message appears exactly once.
    EXPECT_EQ(out.find("unexpected end of file\r\n"), out.rfind("unexpected end of file\r\n"));
    // After this refusal the image is emptied: zero size and no pixel array.
    EXPECT_EQ(img.width(), 0u);
    EXPECT_EQ(img.height(), 0u);
    EXPECT_EQ(img.pixels(), nullptr);

    // A header announcing more pixels than the file holds bytes is refused
    // before any pixel array is made for it; the image stays as it was.
    ASSERT_TRUE(img.init(4, 4));
    // 8192 x 8192 is 67108864 pixels, against a 17-byte file that holds only the header.
    writeFile(tmp.name("big.pgm"), "P5\n8192 8192\n255\n");
    EXPECT_FALSE(loadPgmQuiet(img, tmp.name("big.pgm"), &out));
    EXPECT_NE(out.find("imgPGM: pgm file too short for its size (17 bytes)\r\n"), std::string::npos);
    // No format line means the size check ran before the header's format report.
    EXPECT_EQ(out.find("pnm grayscale"), std::string::npos);
    // Unlike the truncated case, this refusal keeps the earlier 4 x 4 image of 16 pixels.
    EXPECT_EQ(img.pixelCount(), 16u);
}

TEST(Pnm, TextFormats) {
    const testsupport::TempDir tmp("imaging-core");
    tImage img(2, 2);
    img.setPixel(0, 0, 0xFF000000);
    img.setPixel(1, 0, 0xFFFF0000);  // (255 + 0) >> 5 = 7
    img.setPixel(0, 1, 0xFF102030);
    ASSERT_TRUE(img.savePGM(tmp.name("t.pgm")));
    // P2 values use a maximum of 15 and are right-aligned in width 2. The unset pixel (1, 1)
    // prints as 15.
    EXPECT_EQ(readFile(tmp.name("t.pgm")), "P2\n2 2\n15\n 0   7\n 2  15\n");
    ASSERT_TRUE(img.savePPM(tmp.name("t.ppm")));
    // P3 prints each channel in width 3, with three spaces between pixels.
    EXPECT_EQ(readFile(tmp.name("t.ppm")), "P3\n2 2\n255\n  0   0   0   255   0   0\n 16  32  48   255 255 255\n");
    tFile f;
    ASSERT_TRUE(f.open(tFile::CREATE, tmp.name("add.txt").c_str()));
    // An empty string writes nothing and still reports success, so the file holds only "abc".
    EXPECT_TRUE(addToFile(f, ""));
    EXPECT_TRUE(addToFile(f, "abc"));
    f.close();
    EXPECT_EQ(readFile(tmp.name("add.txt")), "abc");
}
