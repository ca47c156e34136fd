/*
 * Tests the PDF page list and page rendering. It covers unit conversions, skipping pages whose
 * crop size cannot be read, fitting the asked size with its printed message, refused requests, and
 * documents without pages. It also compares grey renderings against poppler's pdftoppm, checks the
 * directory list, and runs conversions on several threads, each with its own document.
 */
#include "tPdfInfo_.h"

#include "tImage.h"

#include "kt/tBlob.h"
#include "kt/tFile.h"
#include "kt/tProcess.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <vector>

// fontconfig keeps part of its configuration unreachable once poppler has
// asked it for a substitute font: not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

using testsupport::TempDir;

namespace {

const tString kData = OVRA_TEST_DATA;

// The grey bytes are kept row by row, width * height of them.
struct Pgm {
    int width = 0, height = 0;
    std::vector<uint8_t> grey;
};

// Reads the binary PGM that pdftoppm writes ("P5\n<w> <h>\n255\n").
bool readPgm(const tString& path, Pgm& out) {
    tBlob blob;
    if (!blob.loadFromFile(path.c_str())) return false;
    // Only the first 64 bytes are copied for the header. The whitespace in the format also matches
    // newlines, and %n records how far parsing got, ending just after maxval.
    tString text(reinterpret_cast<const char*>(blob.getBuf()), std::min<size_t>(blob.size(), 64));
    int maxval = 0, used = 0;
    if (std::sscanf(text.c_str(), "P5 %d %d %d%n", &out.width, &out.height, &maxval, &used) != 3 || maxval != 255)
        return false;
    // The single whitespace byte after maxval is skipped. For example "P5\n10 20\n255\n" gives
    // used 12 and offset 13.
    size_t offset = size_t(used) + 1;
    size_t n = size_t(out.width) * size_t(out.height);
    // A file shorter than its header claims is refused.
    if (blob.size() < offset + n) return false;
    out.grey.assign(blob.getBuf() + offset, blob.getBuf() + offset + n);
    return true;
}

} // namespace

TEST(PdfPageInfo, SizesInUnits) {
    tPdfInfo_::tPdfPageInfo a4(0, 595, 842);
    // 595 * 25.4 / 72 = 209.9 mm, 842 points give 297.0 mm, and 595 / 72 = 8.264 inches.
    EXPECT_NEAR(a4.x_mm(), 209.9, 0.05);
    EXPECT_NEAR(a4.y_mm(), 297.0, 0.05);
    EXPECT_NEAR(a4.x_inch(), 8.264, 0.001);
    EXPECT_NEAR(a4.aspectRatio(), 842.0 / 595.0, 1e-12);
    // A width of 0 gives 0 instead of a division. A -1 takes the page's own side: 842 / 100 = 8.42
    // and 595 / 595 = 1.
    EXPECT_EQ(a4.aspectRatio(0, 100), 0.0);
    EXPECT_NEAR(a4.aspectRatio(100, -1), 8.42, 1e-12);
    EXPECT_NEAR(a4.aspectRatio(-1, 595), 1.0, 1e-12);
}

TEST(PdfPages, PageListSkipsPagesWithoutArea) {
    testing::internal::CaptureStdout();
    tPdfInfo_ pdf(kData + "/shapes.pdf");
    tString out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(pdf.baseName(), kData + "/shapes");
    ASSERT_EQ(pdf.getPageCount(), 2u);
    EXPECT_EQ(pdf.getPageInfo(0)->index(), 0);
    // Document page index 1 is skipped, so list position 1 holds document index 2.
    EXPECT_EQ(pdf.getPageInfo(1)->index(), 2);
    EXPECT_EQ(pdf.getPageInfo(1)->x_pts(), 200);
    EXPECT_EQ(pdf.getPageInfo(1)->y_pts(), 400);
    EXPECT_EQ(pdf.getPageInfo(2), nullptr);
    EXPECT_NE(out.find("tPdfInfo_: page index: 0 (595x842)\r\n\r\n"), std::string::npos);
    EXPECT_NE(out.find("tPdfInfo_: page index 1 skipped"), std::string::npos);
    // clear only empties the page list.
    pdf.clear();
    EXPECT_EQ(pdf.getPageCount(), 0u);
}

TEST(PdfPages, FitsThePageIntoTheAskedSize) {
    tPdfInfo_ pdf(kData + "/timetable.pdf");
    // timetable.pdf has the A4 ratio 842 / 595 = 1.415126. The widths come from 1080 / 1.415126 =
    // 763.2 and 300 / 1.415126 = 211.99, both truncated.
    struct { int w, h; uint32_t outW, outH; const char* message; } cases[] = {
        {1280, 1920, 1280, 1811, "desired aspectRatio 1.500000 > source aspectRatio 1.415126 --> scale to x"},
        {1920, 1080, 763, 1080, "desired aspectRatio 0.562500 < source aspectRatio 1.415126 --> scale to y"},
        {300, 300, 211, 300, "scale to y"},
    };
    for (const auto& c : cases) {
        tImage img;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(pdf.convertPage(0, c.w, c.h, &img, false));
        tString out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(img.width(), c.outW);
        EXPECT_EQ(img.height(), c.outH);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

TEST(PdfPages, ListPositionRendersItsOwnPage) {
    tPdfInfo_ pdf(kData + "/shapes.pdf");
    tImage img;
    ASSERT_TRUE(pdf.convertPage(1, 100, 100, &img, false));  // document page 3, 200 x 400 points as shown
    // The 200 x 400 page has ratio 2, which exceeds the asked 1, so the height stays 100 and the
    // width is 100 / 2 = 50.
    EXPECT_EQ(img.width(), 50u);
    EXPECT_EQ(img.height(), 100u);
    EXPECT_EQ(img.getPixel(25, 20), 0xFF000000u);
    EXPECT_EQ(img.getPixel(25, 80), 0xFFFFFFFFu);

    tImage colour;
    // 168 / 119 = 1.4118 is below 1.4151, so the height stays 168 and the width becomes 168 * 595
    // / 842 = 118.
    ASSERT_TRUE(pdf.convertPage(0, 119, 168, &colour, true));
    EXPECT_EQ(colour.getPixel(100, 160), 0xFFFF0000u);
    tImage grey;
    ASSERT_TRUE(pdf.convertPage(0, 119, 168, &grey, false));
    uint32_t g = grey.getPixel(100, 160);
    // In grey mode the red and blue channels are equal, and the red area is clearly darker than
    // white.
    EXPECT_TRUE((g & 0xFF) == ((g >> 16) & 0xFF) && (g & 0xFF) < 200) << std::hex << g;
}

TEST(PdfPages, RefusesWhatCannotBeRendered) {
    tPdfInfo_ pdf(kData + "/shapes.pdf");
    // The 3 x 3 image shows that each refused request leaves the image as it was.
    tImage img(3, 3);
    struct { int page, w, h; bool withImage; const char* message; } cases[] = {
        {2, 100, 100, true, "tPdfInfo_: page 2 doesn't exist\r\n"},
        {-1, 100, 100, true, "tPdfInfo_: page -1 doesn't exist\r\n"},
        {0, 100, 100, false, "tPdfInfo_: page 0 doesn't exist\r\n"},
        {0, 0, 100, true, "tPdfInfo_: size 0x100 is not allowed\r\n"},
        {0, 100, -5, true, "tPdfInfo_: size 100x-5 is not allowed\r\n"},
        {0, 20000, 20000, true, "tPdfInfo_: page 0 cannot be rendered at 14133x20000 pixels\r\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(pdf.convertPage(c.page, c.w, c.h, c.withImage ? &img : nullptr, false));
        tString out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(img.width(), 3u);
    }

    // 1920 / 14400 = 0.13 points to pixels, which truncates to a width of 0.
    tPdfInfo_ tall(kData + "/tall.pdf");  // 1 x 14400 points: no pixel wide at 1920 high
    ASSERT_EQ(tall.getPageCount(), 1u);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(tall.convertPage(0, 1280, 1920, &img, false));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("cannot be rendered at 0x1920"), std::string::npos);
}

TEST(PdfPages, UnreadableDocumentsHaveNoPages) {
    struct { const char* name; const char* message; } cases[] = {
        {"garbage.pdf", "tPdfInfo_: cannot open"},
        {"truncated.pdf", "tPdfInfo_: cannot open"},
        {"encrypted.pdf", "encrypted.pdf is encrypted\r\n"},
        {"zero.pdf", "tPdfInfo_: page index 1 skipped"},
        {"missing.pdf", ""},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        tPdfInfo_ pdf(kData + "/" + c.name);
        tString out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(pdf.getPageCount(), 0u) << c.name;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
        tImage img;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(pdf.convertPage(0, 100, 100, &img, false));
        testing::internal::GetCapturedStdout();
    }
    tPdfInfo_ missing(kData + "/missing.pdf");
    EXPECT_EQ(missing.baseName(), "");
}

// Real documents nobody here wrote against poppler's own pdftoppm.
TEST(PdfPages, MatchesPdftoppmOnRealDocuments) {
    TempDir dir;
    struct { const char* name; int page, w, h; } cases[] = {
        {"timetable.pdf", 0, 1280, 1920},                 // A4 portrait, made by Ghostscript
        {"mime-info-doc.pdf", 0, 640, 960},       // pdfTeX, an odd page size
        {"mime-info-doc.pdf", 4, 540, 960},
        {"timetable.pdf", 0, 960, 540},
    };
    for (const auto& c : cases) {
        tPdfInfo_ pdf(kData + "/" + c.name);
        tImage img;
        ASSERT_TRUE(pdf.convertPage(c.page, c.w, c.h, &img, false)) << c.name;
        tString prefix = dir.path() + "/ref";
        // pdftoppm numbers pages from 1, and with -singlefile it writes prefix.pgm without a page
        // suffix. Our own output size is passed in so that both images match pixel for pixel.
        kt::CommandResult r = kt::commandRunner().run(
            {"pdftoppm", "-gray", "-singlefile", "-f", std::to_string(c.page + 1), "-l", std::to_string(c.page + 1),
             "-scale-to-x", std::to_string(img.width()), "-scale-to-y", std::to_string(img.height()),
             kData + "/" + c.name, prefix},
            60000);
        ASSERT_EQ(r.status, 0) << "pdftoppm (poppler-utils) failed: " << r.output;
        Pgm ref;
        ASSERT_TRUE(readPgm(prefix + ".pgm", ref));
        ASSERT_EQ(uint32_t(ref.width), img.width()) << c.name;
        ASSERT_EQ(uint32_t(ref.height), img.height()) << c.name;
        double sum = 0;
        size_t far = 0, dark = 0;
        for (uint32_t y = 0; y < img.height(); ++y) {
            for (uint32_t x = 0; x < img.width(); ++x) {
                // The low byte of a grey pixel holds its grey level.
                int ours = img.getPixel(x, y) & 0xFF;
                int theirs = ref.grey[size_t(y) * ref.width + x];
                int d = std::abs(ours - theirs);
                sum += d;
                if (d > 16) ++far;
                if (theirs < 128) ++dark;
            }
        }
        size_t n = size_t(img.width()) * img.height();
        // Over 1/500 of the reference pixels must be dark, so a blank page cannot pass. The mean
        // difference must stay below half a level, and under 0.2 % of pixels may differ by more
        // than 16.
        EXPECT_GT(dark, n / 500) << c.name << ": the page should have ink";
        EXPECT_LT(sum / n, 0.5) << c.name;
        EXPECT_LT(double(far) / n, 0.002) << c.name;
    }
}

TEST(PdfList, HoldsTheDocumentsOfADirectory) {
    TempDir dir;
    for (const char* name : {"shapes.pdf", "timetable.pdf"}) {
        tBlob b;
        ASSERT_TRUE(b.loadFromFile((kData + "/" + name).c_str()));
        ASSERT_TRUE(b.saveToFile((dir.path() + "/" + name).c_str()));
    }
    tBlob b;
    ASSERT_TRUE(b.loadFromFile((kData + "/tall.pdf").c_str()));
    ASSERT_TRUE(b.saveToFile((dir.path() + "/TALL.PDF").c_str()));
    // notes.txt has PDF content but the wrong ending, so it is not listed.
    ASSERT_TRUE(b.saveToFile((dir.path() + "/notes.txt").c_str()));

    testing::internal::CaptureStdout();
    tPdfList list;
    list.load(dir.path());
    // refresh clears the list before loading, so the directory counts 3 documents, not 6.
    list.refresh(dir.path());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(list.count(), 3u);
    EXPECT_EQ(list.get(0)->path(), dir.path() + "/shapes.pdf");
    // Names ending in ".pdf" come first, so TALL.PDF follows both of them.
    EXPECT_EQ(list.get(2)->path(), dir.path() + "/TALL.PDF");
    EXPECT_EQ(list.get(2)->getPageCount(), 1u);
    EXPECT_EQ(list.get(3), nullptr);
    list.clear();
    EXPECT_EQ(list.count(), 0u);
}

// The frame buffer cache converts pages on its own threads, each with its own
// document, while the program converts others.
TEST(PdfPages, DocumentsConvertOnSeveralThreadsAtOnce) {
    // The reference is rendered on this thread before any other thread starts.
    tImage reference;
    {
        tPdfInfo_ pdf(kData + "/shapes.pdf");
        ASSERT_TRUE(pdf.convertPage(0, 119, 168, &reference, true));
    }
    std::atomic<unsigned> same{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 4; ++i) {
                tPdfInfo_ pdf(kData + "/shapes.pdf");
                tImage img;
                tBlob png;
                // A conversion counts only if rendering, pixel comparison and PNG encoding all
                // succeed. Three threads of four rounds each must give 12.
                if (pdf.convertPage(0, 119, 168, &img, true) && img.compare(&reference) && img.savePngToBlob(&png))
                    ++same;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(same.load(), 12u);
}
