/*
 * Checks tPdfInfo against fixture PDFs from the content library. shapes.pdf has three pages: a 595
 * x 842 page, one with no area and a turned 400 x 200 page. The tests cover reported sizes,
 * documents that fail to open, exact pixels in grey and colour, rotation, and refusals that leave
 * the image as it was.
 */
#include "tPdfInfo.h"

#include "tImage.h"

#include <gtest/gtest.h>

namespace {

// The content PDF library's fixtures serve this layer too.
tString data(const char* name) { return tString(OVRA_SOURCE_DIR) + "/content/pdf/tests/data/" + name; }

// Reads one packed pixel, alpha in the top byte.
uint32_t at(const tImage& img, uint32_t x, uint32_t y) { return img.getPixel(x, y); }

} // namespace

TEST(tPdfInfo, ReportsShownCropSizes) {
    tPdfInfo pdf(data("shapes.pdf").c_str(), nullptr, nullptr);
    ASSERT_EQ(pdf.pageCount(), 3);
    int w = 0, h = 0;
    ASSERT_TRUE(pdf.pageCropDimensions(1, &w, &h));
    EXPECT_EQ(w, 595);
    EXPECT_EQ(h, 842);
    // A refused page leaves a reason behind.
    EXPECT_FALSE(pdf.pageCropDimensions(2, &w, &h));  // no area
    EXPECT_FALSE(pdf.lastError().empty());
    ASSERT_TRUE(pdf.pageCropDimensions(3, &w, &h));  // 400 x 200 turned by 90 degrees
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 400);
    EXPECT_FALSE(pdf.pageCropDimensions(0, &w, &h));
    EXPECT_FALSE(pdf.pageCropDimensions(4, &w, &h));
    // A null out pointer is refused before the page is looked at.
    EXPECT_FALSE(pdf.pageCropDimensions(1, nullptr, &h));
}

TEST(tPdfInfo, DocumentsThatCannotBeReadHaveNoPages) {
    // A missing file behaves like a damaged one, and rendering fails at the page check because
    // there are no pages.
    for (const char* name : {"garbage.pdf", "truncated.pdf", "encrypted.pdf", "missing.pdf"}) {
        tPdfInfo pdf(data(name).c_str(), nullptr, nullptr);
        EXPECT_EQ(pdf.pageCount(), 0) << name;
        EXPECT_FALSE(pdf.lastError().empty()) << name;
        tImage img;
        EXPECT_FALSE(pdf.pageToImage(1, &img, 10, 10, tPdfInfo::PDF_GREY)) << name;
    }
    tPdfInfo none(nullptr, nullptr, nullptr);
    EXPECT_EQ(none.pageCount(), 0);
    // The user password unlocks the file, so it is no longer locked when checked and its page
    // counts.
    tPdfInfo unlocked(data("encrypted.pdf").c_str(), nullptr, "secret");
    EXPECT_EQ(unlocked.pageCount(), 1);
}

TEST(tPdfInfo, RendersGreyAndColourAtTheAskedSize) {
    tPdfInfo pdf(data("shapes.pdf").c_str(), nullptr, nullptr);
    tImage grey;
    // 119 x 168 is about a fifth of 595 x 842; the two axes get slightly different scales (14.4
    // and 14.37 dpi).
    ASSERT_TRUE(pdf.pageToImage(1, &grey, 119, 168, tPdfInfo::PDF_GREY));
    EXPECT_EQ(grey.width(), 119u);
    EXPECT_EQ(grey.height(), 168u);
    EXPECT_EQ(at(grey, 10, 10), 0xFF000000u);         // black top-left quarter
    EXPECT_EQ(at(grey, 100, 10), 0xFFFFFFFFu);        // white top-right
    // A grey pixel has equal channels, and red lands between dark and light.
    uint32_t red = at(grey, 100, 160);                // red is a mid grey
    EXPECT_EQ(red & 0xFF, (red >> 8) & 0xFF);
    EXPECT_GT(red & 0xFF, 40u);
    EXPECT_LT(red & 0xFF, 120u);

    tImage colour;
    ASSERT_TRUE(pdf.pageToImage(1, &colour, 119, 168, tPdfInfo::PDF_COLOUR));
    EXPECT_EQ(at(colour, 100, 160), 0xFFFF0000u);
    EXPECT_EQ(at(colour, 10, 10), 0xFF000000u);
    // The bottom-right pixel is red, not the white fill, so the render covers the whole image.
    EXPECT_EQ(at(colour, 119 - 1, 168 - 1), 0xFFFF0000u);  // the page fills the image
}

TEST(tPdfInfo, RotatedPagesRenderAsShown) {
    tPdfInfo pdf(data("shapes.pdf").c_str(), nullptr, nullptr);
    tImage img;
    ASSERT_TRUE(pdf.pageToImage(3, &img, 50, 100, tPdfInfo::PDF_GREY));
    // The shown page is 200 x 400 points, so a 50 x 100 image keeps its shape.
    EXPECT_EQ(at(img, 25, 20), 0xFF000000u);   // the unrotated left half is now on top
    EXPECT_EQ(at(img, 25, 80), 0xFFFFFFFFu);
}

TEST(tPdfInfo, RefusesSizesBeyondTheLimitAndBadArguments) {
    tPdfInfo pdf(data("shapes.pdf").c_str(), nullptr, nullptr);
    tImage img(4, 4);
    // Too many pixels, zero and negative sizes, a mode outside the enum, the page without area,
    // and pages 9 and 0.
    struct { unsigned page; int w, h; int mode; } cases[] = {
        {1, 20000, 20000, tPdfInfo::PDF_GREY}, {1, 0, 100, tPdfInfo::PDF_GREY}, {1, 100, -1, tPdfInfo::PDF_GREY},
        {1, 10, 10, 1},                        {2, 10, 10, tPdfInfo::PDF_GREY}, {9, 10, 10, tPdfInfo::PDF_GREY},
        {0, 10, 10, tPdfInfo::PDF_GREY},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(pdf.pageToImage(c.page, &img, c.w, c.h, static_cast<tPdfInfo::teColour>(c.mode)))
            << c.page << " " << c.w << "x" << c.h;
        // The 4 x 4 image keeps its width after each refusal, so it was never reallocated.
        EXPECT_EQ(img.width(), 4u);
    }
    EXPECT_FALSE(pdf.pageToImage(1, nullptr, 10, 10, tPdfInfo::PDF_GREY));
}
