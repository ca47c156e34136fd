// JPEG decoding: statuses and their texts, damaged data, the stream state.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "codec_test_util.h"
#include "kt/tBlob.h"
#include "tImage.h"
#include "tImageJpeg.h"

using namespace codec_test;

namespace {

std::string data(const std::string& name) { return std::string(OVRA_TEST_DATA) + "/" + name; }

// Reads a whole test file into a blob; a missing file marks the test failed but still returns an
// empty blob.
tBlob fileBlob(const std::string& name) {
    tBlob b;
    EXPECT_TRUE(b.loadFromFile(data(name).c_str()));
    return b;
}

// Exposes the stream state to check that every load clears it.
class ProbeImage : public tImage {
public:
    // True only when the file handle, blob pointer, stream size and read position are all back to
    // their empty values, so nothing from one load can reach the next.
    bool streamCleared() const { return !m_jpegFile && !m_jpegBlob && m_jpegSize == 0 && m_jpegPos == 0; }
};

// Loads a blob and returns what the loader printed.
std::string loadPrinted(tImage& img, tBlob* blob, bool* ok) {
    // Output is captured from stdout because the JPEG loader reports its failures by printing
    // them.
    testing::internal::CaptureStdout();
    *ok = img.loadJpegFromBlob(blob, "test");
    return testing::internal::GetCapturedStdout();
}

// Scans for 0xFF followed by the marker byte, stopping at size - 2 so i + 1 stays in range; npos
// when absent or when the blob has fewer than two bytes. Callers look for 0xDA (start of scan) and
// 0xC0 (baseline frame header).
size_t findMarker(const tBlob& b, uint8_t marker) {
    for (size_t i = 0; i + 1 < b.size(); ++i)
        if (b.getBuf()[i] == 0xFF && b.getBuf()[i + 1] == marker) return i;
    return std::string::npos;
}

} // namespace

// Statuses in the table map to fixed texts, spelled as the table holds them; 0 and anything above
// 37 give "unknown".
TEST(JpegStatus, TextsOfTheTable) {
    EXPECT_STREQ("no more blocks", picoJpegErrorDescription(1));
    EXPECT_STREQ("w extra bytes before marker", picoJpegErrorDescription(16));
    EXPECT_STREQ("no arithmetik support", picoJpegErrorDescription(17));
    EXPECT_STREQ("not jpeg", picoJpegErrorDescription(19));
    EXPECT_STREQ("stream read error", picoJpegErrorDescription(33));
    EXPECT_STREQ("unsupported mode", picoJpegErrorDescription(37));
    EXPECT_STREQ("unknown", picoJpegErrorDescription(0));
    EXPECT_STREQ("unknown", picoJpegErrorDescription(38));
    EXPECT_STREQ("unknown", picoJpegErrorDescription(255));
}

TEST(JpegLoad, FileAndBlobGiveTheSamePixels) {
    ProbeImage fromFile, fromBlob;
    // The same file decoded from disk and from memory must give identical pixels, and both paths
    // must clear the stream state.
    ASSERT_TRUE(fromFile.loadJpeg(data("real/rose_420.jpg"), "test"));
    EXPECT_TRUE(fromFile.streamCleared());
    tBlob b = fileBlob("real/rose_420.jpg");
    ASSERT_TRUE(fromBlob.loadJpegFromBlob(&b, "test"));
    EXPECT_TRUE(fromBlob.streamCleared());
    EXPECT_TRUE(fromFile.compare(&fromBlob));
    EXPECT_EQ(70u, fromFile.width());
    EXPECT_EQ(46u, fromFile.height());
    EXPECT_EQ(3u, fromFile.channels());
    // The top byte of the last pixel is alpha, fully opaque for a JPEG.
    EXPECT_EQ(0xFFu, fromFile.getPixel(69, 45) >> 24);
}

TEST(JpegLoad, RefusedKindsPrintTheirStatus) {
    struct Case {
        const char* file;
        unsigned status;
        const char* text;
    };
    const Case cases[] = {
        {"real/progressive.jpg", 37, "unsupported mode"},
        {"made/arith.jpg", 17, "no arithmetik support"},
        {"made/cmyk.jpg", 26, "unsupported colorspace"},
        {"made/multiscan.jpg", 25, "not single scan"},
        {"made/sample411.jpg", 27, "unsupported samp factors"},
        {"real/rgba.png", 19, "not jpeg"},
    };
    // Each refused kind fails in pjpeg_decode_init; the printed line carries the numeric status
    // and its table text, ending in CRLF. A PNG handed to the JPEG loader gets status 19.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ProbeImage img;
        tBlob b = fileBlob(c.file);
        bool ok = true;
        const std::string printed = loadPrinted(img, &b, &ok);
        EXPECT_FALSE(ok);
        char expected[160];
        std::snprintf(expected, sizeof(expected),
                      "loadJpeg: pjpeg_decode_init() failed with status %u (%s)\r\n", c.status, c.text);
        EXPECT_EQ(expected, printed);
        EXPECT_TRUE(img.streamCleared());
    }
}

// A missing file fails without printing, a null blob prints its own message, and an empty blob
// reaches the decoder and fails with status 33.
TEST(JpegLoad, MissingFileAndNullBlob) {
    tImage img;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(img.loadJpeg(data("real/none.jpg"), "test"));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(img.loadJpegFromBlob(nullptr, "test"));
    EXPECT_EQ("loadJpeg: setting blob failed\r\n", testing::internal::GetCapturedStdout());
    tBlob empty;
    bool ok = true;
    EXPECT_NE(std::string::npos, loadPrinted(img, &empty, &ok).find("status 33 (stream read error)"));
    EXPECT_FALSE(ok);
}

TEST(JpegLoad, DataEndingEarlyFailsWithReadError) {
    const tBlob whole = fileBlob("real/rose_420.jpg");
    const size_t sos = findMarker(whole, 0xDA);
    ASSERT_NE(std::string::npos, sos);
    // Cuts every 37 bytes, at 0, 37, 74 and so on up to size - 3; each cut must fail, leave no
    // pixels and clear the stream state.
    for (size_t cut = 0; cut + 2 < whole.size(); cut += 37) {
        tBlob part(whole.getBuf(), cut);
        ProbeImage img;
        bool ok = true;
        const std::string printed = loadPrinted(img, &part, &ok);
        EXPECT_FALSE(ok) << "cut at " << cut;
        EXPECT_TRUE(img.streamCleared());
        EXPECT_EQ(img.pixels(), nullptr) << "cut at " << cut;
        // Cuts before the scan data fail in init with varying statuses, so only cuts more than 200
        // bytes past the SOS marker have their exact message checked.
        if (cut > sos + 200) {  // inside the entropy-coded data
            EXPECT_EQ("loadJpeg: pjpeg_decode_mcu() failed with status 33 (stream read error)\r\n", printed)
                << "cut at " << cut;
        }
    }
}

// A header announcing far more pixels than the data holds: the image it
// sized is given back when the data runs out, and an image loaded before is
// not kept either.
TEST(JpegLoad, FailedDataLeavesAnEmptyImage) {
    tBlob b = fileBlob("real/rose_420.jpg");
    const size_t sof = findMarker(b, 0xC0);
    ASSERT_NE(std::string::npos, sof);
    uint8_t* p = b.getBuf() + sof;
    // In the frame header, bytes 5-6 hold the height and 7-8 the width, big-endian; 0x03E8 is
    // 1000.
    p[5] = 0x03, p[6] = 0xE8, p[7] = 0x03, p[8] = 0xE8;  // 1000 x 1000
    tImage img;
    // A good load first gives the image pixels, so the test can show the failed load discards them
    // as well.
    ASSERT_TRUE(img.loadJpeg(data("real/grey.jpg"), "test"));
    ASSERT_GT(img.pixelCount(), 0u);
    bool ok = true;
    EXPECT_NE(std::string::npos, loadPrinted(img, &b, &ok).find("loadJpeg: pjpeg_decode_mcu() failed"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(0u, img.width());
    EXPECT_EQ(0u, img.height());
    EXPECT_EQ(0u, img.pixelCount());
    EXPECT_EQ(nullptr, img.pixels());
}

// 2000 x 2000 pixels cost at least 15625 bytes of entropy-coded data; a
// file of 4069 bytes announcing them is refused before its pixel array is
// allocated, like any header the loader refuses: the image stays as it was.
TEST(JpegLoad, HeaderPromisingMoreThanTheFileCanHoldIsRefused) {
    tBlob b = fileBlob("real/rose_420.jpg");
    // The fixed size pins the byte count in the expected message.
    ASSERT_EQ(4069u, b.size());
    const size_t sof = findMarker(b, 0xC0);
    ASSERT_NE(std::string::npos, sof);
    uint8_t* p = b.getBuf() + sof;
    // 0x07D0 is 2000 for both height and width.
    p[5] = 0x07, p[6] = 0xD0, p[7] = 0x07, p[8] = 0xD0;
    tImage img;
    ASSERT_TRUE(img.loadJpeg(data("real/grey.jpg"), "test"));
    const uint32_t before = img.pixelCount();
    bool ok = true;
    EXPECT_EQ("loadJpeg: file too short for a 2000 x 2000 image (4069 bytes)\r\n", loadPrinted(img, &b, &ok));
    EXPECT_FALSE(ok);
    // Refused before allocation, so the pixels loaded before remain, unlike the test above where
    // decoding had begun.
    EXPECT_EQ(before, img.pixelCount());
}

TEST(JpegLoad, CorruptDataNeverCrashes) {
    const tBlob whole = fileBlob("made/restart_h1v2.jpg");
    unsigned failed = 0;
    // Flips three bit patterns at every byte from offset 2 on, leaving the first two bytes intact;
    // loads may succeed or fail, and the test only needs no crash and at least one caught
    // corruption.
    for (size_t at = 2; at < whole.size(); ++at) {
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            tBlob b(whole.getBuf(), whole.size());
            b.getBuf()[at] ^= flip;
            tImage img;
            bool ok = true;
            loadPrinted(img, &b, &ok);
            if (!ok) ++failed;
        }
    }
    EXPECT_GT(failed, 0u);
}

TEST(JpegLoad, HeaderSizesAreChecked) {
    tBlob b = fileBlob("real/rose_420.jpg");
    const size_t sof = findMarker(b, 0xC0);
    ASSERT_NE(std::string::npos, sof);
    uint8_t* p = b.getBuf() + sof;

    // 65000 x 65000 pixels is more than any image the library allocates.
    p[5] = 0xFD, p[6] = 0xE8, p[7] = 0xFD, p[8] = 0xE8;
    tImage img;
    bool ok = true;
    EXPECT_EQ("loadJpeg: pjpeg_decode_init() failed with status 34 (not enough mem)\r\n",
              loadPrinted(img, &b, &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(0u, img.width());

    // Height goes back to 46 while the width is set to 0.
    p[5] = 0, p[6] = 46, p[7] = 0, p[8] = 0;  // width 0
    EXPECT_NE(std::string::npos, loadPrinted(img, &b, &ok).find("pjpeg_decode_init() failed"));
    EXPECT_FALSE(ok);

    p[4] = 12;  // 12-bit samples are not baseline
    // The width goes back to 70, so with the height already 46 only the precision is wrong and
    // status 7 is isolated.
    p[7] = 0, p[8] = 70;
    EXPECT_EQ("loadJpeg: pjpeg_decode_init() failed with status 7 (bad precision)\r\n",
              loadPrinted(img, &b, &ok));
}

TEST(JpegLoad, AllSupportedSamplingsDecodeToTheirSize) {
    // Each file must decode to a non-zero width; an empty second argument is accepted.
    for (const char* f : {"made/h2v1.jpg", "made/restart_h1v2.jpg", "real/grey.jpg", "real/one_column.jpg"}) {
        SCOPED_TRACE(f);
        tImage img;
        EXPECT_TRUE(img.loadJpeg(data(f), ""));
        EXPECT_GT(img.width(), 0u);
    }
    tImage grey;
    ASSERT_TRUE(grey.loadJpeg(data("real/grey.jpg"), ""));
    // A greyscale JPEG expands to equal red, green and blue bytes in each pixel.
    const uint32_t p = grey.getPixel(100, 100);
    EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);
    EXPECT_EQ(p & 0xFF, (p >> 16) & 0xFF);
}
