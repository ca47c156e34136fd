// SVG subset renderer: values, elements, transforms, images, text, the log,
// refused references and nesting, and hostile documents.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kt/sha1.h"
#include "kt/tBlob.h"
#include "kt/tProcess.h"
#include "testsupport/temp_dir.h"
#include "tImage.h"
#include "tSimpleSvg.h"

namespace {

// Opaque white and black as getPixel returns them.
const uint32_t WHITE = 0xFFFFFFFFu;
const uint32_t BLACK = 0xFF000000u;
// System font that SvgText links into each test's font directory.
const char* const DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Log lines captured by collect while it is the registered callback; logged searches them for a
// substring.
std::vector<std::string> g_lines;
void collect(const char* line) { g_lines.push_back(line); }

bool logged(const std::string& text) {
    for (const std::string& l : g_lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream f(path, std::ios::binary);
    f << content;
}

// Builds a whole document of the given pixel size, with defs placed before body.
std::string svgDocument(int w, int h, const std::string& body, const std::string& defs = "") {
    return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" +
           std::to_string(w) + "\" height=\"" + std::to_string(h) + "\">" + defs + body + "</svg>\n";
}

// A small picture as a PNG blob: red, green, blue, and a transparent pixel.
std::string pngBase64(tBlob* out = nullptr) {
    tImage picture(2, 2);
    picture.setPixel(0, 0, 0xFFFF0000u);
    picture.setPixel(1, 0, 0xFF00FF00u);
    picture.setPixel(0, 1, 0xFF0000FFu);
    picture.setPixel(1, 1, 0x00000000u);
    // The picture gets 4 channels and a matching row stride before it is encoded, so the
    // transparent pixel keeps alpha 0 in the PNG. Later tests rely on this when they expect that
    // pixel to be skipped.
    picture.setLayout(tImageMin::rowBytesFor(2, 4), 4);
    tBlob blob;
    EXPECT_TRUE(picture.savePngToBlob(&blob));
    // out, when given, receives the raw PNG, and the return value is its base64 text for data
    // URLs.
    if (out) *out = blob;
    return kt::base64Encode(blob.getBuf(), blob.size());
}

class Svg : public ::testing::Test {
protected:
    // The directory settings and the log callback are global. Each test therefore points them at
    // its own temporary work and font directories, clears the captured lines and registers collect
    // at level 9. TearDown removes the callback and restores the default paths.
    void SetUp() override {
        dir_ = tmp_.path();
        workDir_ = dir_ + "/work/";
        fontDir_ = dir_ + "/fonts/";
        std::filesystem::create_directories(workDir_ + "sub");
        std::filesystem::create_directories(fontDir_);
        tImage::svg_setPaths(workDir_, fontDir_);
        g_lines.clear();
        svg_registerLogCallback(9, collect);
    }
    void TearDown() override {
        svg_registerLogCallback(0, nullptr);
        tImage::svg_setPaths("/mnt/luvorn/work/", "/mnt/luvorn/work/fonts/");
    }

    bool render(const std::string& svg, tImage& out, const char* name = "test.svg") {
        tBlob blob(svg.data(), svg.size());
        return out.loadSvgFromBlob(name, &blob);
    }

    // Number of pixels of the image that are not white.
    static int inked(const tImage& img, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
        // A negative x1 or y1 stands for the full width or height, and the range is half-open.
        // Alpha is ignored, so a transparent black pixel counts as inked.
        if (x1 < 0) x1 = int(img.width());
        if (y1 < 0) y1 = int(img.height());
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if ((img.getPixel(uint32_t(x), uint32_t(y)) & 0xFFFFFF) != 0xFFFFFF) ++n;
        return n;
    }

    testsupport::TempDir tmp_{"svg-test"};
    std::string dir_;
    std::string workDir_;
    std::string fontDir_;
};

TEST(SvgValues, Colours) {
    struct {
        const char* text;
        uint32_t colour;
    } cases[] = {
        {"#abc", 0xFFAABBCCu},   {"#12AB3c", 0xFF12AB3Cu},  {"#12345", 0u},          {"#1234567", 0u},
        {"rgb(1,2,3)", 0xFF010203u}, {"rgb(300,0,0)", 0x002C0000u}, {"rgb(x,2,3)", 0xFF000203u},
        {"Red", 0xFFFF0000u},    {"rebeccapurple", 0xFF663399u}, {" red", 0u},         {"nosuchcolour", 0u},
    };
    // Three hex digits are each doubled (#abc gives 0xFFAABBCC). Five or seven digits, an unknown
    // name and a leading space give 0, and an rgb component that is not a number reads as 0.
    for (const auto& c : cases) EXPECT_EQ(svgvalue::colour(c.text), c.colour) << c.text;
}

TEST(SvgValues, OpacityAndNumbers) {
    // 50% and 0.5 both give 127, half of 255 truncated. Text that is not a number gives full
    // opacity 255, and a negative value gives 0.
    EXPECT_EQ(svgvalue::opacity("50%"), 127);
    EXPECT_EQ(svgvalue::opacity("2"), 254);
    EXPECT_EQ(svgvalue::opacity("0.5"), 127);
    EXPECT_EQ(svgvalue::opacity("abc"), 255);
    EXPECT_EQ(svgvalue::opacity("x%"), 255);
    EXPECT_EQ(svgvalue::opacity("-3"), 0);
    // integer skips surrounding spaces and a px suffix and truncates toward zero. Other units,
    // values too large for an int and empty text return the fallback.
    EXPECT_EQ(svgvalue::integer("12", -1), 12);
    EXPECT_EQ(svgvalue::integer(" 12.9px ", -1), 12);
    EXPECT_EQ(svgvalue::integer("-3.5", 0), -3);
    EXPECT_EQ(svgvalue::integer("12em", -1), -1);
    EXPECT_EQ(svgvalue::integer("99999999999", -1), -1);
    EXPECT_EQ(svgvalue::integer("", 7), 7);
}

TEST(SvgTransform, ListIsAppliedAsInSvgAndAlongTheParentChain) {
    tSimpleSvgGroup parent(nullptr);
    svgvalue::applyTransform("translate(100,0)", &parent, "p");
    tSimpleSvgRect child(&parent);
    svgvalue::applyTransform("translate(10,20) rotate(90)", &child, "c");
    // (5, 0) turned by 90 degrees is (0, 5); translate(10, 20) makes it (10, 25), and the parent's
    // translate(100, 0) gives (110, 25).
    int x = 5, y = 0;
    tSimpleSvgElement::transform(x, y, &child);   // rotate first, then translate, then the parent
    EXPECT_EQ(x, 110);
    EXPECT_EQ(y, 25);

    tSimpleSvgRect about(nullptr);
    svgvalue::applyTransform("rotate(90, 10, 10)", &about, "a");
    x = 10, y = 10;
    tSimpleSvgElement::transform(x, y, &about);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);
    x = 11, y = 10;
    // About (10, 10), the point (11, 10) is offset (1, 0), which turns to (0, 1) and gives (10,
    // 11); the centre itself stays put.
    tSimpleSvgElement::transform(x, y, &about);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 11);

    tSimpleSvgRect ignored(nullptr);
    // scale, skewX and matrix are not applied, and rotate(0) and rotate(nan) add nothing, so the
    // element ends up with no transform.
    svgvalue::applyTransform("scale(2) rotate(0) skewX(3) rotate(nan) matrix(1,2,3,4,5,6)", &ignored, "i");
    EXPECT_FALSE(ignored.hasTransform());
    x = 3, y = 4;
    // A null element leaves the point unchanged.
    tSimpleSvgElement::transform(x, y, nullptr);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
}

TEST_F(Svg, RectFillRules) {
    // Without a fill attribute nothing is drawn. Values the colour parser turns into 0, such as a
    // five-digit hex or " red" after a style colon with a space, are drawn as 0x00000000 instead
    // of being skipped. A stroke does not change the interior.
    struct {
        const char* attributes;
        uint32_t colour;   // WHITE: nothing drawn
    } cases[] = {
        {"", WHITE},
        {"fill=\"#f00\"", 0xFFFF0000u},
        {"fill=\"#12345\"", 0x00000000u},
        {"style=\"stroke:blue;fill:#00ff00;\"", 0xFF00FF00u},
        {"style=\"fill: red\"", 0x00000000u},
        {"fill=\"none\"", WHITE},
        {"fill=\"red\" stroke=\"black\" stroke-width=\"5\"", 0xFFFF0000u},
    };
    // Each case draws a 20 x 5 rect at (10, 10) and checks every pixel: the inside has the case's
    // colour, and everything else stays white.
    for (const auto& c : cases) {
        tImage img;
        ASSERT_TRUE(render(svgDocument(50, 30, std::string("<rect x=\"10\" y=\"10\" width=\"20\" height=\"5\" ") +
                                                   c.attributes + "/>"),
                           img));
        ASSERT_EQ(img.width(), 50u);
        ASSERT_EQ(img.height(), 30u);
        for (uint32_t y = 0; y < 30; ++y)
            for (uint32_t x = 0; x < 50; ++x) {
                const bool inside = x >= 10 && x < 30 && y >= 10 && y < 15;
                ASSERT_EQ(img.getPixel(x, y), inside ? c.colour : WHITE) << c.attributes << " " << x << "," << y;
            }
    }
}

TEST_F(Svg, GroupsCarryTransformsButNotPaint) {
    tImage img;
    ASSERT_TRUE(render(svgDocument(60, 60, "<g fill=\"red\" transform=\"translate(20,30)\">"
                                           "<rect width=\"4\" height=\"2\" fill=\"#000\"/>"
                                           "<rect x=\"10\" width=\"4\" height=\"2\"/></g>"),
                       img));
    // The group's translate moves the first rect to (20, 30). The group's fill is not passed down,
    // so only that 4 x 2 rect of 8 pixels is drawn.
    EXPECT_EQ(img.getPixel(20, 30), BLACK);
    EXPECT_EQ(img.getPixel(23, 31), BLACK);
    EXPECT_EQ(img.getPixel(0, 0), WHITE);
    EXPECT_EQ(inked(img), 8);   // the second rect has no fill of its own
}

TEST_F(Svg, TransformedRectLandsWhereTheMatrixSays) {
    tImage img;
    ASSERT_TRUE(render(svgDocument(100, 100, "<rect x=\"0\" y=\"0\" width=\"10\" height=\"1\" fill=\"#000\" "
                                             "transform=\"translate(50,20) rotate(90)\"/>"),
                       img));
    // the row [0, 10) x [0, 1) becomes the column [49, 50) x [20, 30)
    for (int k = 0; k < 10; ++k) EXPECT_EQ(img.getPixel(49, uint32_t(20 + k)), BLACK) << k;
    EXPECT_EQ(inked(img), 10);
}

// Every canvas pixel whose centre lies in the turned shape is painted, also
// for angles that are not quarter turns, and shapes on a group's transform
// take the group's matrix as well as their own.
TEST_F(Svg, RotatedShapesHaveNoHoles) {
    for (int angle : {7, 30, 45, 60, 89}) {
        SCOPED_TRACE(angle);
        tImage img;
        ASSERT_TRUE(render(svgDocument(100, 100, "<g transform=\"translate(50,50)\"><rect x=\"-30\" y=\"-15\" "
                                                 "width=\"60\" height=\"30\" fill=\"#000\" transform=\"rotate(" +
                                                     std::to_string(angle) + ")\"/></g>"),
                           img));
        const double r = angle * 3.14159265358979323846 / 180;
        int inside = 0, white = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                // the centre turned back into the rectangle's own coordinates
                const double dx = x + 0.5 - 50, dy = y + 0.5 - 50;
                const double u = std::cos(r) * dx + std::sin(r) * dy, v = -std::sin(r) * dx + std::cos(r) * dy;
                // Centres within 0.01 of an edge are left out, so rounding on the border cannot
                // count as a hole.
                if (std::fabs(u) > 29.99 || std::fabs(v) > 14.99) continue;
                ++inside;
                if (img.getPixel(uint32_t(x), uint32_t(y)) != BLACK) ++white;
            }
        // The 60 x 30 rectangle covers 1800 pixels, so more than 1700 centres have to fall inside
        // it.
        EXPECT_GT(inside, 1700);
        EXPECT_EQ(white, 0);
        EXPECT_LE(inked(img), 60 * 30 + 60 + 30);   // the area, give or take its edge
    }
}

// Rounded rectangles, outlines and pictures turn with their element too,
// pixel for pixel under a quarter turn about a point.
TEST_F(Svg, QuarterTurnsMoveEveryKindOfElementOntoItsPixels) {
    tBlob png;
    const std::string data = pngBase64(&png);   // red green / blue transparent
    const std::string body =
        "<rect x=\"10\" y=\"10\" width=\"20\" height=\"10\" rx=\"3\" ry=\"3\" fill=\"#000\"/>"
        "<circle cx=\"60\" cy=\"20\" r=\"6\"/>"
        "<image x=\"40\" y=\"40\" width=\"2\" height=\"2\" href=\"data:image/png;base64," + data + "\"/>";
    tImage plain, turned;
    ASSERT_TRUE(render(svgDocument(80, 80, body), plain));
    ASSERT_TRUE(render(svgDocument(80, 80, "<g transform=\"rotate(90, 40, 40)\">" + body + "</g>"), turned));
    // rotate(90) about (40, 40) takes pixel (x, y) to pixel (79 - y, x)
    int differences = 0;
    for (uint32_t y = 0; y < 80; ++y)
        for (uint32_t x = 0; x < 80; ++x)
            if (turned.getPixel(79 - y, x) != plain.getPixel(x, y)) ++differences;
    EXPECT_EQ(differences, 0);
    // Under the turn, the picture's red pixel at (40, 40) goes to (79 - 40, 40) = (39, 40). Green
    // at (41, 40) goes to (39, 41), and blue at (40, 41) goes to (38, 40).
    EXPECT_EQ(turned.getPixel(39, 40), 0xFFFF0000u);   // the picture's top-left pixel
    EXPECT_EQ(turned.getPixel(39, 41), 0xFF00FF00u);
    EXPECT_EQ(turned.getPixel(38, 40), 0xFF0000FFu);
    EXPECT_EQ(turned.getPixel(38, 41), WHITE);         // transparent: skipped
}

TEST_F(Svg, HugeShapesCostNoMoreThanTheCanvas) {
    tImage img;
    const auto t0 = std::chrono::steady_clock::now();
    // Each shape spans two billion units on a side. The 20-second bound holds only if drawing
    // stays limited to the 50 x 50 canvas.
    ASSERT_TRUE(render(svgDocument(50, 50, "<rect x=\"-1000000000\" y=\"-1000000000\" width=\"2000000000\" "
                                           "height=\"2000000000\" fill=\"#000\" transform=\"rotate(90)\"/>"
                                           "<circle cx=\"25\" cy=\"25\" r=\"2000000000\"/>"
                                           "<rect width=\"2000000000\" height=\"2000000000\" rx=\"5\" ry=\"5\" "
                                           "fill=\"#000\" transform=\"rotate(10)\"/>"),
                       img));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    EXPECT_EQ(inked(img), 50 * 50);   // the rotated rectangle covers the canvas
    // The circle's radius is refused with a log line instead of being drawn.
    EXPECT_TRUE(logged("radius 2000000000 too large"));
}

TEST_F(Svg, CircleIsAOnePixelOutlineInTheStrokeColour) {
    tImage img;
    ASSERT_TRUE(render(svgDocument(20, 20, "<circle cx=\"10\" cy=\"10\" r=\"1\" fill=\"red\"/>"
                                           "<circle cx=\"3\" cy=\"3\" r=\"0\" stroke=\"#0000ff\"/>"),
                       img));
    // fill is ignored. Radius 1 sets the four pixels at distance 1 in default black but not the
    // centre, and radius 0 sets the single centre pixel in the stroke colour: 5 pixels in all.
    EXPECT_EQ(img.getPixel(11, 10), BLACK);
    EXPECT_EQ(img.getPixel(9, 10), BLACK);
    EXPECT_EQ(img.getPixel(10, 11), BLACK);
    EXPECT_EQ(img.getPixel(10, 9), BLACK);
    EXPECT_EQ(img.getPixel(10, 10), WHITE);
    EXPECT_EQ(img.getPixel(3, 3), 0xFF0000FFu);
    EXPECT_EQ(inked(img), 5);
}

TEST_F(Svg, EllipsesAndUnlistedElementsDrawNothing) {
    tImage img;
    // ellipse, path, line, polygon and use are not drawn, nor is the rect inside defs, and the
    // unlisted element's name is logged.
    ASSERT_TRUE(render(svgDocument(40, 40, "<ellipse cx=\"20\" cy=\"20\" rx=\"10\" ry=\"5\" fill=\"#000\"/>"
                                           "<path d=\"M0 0 L40 40\" stroke=\"#000\"/>"
                                           "<line x1=\"0\" y1=\"0\" x2=\"40\" y2=\"40\" stroke=\"#000\"/>"
                                           "<polygon points=\"0,0 40,0 40,40\" fill=\"#000\"/>"
                                           "<use xlink:href=\"#r\"/>",
                                   "<defs><rect id=\"r\" width=\"40\" height=\"40\" fill=\"#000\"/></defs>"),
                       img));
    EXPECT_EQ(img.width(), 40u);
    EXPECT_EQ(inked(img), 0);
    EXPECT_TRUE(logged("name: 'ellipse'"));
}

TEST_F(Svg, DocumentSizeAndFailures) {
    tImage img(5, 5);
    // no width: an empty image, still a success
    ASSERT_TRUE(render("<svg xmlns=\"http://www.w3.org/2000/svg\" height=\"10\"><rect width=\"3\" height=\"3\" "
                       "fill=\"#000\"/></svg>",
                       img));
    // The earlier 5 x 5 content is replaced, not kept.
    EXPECT_EQ(img.width(), 0u);

    tImage keep(3, 3);
    const std::string before = keep.cs();
    // A null blob fails and logs both the invalid input and the failed parse.
    EXPECT_FALSE(keep.loadSvgFromBlob("null.svg", nullptr));
    EXPECT_TRUE(logged("svg : invalid file"));
    EXPECT_TRUE(logged("svg : parsing svg failed"));
    g_lines.clear();
    // Unclosed XML fails in the XML loader.
    EXPECT_FALSE(render("<svg><rect></svg", keep));
    EXPECT_TRUE(logged("loading xml data failed"));
    // A 100000 x 100000 document is 10^10 pixels, above the cap, so loading fails. The checksum
    // and width show that keep was left untouched by all three failures.
    EXPECT_FALSE(render(svgDocument(100000, 100000, ""), keep));
    EXPECT_EQ(keep.cs(), before);
    EXPECT_EQ(keep.width(), 3u);

    // a file that cannot be read fails like an empty document
    g_lines.clear();
    // A missing file logs its full path and then fails like input that cannot be parsed, again
    // leaving keep unchanged.
    EXPECT_FALSE(keep.loadSvg(workDir_ + "missing.svg"));
    EXPECT_TRUE(logged("svg : load svg file: " + workDir_ + "missing.svg"));
    EXPECT_TRUE(logged("svg : loading xml data failed"));
    EXPECT_TRUE(logged("svg : parsing svg failed"));
    EXPECT_EQ(keep.cs(), before);
}

TEST_F(Svg, LogThresholdSinkAndStandardOutput) {
    g_lines.clear();
    // With threshold 1, level 2 is dropped and level 1 is kept, and each line gets the "svg : "
    // prefix.
    svg_registerLogCallback(1, collect);
    svg_log(2, "dropped %d", 2);
    svg_log(1, "kept %d", 1);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], "svg : kept 1");
    // A 3000-character message arrives cut to 1023 characters, prefix included.
    svg_log(0, "%s", std::string(3000, 'x').c_str());
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[1].size(), 1023u);

    // Registering level 0 without a callback sends lines to standard output with the "svg log: "
    // prefix and CRLF, and the level-1 line is dropped.
    svg_registerLogCallback(0, nullptr);
    testing::internal::CaptureStdout();
    svg_log(0, "to stdout %s", "now");
    svg_log(1, "not shown");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "svg log: to stdout now\r\n");
}

TEST_F(Svg, InlinePngIsDrawnWithTransparentPixelsSkipped) {
    const std::string data = pngBase64();
    tImage img;
    ASSERT_TRUE(render(svgDocument(10, 10, "<rect width=\"10\" height=\"10\" fill=\"#808080\"/>"
                                           "<image x=\"3\" y=\"4\" width=\"2\" height=\"2\" xlink:href=\"data:image/png;base64," +
                                               data + "\"/>"),
                       img));
    // The PNG from the data URL is drawn at (3, 4) at its own 2 x 2 size, and its transparent
    // pixel leaves the grey background showing.
    EXPECT_EQ(img.getPixel(3, 4), 0xFFFF0000u);
    EXPECT_EQ(img.getPixel(4, 4), 0xFF00FF00u);
    EXPECT_EQ(img.getPixel(3, 5), 0xFF0000FFu);
    EXPECT_EQ(img.getPixel(4, 5), 0xFF808080u);   // transparent: skipped
    EXPECT_TRUE(logged("size matches requirements (2,2)"));

    g_lines.clear();
    // Base64 that cannot be decoded, and PNG data under a GIF type, are each logged as failures
    // and draw nothing, while the document still renders.
    ASSERT_TRUE(render(svgDocument(10, 10, "<image width=\"2\" height=\"2\" href=\"data:image/png;base64,!!!\"/>"
                                           "<image width=\"2\" height=\"2\" href=\"data:image/gif;base64," +
                                               data + "\"/>"),
                       img));
    EXPECT_TRUE(logged("svg : rasterize image : base 64 decoding inline image failed"));
    EXPECT_TRUE(logged("svg : rasterize image : loading base 64 decoded inline image failed"));
    EXPECT_EQ(inked(img), 0);
}

TEST_F(Svg, ImageFileIsScaledToTheElement) {
    tBlob png;
    pngBase64(&png);
    // Relative hrefs are resolved against the work directory set in SetUp.
    ASSERT_TRUE(png.saveToFile((workDir_ + "sub/pic.png").c_str()));
    tImage img;
    // preserveAspectRatio none stretches the 2 x 2 picture to 8 x 8, so red fills the top-left
    // quarter, and (10, 10) lies outside the element.
    ASSERT_TRUE(render(svgDocument(20, 20, "<image x=\"0\" y=\"0\" width=\"8\" height=\"8\" "
                                           "preserveAspectRatio=\"none\" href=\"sub/pic.png\"/>"),
                       img));
    EXPECT_TRUE(logged("resize required (from 2,2 to 8,8)"));
    EXPECT_EQ(img.getPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(img.getPixel(10, 10), WHITE);

    g_lines.clear();
    // A missing file is logged with its resolved full path and draws nothing, yet the document
    // still renders.
    ASSERT_TRUE(render(svgDocument(20, 20, "<image width=\"8\" height=\"8\" href=\"sub/missing.png\"/>"), img));
    EXPECT_TRUE(logged("rasterize image : file not present: '" + workDir_ + "sub/missing.png'"));
}

// A file that is there but cannot be read stands as an empty picture, which
// scaling leaves as a white area of the element's size; a missing file draws
// nothing.
TEST_F(Svg, UnreadableImageFileDrawsAWhiteAreaOfItsSize) {
    writeFile(workDir_ + "broken.png", "not a picture at all");
    const std::string background = "<rect width=\"20\" height=\"20\" fill=\"#000\"/>";
    // With either aspect setting, the element's 8 x 6 area at (2, 3) turns white over the black
    // background, and every other pixel stays black.
    for (const char* aspect : {"none", "xMidYMid"}) {
        SCOPED_TRACE(aspect);
        g_lines.clear();
        tImage img;
        ASSERT_TRUE(render(svgDocument(20, 20, background + "<image x=\"2\" y=\"3\" width=\"8\" height=\"6\" "
                                                            "preserveAspectRatio=\"" + aspect +
                                                   "\" href=\"broken.png\"/>"),
                           img));
        EXPECT_TRUE(logged("loading file failed"));
        for (uint32_t y = 0; y < 20; ++y)
            for (uint32_t x = 0; x < 20; ++x) {
                const bool inArea = x >= 2 && x < 10 && y >= 3 && y < 9;
                EXPECT_EQ(img.getPixel(x, y), inArea ? WHITE : BLACK) << x << "," << y;
            }
    }
    tImage img;
    ASSERT_TRUE(render(svgDocument(20, 20, background + "<image x=\"2\" y=\"3\" width=\"8\" height=\"6\" "
                                                        "href=\"missing.png\"/>"),
                       img));
    // A missing file leaves all 400 black pixels of the background.
    EXPECT_EQ(inked(img), 400);
}

// References leave the image directory neither by path nor by link.
TEST_F(Svg, ReferencesOutsideTheImageDirectoryAreRefused) {
    tBlob png;
    pngBase64(&png);
    ASSERT_TRUE(png.saveToFile((dir_ + "/outside.png").c_str()));
    // link.png is a symbolic link inside the work directory that points at a file outside it, so
    // the check has to follow links and not only read the path text.
    ASSERT_EQ(symlink((dir_ + "/outside.png").c_str(), (workDir_ + "link.png").c_str()), 0);
    // Parent traversal, traversal through a subdirectory and the link are each refused, logged,
    // and draw nothing.
    const char* refs[] = {"../outside.png", "sub/../../outside.png", "link.png"};
    for (const char* ref : refs) {
        g_lines.clear();
        tImage img;
        ASSERT_TRUE(render(svgDocument(10, 10, std::string("<image width=\"2\" height=\"2\" href=\"") + ref + "\"/>"),
                           img));
        EXPECT_EQ(inked(img), 0) << ref;
        EXPECT_TRUE(logged("refused")) << ref;
    }
    g_lines.clear();
    tImage img;
    // An absolute path outside the work directory is refused as well.
    const std::string absolute = dir_ + "/outside.png";
    ASSERT_TRUE(render(svgDocument(10, 10, "<image width=\"2\" height=\"2\" href=\"" + absolute + "\"/>"), img));
    EXPECT_EQ(inked(img), 0);
    EXPECT_TRUE(logged("refused"));
}

TEST_F(Svg, SelfReferenceAndDeepNestingAreRefused) {
    // a document that shows itself
    writeFile(workDir_ + "self.svg",
              svgDocument(10, 10, "<rect width=\"1\" height=\"1\" fill=\"#000\"/>"
                                  "<image x=\"2\" width=\"5\" height=\"5\" href=\"self.svg\"/>"
                                  "<image x=\"2\" width=\"5\" height=\"5\" href=\"./self.svg\"/>"));
    tImage img;
    ASSERT_TRUE(img.loadSvg(workDir_ + "self.svg"));
    EXPECT_EQ(inked(img), 1);
    EXPECT_TRUE(logged("svg refers to itself, refused"));

    // a chain of documents, each showing the next one
    const int chain = SVG_MAX_NESTING + 2;
    for (int i = 0; i < chain; ++i) {
        const std::string next = "<image x=\"1\" y=\"1\" width=\"40\" height=\"40\" href=\"n" + std::to_string(i + 1) +
                                 ".svg\"/>";
        writeFile(workDir_ + "n" + std::to_string(i) + ".svg",
                  svgDocument(40, 40, "<rect width=\"1\" height=\"1\" fill=\"#000\"/>" + next));
    }
    writeFile(workDir_ + "n" + std::to_string(chain) + ".svg", svgDocument(40, 40, ""));
    g_lines.clear();
    tImage nested;
    ASSERT_TRUE(nested.loadSvg(workDir_ + "n0.svg"));
    EXPECT_TRUE(logged("nested deeper than"));
    // each document shows its corner pixel one pixel further in
    for (int k = 0; k < SVG_MAX_NESTING; ++k) EXPECT_EQ(nested.getPixel(uint32_t(k), uint32_t(k)), BLACK) << k;
    // Only SVG_MAX_NESTING documents, n0 included, are drawn, so the next corner pixel stays
    // white.
    EXPECT_EQ(nested.getPixel(SVG_MAX_NESTING, SVG_MAX_NESTING), WHITE);
}

TEST_F(Svg, EntitiesAreNeverExpanded) {
    // Twelve levels of entities, each made of ten references to the one before, rest on a
    // 10-character entity, so e11 would expand to 10^13 characters. An external entity naming a
    // system file follows them.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY a \"aaaaaaaaaa\">\n";
    std::string prev = "a";
    for (int i = 0; i < 12; ++i) {
        const std::string name = "e" + std::to_string(i);
        laughs += "<!ENTITY " + name + " \"&" + prev + ";&" + prev + ";&" + prev + ";&" + prev + ";&" + prev + ";&" +
                  prev + ";&" + prev + ";&" + prev + ";&" + prev + ";&" + prev + ";\">\n";
        prev = name;
    }
    laughs += "<!ENTITY ext SYSTEM \"file:///etc/passwd\">\n]>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
              "<text font-family=\"&" + prev + ";\">&" + prev + ";&ext;</text>"
              "<rect width=\"2\" height=\"2\" fill=\"#000\" id=\"&" + prev + ";\"/></svg>";
    tImage img;
    const auto t0 = std::chrono::steady_clock::now();
    // The result of the render is not checked. The test only requires that parsing ends within 10
    // seconds, that no log line reaches 1024 characters and that the external file's contents
    // never reach the log.
    render(laughs, img);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    for (const std::string& l : g_lines) EXPECT_LT(l.size(), 1024u);
    EXPECT_FALSE(logged("root:"));
}

TEST_F(Svg, DeepGroupNestingIsCut) {
    std::string body;
    // 200 nested groups go past the nesting limit. The rect at their bottom is not drawn, while
    // the 1 x 1 rect at (5, 0) before them is.
    for (int i = 0; i < 200; ++i) body += "<g>";
    body += "<rect width=\"3\" height=\"3\" fill=\"#000\"/>";
    for (int i = 0; i < 200; ++i) body += "</g>";
    tImage img;
    ASSERT_TRUE(render(svgDocument(10, 10, "<rect x=\"5\" width=\"1\" height=\"1\" fill=\"#000\"/>" + body), img));
    EXPECT_EQ(inked(img), 1);
    EXPECT_TRUE(logged("groups nested too deep"));
}

class SvgText : public Svg {
protected:
    void SetUp() override {
        Svg::SetUp();
        // Links the system font into this test's font directory as DejaVuSans.ttf.
        ASSERT_EQ(symlink(DEJAVU, (fontDir_ + "DejaVuSans.ttf").c_str()), 0);
    }
    // A CDATA style sheet with two @font-face rules. 'Board Sans' points at the linked TrueType
    // file through a fonts/ prefix, and Other points at a woff file, which gives no alias.
    std::string fontDefs() const {
        return "<defs><style type=\"text/css\"><![CDATA[\n"
               "@font-face { font-family: 'Board Sans'; src: url('fonts/DejaVuSans.ttf') format('truetype'); }\n"
               "@font-face { font-family: Other; src: url(x.woff) format('woff'); }\n]]></style></defs>";
    }
};

TEST_F(SvgText, FontAliasAndBaseline) {
    tImage img;
    ASSERT_TRUE(render(svgDocument(200, 60, "<text x=\"10\" y=\"40\" font-family=\"Board Sans\" font-size=\"30px\" "
                                            "fill=\"#000\">Hxg</text>",
                                    fontDefs()),
                       img));
    // The alias is logged with the bare file name, and the woff rule produces no alias.
    EXPECT_TRUE(logged("font alias: Board Sans (url: DejaVuSans.ttf)"));
    EXPECT_FALSE(logged("font alias: Other"));
    // "H" stands on the baseline y = 40; "g" goes below it
    EXPECT_GT(inked(img, 10, 15, 35, 40), 50);
    // The top 12 rows stay empty, so y = 40 is not used as the top edge of the 30-pixel text.
    EXPECT_EQ(inked(img, 0, 0, 200, 12), 0);
    // The descender of g reaches below row 40.
    EXPECT_GT(inked(img, 40, 41, 120, 50), 0);
}

TEST_F(SvgText, FontAliasesOfEveryStyleSheet) {
    const std::string rule = "@font-face { font-family: %s; src: url(DejaVuSans.ttf) format('truetype'); }";
    // Builds a style element of the given type that holds one @font-face rule for the alias.
    auto sheet = [&rule](const char* type, const char* alias) {
        return std::string("<style type=\"") + type + "\">" + tString::sprintfmt(rule.c_str(), alias) + "</style>";
    };
    tImage img;
    ASSERT_TRUE(render(svgDocument(20, 20, "",
                                   "<defs>" + sheet("text/css", "First") + sheet("text/plain", "Plain") +
                                       sheet("text/css", "Second") + "</defs>"),
                       img));
    // Both text/css sheets are read, not only the first, and the text/plain sheet is ignored.
    EXPECT_TRUE(logged("font alias: First (url: DejaVuSans.ttf)"));
    EXPECT_TRUE(logged("font alias: Second (url: DejaVuSans.ttf)"));
    EXPECT_FALSE(logged("font alias: Plain"));
}

TEST_F(SvgText, AnchorsShiftByTheMeasuredWidth) {
    // Returns the leftmost column holding any non-white pixel, or -1 for a blank image.
    auto leftmostInk = [](const tImage& img) {
        for (uint32_t x = 0; x < img.width(); ++x)
            for (uint32_t y = 0; y < img.height(); ++y)
                if ((img.getPixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return int(x);
        return -1;
    };
    int start = 0;
    int middle = 0;
    int end = 0;
    for (const char* anchor : {"start", "middle", "end"}) {
        tImage img;
        ASSERT_TRUE(render(svgDocument(400, 60, std::string("<text x=\"200\" y=\"40\" font-family=\"Board Sans\" "
                                                            "font-size=\"30\" fill=\"#000\" text-anchor=\"") +
                                                    anchor + "\">Departure</text>",
                                        fontDefs()),
                           img));
        const int left = leftmostInk(img);
        if (std::string(anchor) == "start") start = left;
        if (std::string(anchor) == "middle") middle = left;
        if (std::string(anchor) == "end") end = left;
    }
    // With x = 200, start puts the ink near 200 and end near 200 minus the width, so start - end
    // is the measured width. middle has to sit half of that width to the left of start, within one
    // pixel.
    const int width = start - end;   // the text's measured width
    EXPECT_GT(width, 100);
    EXPECT_NEAR(start - middle, width / 2, 1);
}

TEST_F(SvgText, AutoLineBreakWrapsAtSpaces) {
    tImage oneLine;
    tImage wrapped;
    const std::string text = "Bus 42 Hauptbahnhof via Rathaus";
    ASSERT_TRUE(render(svgDocument(400, 120, "<text x=\"5\" y=\"30\" font-family=\"Board Sans\" font-size=\"20\" "
                                             "fill=\"#000\" width=\"120\">" + text + "</text>",
                                   fontDefs()),
                       oneLine));
    ASSERT_TRUE(render(svgDocument(400, 120, "<text x=\"5\" y=\"30\" font-family=\"Board Sans\" font-size=\"20\" "
                                             "fill=\"#000\" width=\"120\" autolinebreak=\"true\">" + text + "</text>",
                                   fontDefs()),
                       wrapped));
    // Without autolinebreak the text stays on one line even past width 120, so the rows from 40
    // down stay empty. With autolinebreak, words go to a lower line.
    EXPECT_EQ(inked(oneLine, 0, 40, 400, 120), 0);
    EXPECT_GT(inked(wrapped, 0, 40, 400, 120), 0);
    EXPECT_TRUE(logged("use auto line break, max width 120"));
}

// A text larger than the canvas's longer side is drawn at that side's size:
// the same pixels, wrapped, turned or not, as the text at the capped size.
TEST_F(SvgText, TextSizeIsCappedAtTheCanvasLongerSide) {
    for (const char* extra : {"", " width=\"30\" autolinebreak=\"true\"", " transform=\"rotate(90, 30, 20)\""}) {
        SCOPED_TRACE(extra);
        // Draws the same text at the given size, optionally wrapped or turned. 1240px is far above
        // the 60-pixel longer side of the 60 x 40 canvas.
        auto draw = [&](const char* size, tImage& img) {
            return render(svgDocument(60, 40, std::string("<text x=\"2\" y=\"38\" font-family=\"Board Sans\" "
                                                          "font-size=\"") + size + "\" fill=\"#000\"" + extra +
                                                  ">Bus 42 Zoo Hauptbahnhof</text>",
                                      fontDefs()),
                          img);
        };
        tImage huge, capped;
        ASSERT_TRUE(draw("1240px", huge));
        ASSERT_TRUE(draw("60px", capped));
        EXPECT_GT(inked(capped), 0);
        // compare requires identical pixels, so the oversized text has to be drawn exactly as at
        // 60px.
        EXPECT_TRUE(huge.compare(&capped));
    }
}

// Turned text keeps its strokes whole: a quarter turn moves every pixel
// (anti-aliased edges included) onto its turned place, and at other angles
// the dark area stays what it was (pushing pixels forward loses about a
// tenth of it to holes).
TEST_F(SvgText, TurnedTextKeepsItsPixels) {
    const std::string text = "<text x=\"20\" y=\"68\" font-family=\"Board Sans\" font-size=\"24px\" "
                             "fill=\"#000\">HWM8</text>";
    // Counts pixels whose low (blue) byte is below 128, so anti-aliased pixels count only when
    // they are more dark than light.
    auto dark = [](const tImage& img) {
        int n = 0;
        for (uint32_t k = 0; k < img.pixelCount(); ++k) n += (img.pixels()[k] & 0xFF) < 128;
        return n;
    };
    tImage plain, quarter;
    ASSERT_TRUE(render(svgDocument(120, 120, text, fontDefs()), plain));
    ASSERT_TRUE(render(svgDocument(120, 120, "<g transform=\"rotate(90, 60, 60)\">" + text + "</g>", fontDefs()),
                       quarter));
    int differences = 0;
    // A quarter turn about (60, 60) takes (x, y) to (119 - y, x), and every pixel has to match.
    for (uint32_t y = 0; y < 120; ++y)
        for (uint32_t x = 0; x < 120; ++x)
            if (quarter.getPixel(119 - y, x) != plain.getPixel(x, y)) ++differences;
    EXPECT_EQ(differences, 0);
    const int area = dark(plain);
    ASSERT_GT(area, 400);
    for (const char* angle : {"30", "45", "-20"}) {
        SCOPED_TRACE(angle);
        tImage turned;
        ASSERT_TRUE(render(svgDocument(120, 120, std::string("<g transform=\"rotate(") + angle + ", 60, 60)\">" +
                                                     text + "</g>",
                                       fontDefs()),
                           turned));
        // At other angles the dark area has to stay within 5 percent of the unturned text.
        EXPECT_NEAR(dark(turned), area, area * 0.05);
    }
}

TEST_F(SvgText, UnknownFamilyUsesArialFromTheFontDirectory) {
    tImage img;
    // A family with no alias falls back to ARIAL.TTF in the font directory, even when its name
    // matches a file there. That file is missing here, so registration fails and nothing is drawn.
    ASSERT_TRUE(render(svgDocument(200, 50, "<text x=\"5\" y=\"30\" font-family=\"DejaVuSans.ttf\" font-size=\"20\" "
                                            "fill=\"#000\">Text</text>"),
                       img));
    EXPECT_TRUE(logged("register font file '" + fontDir_ + "ARIAL.TTF' failed"));
    EXPECT_EQ(inked(img), 0);

    // Once ARIAL.TTF exists, as a link to the system font, the same document draws text.
    ASSERT_EQ(symlink(DEJAVU, (fontDir_ + "ARIAL.TTF").c_str()), 0);
    ASSERT_TRUE(render(svgDocument(200, 50, "<text x=\"5\" y=\"30\" font-family=\"DejaVuSans.ttf\" font-size=\"20\" "
                                            "fill=\"#000\">Text</text>"),
                       img));
    EXPECT_GT(inked(img), 20);
}

// Documents of the subset drawn by us and by rsvg-convert agree but for
// anti-aliased edges and glyph rendering.
TEST(SvgReference, MatchesRsvgConvert) {
    struct {
        const char* file;
        double maxDifferentPercent;   // pixels whose colour differs by more than 96 in a channel
        double maxMeanDifference;     // mean of the largest channel difference per pixel
    } cases[] = {
        {"shapes.svg", 0.5, 1.5},
        {"board.svg", 1.5, 3.0},
    };
    // OVRA_TEST_DATA is a compile-time path, and fonts come from the system font directory.
    const std::string dataDir = std::string(OVRA_TEST_DATA) + "/svg/";
    tImage::svg_setPaths(dataDir, "/usr/share/fonts/truetype/dejavu/");
    for (const auto& c : cases) {
        tImage ours;
        ASSERT_TRUE(ours.loadSvg(dataDir + c.file)) << c.file;
        const testsupport::TempDir tmp("rsvg-reference");
        const std::string out = tmp.name("out.png");
        // rsvg-convert writes the reference PNG on a white background within a 60-second limit.
        const kt::CommandResult r =
            kt::commandRunner().run({"rsvg-convert", "-b", "white", "-o", out, dataDir + c.file}, 60000);
        ASSERT_EQ(r.status, 0) << r.output;
        tImage reference;
        ASSERT_TRUE(reference.loadPng(out, false));
        ASSERT_EQ(ours.width(), reference.width());
        ASSERT_EQ(ours.height(), reference.height());
        long different = 0;
        double sum = 0;
        for (uint32_t y = 0; y < ours.height(); ++y) {
            for (uint32_t x = 0; x < ours.width(); ++x) {
                const uint32_t a = ours.getPixel(x, y);
                const uint32_t b = reference.getPixel(x, y);
                // d is the largest of the three colour-channel differences; alpha is not compared.
                int d = 0;
                for (int shift = 0; shift < 24; shift += 8)
                    d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
                sum += d;
                if (d > 96) ++different;
            }
        }
        const double pixels = double(ours.width()) * ours.height();
        EXPECT_LE(100.0 * different / pixels, c.maxDifferentPercent) << c.file;
        EXPECT_LE(sum / pixels, c.maxMeanDifference) << c.file;
    }
    // Restores the default global paths, since this test has no fixture to do it.
    tImage::svg_setPaths("/mnt/luvorn/work/", "/mnt/luvorn/work/fonts/");
}

// Rectangles turned on a group and on their own element, drawn by us and by
// rsvg-convert: quarter turns give the same pixels; other angles differ only
// where rsvg-convert's edge is anti-aliased, so no hole and no stray pixel.
TEST(SvgReference, RotationsMatchRsvgConvert) {
    const testsupport::TempDir tmp("rsvg-rotation");
    // The test is skipped when rsvg-convert cannot run.
    if (kt::commandRunner().run({"rsvg-convert", "--version"}, 10000).status != 0)
        GTEST_SKIP() << "rsvg-convert is missing (scripts/setup.sh installs librsvg2-bin)";
    struct {
        const char* angle;
        bool quarterTurn;
    } cases[] = {{"30", false}, {"45", false}, {"90", true}, {"180", true}, {"-90", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        const std::string a = c.angle;
        const std::string svg =
            "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"90\">"
            "<g transform=\"translate(60,45)\"><rect x=\"-30\" y=\"-12\" width=\"50\" height=\"21\" fill=\"#000\" "
            "transform=\"rotate(" + a + ")\"/></g>"
            "<rect x=\"5\" y=\"7\" width=\"13\" height=\"4\" fill=\"#000\" transform=\"rotate(" + a + ", 20, 15)\"/>"
            "</svg>\n";
        // tmp.file writes the document and returns its path, and ours renders the same text from
        // memory under that path.
        const std::string in = tmp.file(a + ".svg", svg);
        const std::string out = tmp.name(a + ".png");
        const kt::CommandResult r = kt::commandRunner().run({"rsvg-convert", "-b", "white", "-o", out, in}, 60000);
        ASSERT_EQ(r.status, 0) << r.output;
        tImage reference, ours;
        ASSERT_TRUE(reference.loadPng(out, false));
        tBlob blob(svg.data(), svg.size());
        ASSERT_TRUE(ours.loadSvgFromBlob(in, &blob));
        ASSERT_EQ(ours.width(), reference.width());
        ASSERT_EQ(ours.height(), reference.height());
        int dark = 0, mismatches = 0, outsideEdges = 0;
        for (uint32_t y = 0; y < ours.height(); ++y)
            for (uint32_t x = 0; x < ours.width(); ++x) {
                // Both images count a pixel as dark when its blue byte is below 128.
                const uint32_t grey = reference.getPixel(x, y) & 0xFF;
                const bool referenceDark = grey < 128;
                const bool oursDark = (ours.getPixel(x, y) & 0xFF) < 128;
                dark += oursDark;
                if (referenceDark == oursDark) continue;
                ++mismatches;
                // a pixel covered by less than a tenth or more than nine tenths is no edge
                if (grey < 26 || grey > 229) ++outsideEdges;
            }
        EXPECT_GT(dark, 1000);
        EXPECT_EQ(outsideEdges, 0);
        // Quarter turns have to match exactly. Other angles allow at most 12 differing pixels, all
        // on anti-aliased edges.
        if (c.quarterTurn)
            EXPECT_EQ(mismatches, 0);
        else
            EXPECT_LE(mismatches, 12);
    }
}

} // namespace

namespace {
// Atomic because the log callback can run on several render threads at once.
std::atomic<unsigned> g_sharedLines{0};
void countLine(const char*) { ++g_sharedLines; }
} // namespace

// The program may set the directories and the log again while the frame
// buffer cache renders on its own threads: each rendering finds its picture
// and encodes the same PNG.
TEST_F(Svg, RenderingOnSeveralThreadsWhileSettingsChange) {
    tBlob png;
    pngBase64(&png);
    // A second work directory holds an identical sub/pic.png, so the image resolves to the same
    // picture whichever directory is set when a render looks it up.
    const std::string otherWork = dir_ + "/other/";
    std::filesystem::create_directories(otherWork + "sub");
    ASSERT_TRUE(png.saveToFile((workDir_ + "sub/pic.png").c_str()));
    ASSERT_TRUE(png.saveToFile((otherWork + "sub/pic.png").c_str()));
    const std::string svg = svgDocument(24, 16, "<rect x=\"1\" y=\"1\" width=\"6\" height=\"4\" fill=\"#000\"/>"
                                                "<image x=\"10\" y=\"4\" width=\"8\" height=\"8\" "
                                                "preserveAspectRatio=\"none\" href=\"sub/pic.png\"/>");
    // The reference PNG is rendered and encoded before any thread starts.
    tImage reference;
    ASSERT_TRUE(render(svg, reference));
    tBlob expected;
    ASSERT_TRUE(reference.savePngToBlob(&expected));

    svg_registerLogCallback(9, countLine);
    std::atomic<bool> rendering{true};
    std::thread settings([&] {
        // Until the renderers finish, this loop alternates between the two work directories and
        // between logging to countLine at level 9 and having no callback.
        for (unsigned i = 0; rendering; ++i) {
            tImage::svg_setPaths(i % 2 ? otherWork : workDir_, fontDir_);
            svg_registerLogCallback(i % 2 ? 9 : 0, i % 2 ? countLine : nullptr);
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> renderers;
    std::atomic<unsigned> same{0};
    for (int t = 0; t < 3; ++t) {
        // Three threads render 15 times each. A render counts only if it succeeds and its PNG is
        // byte for byte equal to the reference.
        renderers.emplace_back([&] {
            for (int i = 0; i < 15; ++i) {
                tImage img;
                tBlob encoded;
                if (render(svg, img) && img.savePngToBlob(&encoded) && encoded.size() == expected.size() &&
                    std::equal(encoded.getBuf(), encoded.getBuf() + encoded.size(), expected.getBuf()))
                    ++same;
            }
        });
    }
    for (auto& r : renderers) r.join();
    // The settings thread stops only after every renderer has been joined.
    rendering = false;
    settings.join();
    // 3 threads times 15 renders gives 45.
    EXPECT_EQ(same.load(), 45u);
}
