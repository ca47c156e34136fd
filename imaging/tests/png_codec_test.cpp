// PNG reading, writing, log and header probe.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "codec_test_util.h"
#include "kt/tFile.h"
#include "tImage.h"
#include "tImagePng.h"

using namespace codec_test;

namespace {

// 5 x 3 image with distinct colours; alpha varies when withAlpha.
void fillPattern(tImage& img, bool withAlpha) {
    // Alpha is (x*60 + y*5) mod 256 when asked for, otherwise 255; red is x*40, green y*70, blue
    // x*y*9 + 3. Pixel (4, 2) gets red 160, green 140, blue 75 and alpha 250, all within a byte
    // for a 5 x 3 image.
    for (uint32_t y = 0; y < img.height(); ++y)
        for (uint32_t x = 0; x < img.width(); ++x) {
            const uint32_t a = withAlpha ? (x * 60 + y * 5) & 0xFF : 0xFF;
            img.setPixel(x, y, a << 24 | (x * 40) << 16 | (y * 70) << 8 | (x * y * 9 + 3));
        }
}

// Returns a copy of the blob's bytes that tests can edit.
std::vector<unsigned char> bytesOf(const tBlob& b) { return b.bytes(); }

// IHDR-only PNG with the given size and a correct CRC (enough for the header probe).
std::vector<unsigned char> pngHeader(uint32_t w, uint32_t h) {
    // The 8-byte PNG signature, then the IHDR chunk length 13 and its four-letter type.
    std::vector<unsigned char> d = {137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // Width and height are written big-endian, most significant byte first.
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) d.push_back(uint8_t(v >> s));
    // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace methods 0.
    for (unsigned char c : {8, 2, 0, 0, 0}) d.push_back(c);
    // The CRC covers the chunk type and data: 4 + 13 = 17 bytes starting at offset 12.
    const unsigned crc = lodepng_crc32(d.data() + 12, 17);
    // The CRC is written big-endian like the other fields, making the header 33 bytes in all.
    for (int s = 24; s >= 0; s -= 8) d.push_back(uint8_t(crc >> s));
    return d;
}

} // namespace

TEST(PngWrite, BlobRoundTripRgbAndRgba) {
    for (uint32_t ch : {3u, 4u}) {
        SCOPED_TRACE(ch);
        tImage img;
        img.init(5, 3, ch);
        fillPattern(img, ch == 4);
        tBlob blob;
        ASSERT_TRUE(img.savePngToBlob(&blob));
        // rowBytes is width times channels: 5 * 4 = 20 with alpha, 5 * 3 = 15 without.
        EXPECT_EQ(ch == 4 ? 20u : 15u, img.rowBytes());
        EXPECT_EQ(ch, img.channels());
        ASSERT_GT(blob.size(), 26u);
        // Signature 8, length 4, type 4, width 4, height 4 put bit depth at offset 24 and colour
        // type at 25.
        EXPECT_EQ(ch == 4 ? 6 : 2, blob.getBuf()[25]);  // IHDR colour type

        tImage back;
        ASSERT_TRUE(back.loadPngFromBlob(&blob, true));
        // The loaded image reports 3 channels even for an RGBA file, yet the pixel comparison
        // below still matches alpha for the 4-channel case.
        EXPECT_EQ(3u, back.channels());
        ASSERT_EQ(5u, back.width());
        ASSERT_EQ(3u, back.height());
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(img.getPixel(x, y), back.getPixel(x, y));
    }
}

// A picture large enough for many deflate blocks, with noise, edges and flat
// runs, comes back pixel for pixel.
TEST(PngWrite, LargeNoisyPictureRoundTripsExactly) {
    for (uint32_t ch : {3u, 4u}) {
        SCOPED_TRACE(ch);
        tImage img;
        img.init(640, 480, ch);
        // A linear congruential generator with a fixed seed, so every run encodes the same
        // picture.
        uint32_t seed = 7;
        for (uint32_t y = 0; y < img.height(); ++y)
            for (uint32_t x = 0; x < img.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                const uint32_t noise = (seed >> 24) & 0x3F;
                const uint32_t a = ch == 4 ? (x + y) & 0xFF : 0xFF;
                // Bands 40 rows tall alternate between plain white and a horizontal gradient with
                // noise, giving both long flat runs and hard-to-compress rows.
                const uint32_t flat = (y / 40) % 2 ? 0xFFFFFFu : (x * 255 / 640 + noise) << 16 | (noise << 8) | (y & 0xFF);
                img.setPixel(x, y, a << 24 | flat);
            }
        tBlob blob;
        ASSERT_TRUE(img.savePngToBlob(&blob));
        tImage back;
        ASSERT_TRUE(back.loadPngFromBlob(&blob, true));
        ASSERT_EQ(640u, back.width());
        ASSERT_EQ(480u, back.height());
        // Mismatches are counted rather than asserted per pixel, so a failure reports once, not
        // 307,200 times.
        uint32_t differing = 0;
        for (uint32_t y = 0; y < img.height(); ++y)
            for (uint32_t x = 0; x < img.width(); ++x) differing += img.getPixel(x, y) != back.getPixel(x, y);
        EXPECT_EQ(0u, differing);
    }
}

// The encoder keeps the image's layout however few colours it holds: a white
// page stays 8-bit RGB (not 1-bit grey), an opaque 4-channel image keeps its
// alpha channel, a grey one stays RGB.
TEST(PngWrite, HeaderIsEightBitRgbOrRgbaAsTheImageHolds) {
    struct {
        const char* name;
        uint32_t channels;
        uint32_t pixel;
        unsigned colourType;
    } cases[] = {
        {"white RGB", 3, 0xFFFFFFFFu, 2},
        {"black RGB", 3, 0xFF000000u, 2},
        {"grey RGB", 3, 0xFF808080u, 2},
        {"opaque RGBA", 4, 0xFF123456u, 6},
        {"white RGBA", 4, 0xFFFFFFFFu, 6},
    };
    // Each case is saved both to a blob and to a file, and both headers are checked, since the two
    // save paths are separate calls.
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tImage img;
        img.init(9, 4, c.channels);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 9; ++x) img.setPixel(x, y, c.pixel);
        tBlob blob;
        ASSERT_TRUE(img.savePngToBlob(&blob));
        const std::string path = dir.name("page.png");
        ASSERT_TRUE(img.savePng(path));
        tBlob file;
        ASSERT_TRUE(file.loadFromFile(path.c_str()));
        for (const tBlob* b : {&blob, &file}) {
            ASSERT_GT(b->size(), 26u);
            const unsigned char* d = b->getBuf();
            EXPECT_EQ(0, std::memcmp(d + 12, "IHDR", 4));
            // Width and height are read back big-endian from IHDR bytes 16-19 and 20-23.
            EXPECT_EQ(9u, unsigned(d[16]) << 24 | unsigned(d[17]) << 16 | unsigned(d[18]) << 8 | d[19]);
            EXPECT_EQ(4u, unsigned(d[20]) << 24 | unsigned(d[21]) << 16 | unsigned(d[22]) << 8 | d[23]);
            EXPECT_EQ(8u, d[24]);             // bit depth
            EXPECT_EQ(c.colourType, d[25]);  // 2 RGB, 6 RGBA
        }
        tImage back;
        ASSERT_TRUE(back.loadPngFromBlob(&blob, true));
        // The bottom-right pixel must survive unchanged, alpha included.
        EXPECT_EQ(c.pixel, back.getPixel(8, 3));
    }
}

TEST(PngWrite, WithoutKeepAlphaEveryPixelIsOpaque) {
    tImage img;
    img.init(5, 3, 4);
    fillPattern(img, true);
    tBlob blob;
    ASSERT_TRUE(img.savePngToBlob(&blob));
    tImage back;
    // With keepAlpha false every pixel comes back with alpha forced to 0xFF while its colour bytes
    // are kept.
    ASSERT_TRUE(back.loadPngFromBlob(&blob, false));
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            EXPECT_EQ(img.getPixel(x, y) | 0xFF000000u, back.getPixel(x, y));
}

TEST(PngWrite, FileRoundTripAndFailedWrite) {
    TempDir dir;
    tImage img(7, 2);
    img.setPixel(3, 1, 0xFF102030);
    const std::string path = dir.name("out.png");
    ASSERT_TRUE(img.savePng(path));
    tImage back;
    ASSERT_TRUE(back.loadPng(path, false));
    // The file round trip must reproduce every pixel, including the one set at (3, 1).
    EXPECT_TRUE(back.compare(&img));

    // A file that cannot be written is a failure, and nothing is left behind.
    const std::string missing = dir.name("no/such/dir/out.png");
    EXPECT_FALSE(img.savePng(missing));
    EXPECT_FALSE(tFileInfo::exists(missing.c_str()));
}

TEST(PngWrite, EmptyImageIsRefusedWithItsMessage) {
    // Captures log lines at level 1; three refused saves leave two lines, the first naming the
    // invalid size.
    PngLogCapture log(1);
    tImage empty;
    EXPECT_FALSE(empty.savePng("/nonexistent/never.png"));
    tBlob blob;
    EXPECT_FALSE(empty.savePngToBlob(&blob));
    EXPECT_FALSE(empty.savePngToBlob(nullptr));
    ASSERT_EQ(2u, PngLogCapture::lines().size());
    EXPECT_EQ("png : invalid height/width\r\n", PngLogCapture::lines()[0]);
}

TEST(PngRead, ShortOrForeignDataIsRefused) {
    // A null blob and a blob shorter than the 8-byte signature fail without logging anything.
    PngLogCapture log(2);
    tImage img(2, 2);
    EXPECT_FALSE(img.loadPngFromBlob(nullptr, false));
    const std::vector<unsigned char> header = pngHeader(1, 1);
    tBlob seven(header.data(), 7);
    EXPECT_FALSE(img.loadPngFromBlob(&seven, false));
    EXPECT_TRUE(PngLogCapture::lines().empty());

    std::vector<unsigned char> bad = pngHeader(1, 1);
    // One wrong signature byte makes the data unrecognised, which logs exactly one line.
    bad[1] = 'Q';
    tBlob badBlob = blobOf(bad);
    EXPECT_FALSE(img.loadPngFromBlob(&badBlob, false));
    ASSERT_EQ(1u, PngLogCapture::lines().size());
    EXPECT_EQ("png : [read_png_blob] File <blob> is not recognized as a PNG file",
              PngLogCapture::lines()[0]);
    // The failed load leaves the 2 x 2 image in place.
    EXPECT_EQ(2u, img.width());  // a failed load leaves the image usable
}

TEST(PngRead, TruncatedAndCorruptDataFailCleanly) {
    tImage src(40, 30);
    // A diagonal of distinct colours, wrapping at row 30, so rows differ and the data does not
    // compress to almost nothing.
    for (uint32_t i = 0; i < 40; ++i) src.setPixel(i, i % 30, 0xFF000000u | i * 0x050301u);
    tBlob good;
    ASSERT_TRUE(src.savePngToBlob(&good));
    const std::vector<unsigned char> bytes = bytesOf(good);

    PngLogCapture log(1);
    // Cuts every 7 bytes from just after the signature up to, but not into, the final 12-byte IEND
    // chunk; every cut must fail.
    for (size_t cut = 8; cut < bytes.size() - 12; cut += 7) {  // IEND (12 bytes) may be missing
        tBlob part(bytes.data(), cut);
        tImage img;
        EXPECT_FALSE(img.loadPngFromBlob(&part, false)) << "cut at " << cut;
    }
    EXPECT_TRUE(PngLogCapture::contains("read callback error: no more data to read present"));

    // Flips bits every 5 bytes past the signature; some loads may succeed, and only a crash counts
    // as failure here.
    for (size_t at = 8; at < bytes.size(); at += 5) {
        std::vector<unsigned char> broken = bytes;
        broken[at] ^= 0x5A;
        tBlob b = blobOf(broken);
        tImage img;
        img.loadPngFromBlob(&b, false);  // must not crash; CRC errors fail the load
    }
    std::vector<unsigned char> broken = bytes;
    // The middle byte lies inside the IDAT data, so the load must fail and its error comes through
    // libpng's setjmp path.
    broken[bytes.size() / 2] ^= 0xFF;  // inside IDAT
    tBlob b = blobOf(broken);
    tImage img;
    EXPECT_FALSE(img.loadPngFromBlob(&b, false));
    EXPECT_TRUE(PngLogCapture::contains("[read_png_blob] Error during setjmp( png_jmpbuf( png_ptr ) )"));
}

// A header is refused before any pixel array exists when it announces more
// pixels than the sign accepts, or more than the file can hold: 8000 x 8000
// RGB pixels need at least 186 KB of compressed rows.  An empty IDAT chunk
// stands behind the header.
TEST(PngRead, OversizedHeaderIsRefusedBeforeAllocation) {
    // A side of 100000 exceeds the size limit; 8000 passes it, but the file is only 45 bytes (33
    // of header plus a 12-byte empty IDAT chunk), too short for its rows.
    const struct {
        uint32_t side;
        const char* logged;
    } cases[] = {{100000, "image too large"},
                 {8000, "[read_png_blob] file too short for its size (w: 8000, h: 8000, 45 bytes)"}};
    for (const auto& c : cases) {
        PngLogCapture log(1);
        std::vector<unsigned char> d = pngHeader(c.side, c.side);
        const unsigned char idat[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T'};
        d.insert(d.end(), idat, idat + 8);
        // The IDAT chunk has no data, so its CRC covers just the 4 type bytes.
        const unsigned crc = lodepng_crc32(idat + 4, 4);
        for (int s = 24; s >= 0; s -= 8) d.push_back(uint8_t(crc >> s));
        tBlob b = blobOf(d);
        tImage img;
        EXPECT_FALSE(img.loadPngFromBlob(&b, false));
        EXPECT_TRUE(PngLogCapture::contains(c.logged)) << c.logged;
        // No "init image" line shows the pixel array was never set up for the refused size.
        EXPECT_FALSE(PngLogCapture::contains("init image"));
        EXPECT_EQ(0u, img.width());
    }
}

// A 16 x 16 palette image of 106 bytes whose broken ancillary chunk is
// followed by an sPLT chunk announcing 1.9 GB: libpng is not let allocate
// it, from a blob or from a file, and nothing is held afterwards.
TEST(PngRead, ChunkLongerThanAnyImageIsRefusedUnallocated) {
    const char* hex =
        "89504e470d0a1a0a0000000d4948445200000010000000100403000000eddde252000000187373737373737373737373"
        "7373737373737373737373737373737373737373737373737373504c5445bdbdbd00ff00fffffff5ffff3331b281d52a"
        "0250520b925aae426082";
    // Parses the hex text two digits at a time into bytes; any odd last digit is ignored.
    std::vector<unsigned char> d;
    for (const char* c = hex; c[0] && c[1]; c += 2)
        d.push_back(static_cast<unsigned char>(std::stoi(std::string(c, 2), nullptr, 16)));
    ASSERT_EQ(106u, d.size());
    TempDir dir;
    const std::string path = dir.name("splt.png");
    // The same bytes are also written to a file so both the file and the blob paths are checked.
    ASSERT_TRUE(tFile::writeFileAtomic(path.c_str(), d.data(), d.size()));
    for (const bool fromFile : {false, true}) {
        PngLogCapture log(1);
        tBlob b = blobOf(d);
        tImage img(2, 2);
        EXPECT_FALSE(fromFile ? img.loadPng(path, true) : img.loadPngFromBlob(&b, true));
        // Both paths must warn about the oversized sPLT chunk, stop at the early end of data, and
        // keep the old 2 x 2 image.
        EXPECT_TRUE(PngLogCapture::contains("lib warning: sPLT: chunk data is too large")) << fromFile;
        EXPECT_TRUE(PngLogCapture::contains("lib error: input data ends early")) << fromFile;
        EXPECT_FALSE(PngLogCapture::contains("init image"));
        EXPECT_EQ(2u, img.width());
    }
}

TEST(PngRead, PaletteWithTransparencyKeepsAlphaOnlyWhenAsked) {
    // Each palette entry is 4 bytes: red, green, blue, alpha. Entry 0 is red with alpha 0, entry 1
    // opaque green, entry 2 blue with alpha 128.
    const std::vector<unsigned char> palette = {255, 0, 0, 0,  0, 255, 0, 255,  0, 0, 255, 128};
    const std::vector<unsigned char> raw = {0, 1, 2, 1};  // 8-bit indices, 2 x 2
    tBlob b = blobOf(encodePng(raw, 2, 2, LCT_PALETTE, 8, palette));
    tImage keep, opaque;
    ASSERT_TRUE(keep.loadPngFromBlob(&b, true));
    ASSERT_TRUE(opaque.loadPngFromBlob(&b, false));
    // Pixels are ARGB words: alpha in the top byte, then red, green, blue.
    EXPECT_EQ(0x00FF0000u, keep.getPixel(0, 0));
    EXPECT_EQ(0xFF00FF00u, keep.getPixel(1, 0));
    EXPECT_EQ(0x800000FFu, keep.getPixel(0, 1));
    // Without keepAlpha, the transparent and half-transparent entries come back opaque.
    EXPECT_EQ(0xFFFF0000u, opaque.getPixel(0, 0));
    EXPECT_EQ(0xFF0000FFu, opaque.getPixel(0, 1));
    EXPECT_EQ(3u, keep.channels());
}

TEST(PngRead, SixteenBitGreyAndLowDepthGreyBecomeEightBitGrey) {
    // 16-bit grey, big-endian samples: the high byte is kept.
    const std::vector<unsigned char> raw16 = {0x12, 0x34, 0xFF, 0xFF, 0x00, 0xFF};
    tBlob b16 = blobOf(encodePng(raw16, 3, 1, LCT_GREY, 16));
    tImage g16;
    ASSERT_TRUE(g16.loadPngFromBlob(&b16, true));
    EXPECT_EQ(3u, g16.channels());
    // The sample 0x1234 keeps its high byte 0x12 in each of red, green and blue.
    EXPECT_EQ(0xFF121212u, g16.getPixel(0, 0));
    EXPECT_EQ(0xFFFFFFFFu, g16.getPixel(1, 0));
    EXPECT_EQ(0xFF000000u, g16.getPixel(2, 0));

    // 2-bit grey: levels 0..3 expand to 0, 85, 170, 255.
    const std::vector<unsigned char> raw2 = {0x1B};  // 00 01 10 11
    tBlob b2 = blobOf(encodePng(raw2, 4, 1, LCT_GREY, 2));
    tImage g2;
    ASSERT_TRUE(g2.loadPngFromBlob(&b2, false));
    EXPECT_EQ(0xFF000000u, g2.getPixel(0, 0));
    EXPECT_EQ(0xFF555555u, g2.getPixel(1, 0));
    EXPECT_EQ(0xFFAAAAAAu, g2.getPixel(2, 0));
    EXPECT_EQ(0xFFFFFFFFu, g2.getPixel(3, 0));
}

TEST(PngRead, InterlacedEqualsPlain) {
    std::vector<unsigned char> raw;
    // A 13 x 11 RGBA picture whose bytes are i*7 + c*50 truncated to a byte, so neighbouring
    // pixels differ in every channel.
    for (unsigned i = 0; i < 13 * 11; ++i)
        for (unsigned c = 0; c < 4; ++c) raw.push_back(uint8_t(i * 7 + c * 50));
    tBlob plain = blobOf(encodePng(raw, 13, 11, LCT_RGBA, 8));
    tBlob laced = blobOf(encodePng(raw, 13, 11, LCT_RGBA, 8, {}, true));
    tImage a, b;
    ASSERT_TRUE(a.loadPngFromBlob(&plain, true));
    ASSERT_TRUE(b.loadPngFromBlob(&laced, true));
    EXPECT_TRUE(a.compare(&b));
    // RGBA bytes from the file are reordered into an ARGB pixel word.
    EXPECT_EQ(uint32_t(raw[3]) << 24 | uint32_t(raw[0]) << 16 | uint32_t(raw[1]) << 8 | raw[2],
              a.getPixel(0, 0));
}

TEST(PngLog, LevelsSinkAndStandardOutput) {
    // Level 1 with no sink: messages at level 1 go to stdout with a "png log: " prefix and CRLF,
    // while level 2 is dropped.
    png_registerLogCallback(1, nullptr);
    testing::internal::CaptureStdout();
    png_log(2, "hidden %d", 2);
    png_log(1, "shown %d", 1);
    EXPECT_EQ("png log: shown 1\r\n", testing::internal::GetCapturedStdout());

    // With a capture sink at level 2, lines go to the sink with a "png : " prefix and no line
    // ending, and level 3 is dropped.
    PngLogCapture log(2);
    png_log(2, "two");
    png_log(3, "three");
    const std::string longText(3000, 'x');
    png_log(1, "%s", longText.c_str());
    ASSERT_EQ(2u, PngLogCapture::lines().size());
    EXPECT_EQ("png : two", PngLogCapture::lines()[0]);
    // The 3000-character message is cut so the whole line, prefix included, fits a 1024-byte
    // buffer with its terminator.
    EXPECT_EQ(1023u, PngLogCapture::lines()[1].size());  // cut to the 1024-byte line
}

TEST(PngLog, NothingIsLoggedAtTheInitialLevel) {
    // Level 0 with no sink silences everything, even a failed load's messages.
    png_registerLogCallback(0, nullptr);
    testing::internal::CaptureStdout();
    tImage img;
    std::vector<unsigned char> bad = pngHeader(1, 1);
    bad[0] = 0;
    tBlob b = blobOf(bad);
    img.loadPngFromBlob(&b, false);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

TEST(QuickImageInfo, ReadsPngHeaderOnly) {
    TempDir dir;
    auto write = [&](const std::string& name, const std::vector<unsigned char>& d) {
        const std::string p = dir.name(name);
        EXPECT_TRUE(tFile::writeFileAtomic(p.c_str(), d.data(), d.size()));
        return p;
    };
    // The header probe reads 2000 x 1000 correctly, but sizeValid refuses it, while 1000 x 1000
    // passes; the upper-case .PNG ending is accepted here.
    quickImageInfo big(write("big.png", pngHeader(2000, 1000)));
    EXPECT_TRUE(big.valid);
    EXPECT_EQ(2000u, big.width);
    EXPECT_EQ(1000u, big.height);
    EXPECT_FALSE(big.sizeValid());

    quickImageInfo small(write("small.PNG", pngHeader(1000, 1000)));
    EXPECT_TRUE(small.valid);
    EXPECT_TRUE(small.sizeValid());

    // 65536 x 65536 must not wrap around to a valid size.
    quickImageInfo huge(write("huge.png", pngHeader(65536, 65536)));
    EXPECT_TRUE(huge.valid);
    EXPECT_FALSE(huge.sizeValid());

    std::vector<unsigned char> shortFile = pngHeader(5, 5);
    shortFile.resize(32);
    // Cut one byte short of the 33-byte header, the probe refuses the file.
    quickImageInfo cut(write("cut.png", shortFile));
    EXPECT_FALSE(cut.valid);

    // A JPEG file, a PNG header with a .dat ending and a missing file are all invalid, and a
    // failed probe leaves the width at 0.
    quickImageInfo jpeg(std::string(OVRA_TEST_DATA) + "/real/rose_420.jpg");
    EXPECT_FALSE(jpeg.valid);
    EXPECT_EQ(0u, jpeg.width);
    quickImageInfo named(write("header.dat", pngHeader(5, 5)));
    EXPECT_FALSE(named.valid);
    quickImageInfo none(dir.name("missing.png"));
    EXPECT_FALSE(none.valid);

    // getByte on null yields 0, and a signature check given 7 bytes does not match.
    EXPECT_EQ(0u, quickImageInfo::getByte(nullptr));
    EXPECT_FALSE(quickImageInfo::comparePngIdentifier(pngHeader(1, 1).data(), 7));
}

TEST(PngRaw, TranslateSaveAndLoad) {
    const uint32_t px[2] = {0x80112233u, 0xFF445566u};
    std::vector<unsigned char> buf;
    // ARGB words become RGBA bytes, or RGB with alpha dropped for 3 channels; the second call's
    // 6-byte result shows the buffer is replaced, not appended to.
    translateSave(buf, px, 2, 1, 0, 4);
    EXPECT_EQ((std::vector<unsigned char>{0x11, 0x22, 0x33, 0x80, 0x44, 0x55, 0x66, 0xFF}), buf);
    translateSave(buf, px, 2, 1, 0, 3);
    EXPECT_EQ((std::vector<unsigned char>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}), buf);

    uint32_t back[2] = {0, 0x12345678u};
    // Only whole pixels are converted: 5 bytes fill the first pixel with alpha 255 and leave the
    // second untouched.
    translateLoad({0x11, 0x22, 0x33, 0x44, 0x55}, back, 2, 1, 0, 3);  // second pixel incomplete
    EXPECT_EQ(0xFF112233u, back[0]);
    EXPECT_EQ(0x12345678u, back[1]);
    translateLoad({0x11, 0x22, 0x33, 0x80}, back, 1, 1, 0, 4);
    EXPECT_EQ(0x80112233u, back[0]);

    tBlob blob(px, sizeof(px));
    // The blob's previous 8 bytes are replaced by the 3 given.
    lodepng::save_file_toBlob({1, 2, 3}, &blob);
    EXPECT_EQ(3u, blob.size());
    EXPECT_EQ(2, blob.getBuf()[1]);
}

TEST(PngLibpngWriter, WritesRgbAndReportsFailures) {
    TempDir dir;
    tImage img(3, 2);
    img.setPixel(2, 1, 0x80AABBCCu);
    const std::string path = dir.name("rgb.png");
    // Returns 0 on success and writes RGB only, so the pixel's 0x80 alpha reads back as 0xFF.
    EXPECT_EQ(0, libpng_writeImage(&img, path.c_str(), 3, 2));
    tImage back;
    ASSERT_TRUE(back.loadPng(path, true));
    EXPECT_EQ(0xFFAABBCCu, back.getPixel(2, 1));  // alpha dropped

    testing::internal::CaptureStderr();
    // A file that cannot be opened makes the writer return 1 and report on stderr.
    EXPECT_EQ(1, libpng_writeImage(&img, dir.name("no/dir/x.png").c_str(), 3, 2));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Could not open file"));
}
