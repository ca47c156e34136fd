// Images nobody here made: small fixtures from Debian packages with pixels
// checked against ImageMagick, and every PNG and JPEG under /usr/share.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <lodepng.h>

#include "kt/tBlob.h"
#include "tImage.h"

namespace {

std::string sampleFile(const std::string& name) { return std::string(OVRA_TEST_DATA) + "/" + name; }

// True when the image holds exactly the RGBA bytes lodepng decodes.
bool equalsLodepng(const tImage& img, const tBlob& file, std::string* why) {
    std::vector<unsigned char> rgba;
    unsigned w = 0, h = 0;
    const unsigned err = lodepng::decode(rgba, w, h, file.bytes(), LCT_RGBA, 8);
    if (err) {
        *why = std::string("lodepng: ") + lodepng_error_text(err);
        return false;
    }
    if (w != img.width() || h != img.height()) {
        *why = "size differs";
        return false;
    }
    const uint32_t* px = img.pixels();
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        const uint32_t want = uint32_t(rgba[4 * i + 3]) << 24 | uint32_t(rgba[4 * i]) << 16 |
                              uint32_t(rgba[4 * i + 1]) << 8 | rgba[4 * i + 2];
        if (px[i] != want) {
            *why = "pixel " + std::to_string(i) + " differs";
            return false;
        }
    }
    return true;
}

} // namespace

// Reference checksums: ImageMagick 6.9.11 `convert FILE -depth 8 bgra:- | sha1sum`
// (for the JPEGs also equal to libjpeg's djpeg), i.e. the SHA-1 of the pixel
// words as tImage::cs computes it.
TEST(RealImages, FixturesEqualImageMagick) {
    struct Fixture {
        const char* file;
        uint32_t width, height;
        const char* sha1;
    };
    const Fixture fixtures[] = {
        {"real/grey1.png", 64, 64, "869d89501042ca8b56435fdef6b7b78ec5bd5239"},
        {"real/grey_alpha.png", 30, 30, "481748ab28e73255ebf30de89c60250ec7f24a67"},
        {"real/palette2.png", 16, 16, "1b146bcfd49517f322a84b41eebc20ddbf417811"},
        {"real/palette4_trns.png", 16, 16, "6b9888ff5146b08c46269adbf9a8bdac12fd8cb1"},
        {"real/palette8_trns.png", 24, 24, "442885b60188996142a43292c1edb36f6db197ca"},
        {"real/rgb16.png", 100, 26, "61b94f20761590fc6d7ca41920463bc65a438954"},
        {"real/rgba.png", 1, 6, "bd63d3b313cd204aa6384a6f00090ee49984655b"},
        {"real/rose_420.jpg", 70, 46, "79a6ae0a963913bbca7dc375f8b9004503066564"},
        {"real/grey.jpg", 256, 171, "f44c52d1426efff13ee67fdde6594084cb09a727"},
        {"real/one_column.jpg", 1, 118, "539e42bda415887c4278fd786fb5137b108af24b"},
        {"made/h2v1.jpg", 25, 17, "0695154dcc74cc9eb7505df4abba31c1bfaccef8"},
        {"made/restart_h1v2.jpg", 25, 17, "0255dfe9f5ac25bcd57a6d0daa0018ee9ce44dd7"},
    };
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.file);
        tImage img;
        ASSERT_TRUE(img.load(sampleFile(f.file), "test", true));
        EXPECT_EQ(f.width, img.width());
        EXPECT_EQ(f.height, img.height());
        EXPECT_EQ(f.sha1, img.cs());
        if (tString(f.file).endsWith(".png")) {
            tBlob b;
            ASSERT_TRUE(b.loadFromFile(sampleFile(f.file).c_str()));
            std::string why;
            EXPECT_TRUE(equalsLodepng(img, b, &why)) << why;
        }
    }
}

// Every PNG must decode to lodepng's pixels and every JPEG must load or be
// refused cleanly, without a sanitizer report.
TEST(RealImages, EveryInstalledPngAndJpeg) {
    const char* root = "/usr/share";
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             root, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->file_size(ec) > (4u << 20)) continue;
        const tString name = it->path().string();
        const tString lower = name.toLower();
        if (lower.endsWith(".png") || lower.endsWith(".jpg") || lower.endsWith(".jpeg"))
            files.push_back(name);
    }
    if (files.empty()) GTEST_SKIP() << "no images under " << root;
    // A spread of about 1000 files keeps the run short; OVRA_FULL_IMAGE_SWEEP=1 takes all.
    if (!std::getenv("OVRA_FULL_IMAGE_SWEEP") && files.size() > 1000) {
        std::vector<std::string> spread;
        const size_t step = files.size() / 1000 + 1;
        size_t pngIndex = 0;
        for (const std::string& f : files)  // JPEGs are few: all of them are kept
            if (!tString(f).toLower().endsWith(".png") || pngIndex++ % step == 0) spread.push_back(f);
        files.swap(spread);
    }

    unsigned pngs = 0, jpegsLoaded = 0, jpegsRefused = 0;
    for (const std::string& f : files) {
        tBlob b;
        if (!b.loadFromFile(f.c_str())) continue;
        tImage img;
        if (tString(f).toLower().endsWith(".png")) {
            std::vector<unsigned char> rgba;
            unsigned w = 0, h = 0;
            if (lodepng::decode(rgba, w, h, b.bytes(), LCT_RGBA, 8) != 0) continue;  // not a valid PNG
            ++pngs;
            EXPECT_TRUE(img.loadPngFromBlob(&b, true)) << f;
            std::string why;
            EXPECT_TRUE(equalsLodepng(img, b, &why)) << f << ": " << why;
        } else {
            testing::internal::CaptureStdout();
            const bool ok = img.loadJpegFromBlob(&b, "sweep");
            const std::string printed = testing::internal::GetCapturedStdout();
            ok ? ++jpegsLoaded : ++jpegsRefused;
            if (!ok) {
                EXPECT_NE(std::string::npos, printed.find("loadJpeg: ")) << f;
            }
        }
    }
    std::printf("checked %u PNG files, %u JPEG files loaded, %u refused\n", pngs, jpegsLoaded,
                jpegsRefused);
}
