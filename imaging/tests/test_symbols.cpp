// QR Code and Data Matrix symbols drawn into images, read back by zbarimg
// and dmtxread.
#include <string>

#include <gtest/gtest.h>
#include <qrencode.h>

#include "symbol_test_util.h"
#include "testsupport/temp_dir.h"
#include "tImage.h"

namespace {

const uint32_t BLACK = 0xFF000000u;
const uint32_t WHITE = 0xFFFFFFFFu;

std::string scan(const tImage& image, const std::string& program, const std::string& name) {
    const testsupport::TempDir tmp("imaging-symbols");
    const std::string path = tmp.name(name + ".pgm");
    EXPECT_TRUE(symboltest::writeImagePgm(path, image));
    int status = 0;
    std::string out;
    if (program == "zbarimg") {
        out = symboltest::dropLines(symboltest::runDecoder({"zbarimg", "--raw", "-q", "-Sbinary", path}, &status),
                                    "Connection ");   // the reader's complaints about a missing D-Bus
    } else {
        out = symboltest::runDecoder({"dmtxread", "-N1", path}, &status);
    }
    EXPECT_EQ(status, 0) << program << " " << name << ": " << out;
    return out;
}

TEST(QrCode, ReadersDecodeTheDrawnSymbol) {
    const std::string texts[] = {
        "ovra",
        "https://example.org/stop/4711?line=42&dir=Hauptbahnhof",
        std::string(300, 'x') + "0123456789",
        "Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen",
    };
    int k = 0;
    for (const std::string& text : texts) {
        tImage image(400, 400);
        ASSERT_TRUE(image.qrCode(40, 40, 320, text));
        std::string out = scan(image, "zbarimg", "qr" + std::to_string(k++));
        if (!out.empty() && out.back() == '\n') out.pop_back();
        EXPECT_EQ(out, text);
    }
}

// Module (c, r) of the symbol is the square of m pixels at (x + c m, y + r m):
// the top data row is drawn at the top, as every reader expects.
TEST(QrCode, ModulesLieInReadingOrientation) {
    const std::string text = "A";
    QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    ASSERT_NE(code, nullptr);
    ASSERT_EQ(code->width, 21);
    tImage image(130, 130);
    ASSERT_TRUE(image.qrCode(10, 12, 105, text));
    for (int r = 0; r < 21; ++r) {
        for (int c = 0; c < 21; ++c) {
            const bool dark = code->data[r * 21 + c] & 1;
            for (int j = 0; j < 5; ++j)
                for (int i = 0; i < 5; ++i)
                    ASSERT_EQ(image.getPixel(10 + c * 5 + i, 12 + r * 5 + j), dark ? BLACK : WHITE) << c << "," << r;
        }
    }
    QRcode_free(code);
    // nothing outside the symbol's square: no quiet zone is drawn
    for (uint32_t y = 0; y < 130; ++y) {
        for (uint32_t x = 0; x < 130; ++x) {
            if (x < 10 || y < 12 || x >= 115 || y >= 117) {
                ASSERT_EQ(image.getPixel(x, y), WHITE);
            }
        }
    }
    // the finder patterns sit top left, top right and bottom left
    EXPECT_EQ(image.getPixel(10, 12), BLACK);
    EXPECT_EQ(image.getPixel(10 + 20 * 5, 12), BLACK);
    EXPECT_EQ(image.getPixel(10, 12 + 20 * 5), BLACK);
}

TEST(QrCode, ModuleSizeIsTruncatedAndLightModulesStay) {
    tImage image(120, 120);
    image.setColorToArea(0, 0, 120, 120, 0xFF808080u);
    ASSERT_TRUE(image.qrCode(0, 0, 100, "A"));   // 21 modules of 4 pixels: 84 x 84
    EXPECT_EQ(image.getPixel(0, 0), BLACK);
    EXPECT_EQ(image.getPixel(83, 0), BLACK);     // top right finder corner
    EXPECT_EQ(image.getPixel(84, 0), 0xFF808080u);
    EXPECT_EQ(image.getPixel(4, 4), 0xFF808080u); // light ring of the finder keeps the background
}

TEST(QrCode, TooLongOrTooSmall) {
    tImage image(50, 50);
    const std::string before = image.cs();
    EXPECT_FALSE(image.qrCode(0, 0, 50, std::string(3000, '#')));
    EXPECT_TRUE(image.qrCode(0, 0, 20, "module size 0"));   // size below the module count
    EXPECT_EQ(image.cs(), before);
}

TEST(DataMatrixImage, ReadersDecodeTheDrawnSymbol) {
    const std::string texts[] = {"123456", "Haltestelle Rathaus", "LINE 42 DIR NORTH 0815", "a\xE4\xF6\xFC" "b"};
    int k = 0;
    for (const std::string& text : texts) {
        tImage image(300, 300);
        ASSERT_TRUE(image.dataMatrix(50, 50, 200, text));
        EXPECT_EQ(scan(image, "dmtxread", "dm" + std::to_string(k++)), text);
    }
}

TEST(DataMatrixImage, SquareSymbolWithoutQuietZone) {
    tImage image(120, 120);
    ASSERT_TRUE(image.dataMatrix(10, 10, 100, "123456"));   // 10 x 10 modules of 10 pixels
    // solid left column and bottom row, alternating top row
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(image.getPixel(10, 10 + k * 10 + 5), BLACK);
        EXPECT_EQ(image.getPixel(10 + k * 10 + 5, 109), BLACK);
        EXPECT_EQ(image.getPixel(10 + k * 10 + 5, 10), k % 2 == 0 ? BLACK : WHITE);
    }
    EXPECT_EQ(image.getPixel(9, 50), WHITE);
    EXPECT_EQ(image.getPixel(110, 50), WHITE);
    EXPECT_EQ(image.getPixel(50, 110), WHITE);
}

TEST(DataMatrixImage, EmptyTextAndTinySize) {
    tImage image(40, 40);
    const std::string before = image.cs();
    EXPECT_FALSE(image.dataMatrix(0, 0, 40, ""));
    EXPECT_TRUE(image.dataMatrix(0, 0, 9, "123456"));   // module size 0: nothing drawn
    EXPECT_EQ(image.cs(), before);
    // too long for any symbol: the encoder says so
    testing::internal::CaptureStderr();
    EXPECT_FALSE(image.dataMatrix(0, 0, 40, std::string(3117, 'a')));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot find suitable size, barcode too long\n");
    EXPECT_EQ(image.cs(), before);
}

} // namespace
