// What text, picture and QR elements draw.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "kt/tBlob.h"
#include "kt/tProcess.h"
#include "layout_test_util.h"

using layout_test::LayoutTest;

namespace {

// Helpers for locating ink on the canvas. px and inked come from LayoutTest.
class DrawTest : public LayoutTest {
protected:
    // Rows [top, bottom) holding ink in the rectangle; bottom = top = -1 when none.
    // Module (c, r) of a symbol drawn at (x, y) with module size m is dark.
    bool dark(int x, int y, int m, int c, int r) const {
        // Samples the centre pixel of module (c, r). With m = 2 and c = 3 that is x + 7. The mask
        // ignores alpha, so only black RGB counts as dark.
        return (px(x + c * m + m / 2, y + r * m + m / 2) & 0xFFFFFF) == 0;
    }
    // The low byte is the blue channel. For grey pictures it equals the grey level.
    uint32_t grey(int x, int y) const { return px(x, y) & 0xFF; }

    // Scans one-pixel-high strips. top is the first row with ink and bottom one past the last.
    void inkRows(int x0, int y0, int x1, int y1, int& top, int& bottom) const {
        top = bottom = -1;
        for (int y = y0; y < y1; ++y)
            if (inked(x0, y, x1, y + 1) > 0) {
                if (top < 0) top = y;
                bottom = y + 1;
            }
    }
};

// The empty string returns nullptr and still sets count to 0. "aä€" gives three code points
// followed by a terminating 0.
TEST_F(DrawTest, Utf32Conversion) {
    int count = -1;
    EXPECT_EQ(getTextUtf32("", &count), nullptr);
    EXPECT_EQ(count, 0);
    std::unique_ptr<int[]> codes(getTextUtf32("aä€", &count));
    ASSERT_TRUE(codes);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(codes[0], 'a');
    EXPECT_EQ(codes[1], 0xE4);
    EXPECT_EQ(codes[2], 0x20AC);
    EXPECT_EQ(codes[3], 0);
    // Decomposable characters are kept as they are.
    codes.reset(getTextUtf32("\xC3\x85", &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(codes[0], 0xC5);
    // Input that is not valid UTF-8 returns nullptr.
    EXPECT_EQ(getTextUtf32("a\xFF", &count), nullptr);
    EXPECT_EQ(getTextUtf32("\xE2\x82", &count), nullptr);
}

// Three texts of 40 'H' each are placed in one column. They differ only in fontHeight: none, 30
// and 80.
TEST_F(DrawTest, LongTextsGetALowerBox) {
    const std::string text(40, 'H');
    auto l = render(doc("<entry type='column' font='sans.ttf'>"
                        "<entry type='text'><src value='" + text + "'/></entry>"
                        "<entry type='text' fontHeight='30'><src value='" + text + "'/></entry>"
                        "<entry type='text' fontHeight='80'><src value='" + text + "'/></entry>"
                        "</entry>"),
                    "<data/>", 800, 600);
    const CLayoutElement* column = l->child(0);
    const auto* a = static_cast<const CLayoutText*>(column->child(0));
    const auto* b = static_cast<const CLayoutText*>(column->child(1));
    const auto* c = static_cast<const CLayoutText*>(column->child(2));
    // Without a fontHeight the font takes the box height of 50.
    EXPECT_EQ(a->height(), 50);
    EXPECT_EQ(a->getFontHeight(), 50);
    EXPECT_EQ(b->height(), 50);
    EXPECT_EQ(b->getFontHeight(), 30);
    // A fontHeight of 80 is larger than the box and is cut down to 50.
    EXPECT_EQ(c->getFontHeight(), 50);
    // The second text's box starts below the first.
    EXPECT_EQ(b->y(), 50);
    // Capital H is about 0.73 of the pixel size high.
    int top, bottom;
    inkRows(0, 0, 800, 50, top, bottom);
    // 0.73 x 50 is about 36 rows of ink, and 0.73 x 30 is about 22.
    EXPECT_NEAR(bottom - top, 36, 2);
    inkRows(0, 50, 800, 100, top, bottom);
    EXPECT_NEAR(bottom - top, 22, 2);
    EXPECT_GE(top, 50);
}

// A text is added directly to an empty layout, and its natural width is measured in a
// 40-pixel-high box.
TEST_F(DrawTest, TextAlignmentOffsets) {
    auto l = build(doc(""), "<data/>", 400, 100);
    auto* t = new CLayoutText(l.get(), canvas.get(), "Abc", "sans.ttf");
    l->addElement(t);
    EXPECT_TRUE(t->is("CLayoutText"));
    EXPECT_FALSE(t->is("CLayoutQR"));
    t->setSize(400, 40, false);
    const int width = t->getTextWidth();
    ASSERT_GT(width, 40);
    struct Case {
        uint8_t alignment;
        int boxWidth, boxHeight, fontLimit;
        int h, v;
    } cases[] = {
        {0x01, width, 40, -1, 0, 0},        // right, exactly as wide
        {0x01, width + 10, 40, -1, 10, 0},  // right
        {0x02, width + 11, 40, -1, 5, 0},   // center, lower integer
        {0x01, width - 5, 40, -1, 0, 0},    // wider than the box
        {0x10, 400, 40, 30, 0, 10},         // bottom
        {0x20, 400, 40, 31, 0, 4},          // center
        {0x20, 400, 40, 50, 0, 0},          // limit above the box
    };
    // From the cases: 0x01 is right and 0x02 is horizontal centre, where width + 11 gives 11 / 2 =
    // 5. A text wider than its box gets offset 0. 0x10 is bottom, where 40 - 30 = 10, and 0x20 is
    // vertical centre, where (40 - 31) / 2 = 4. A font limit above the box height gives 0.
    for (const Case& c : cases) {
        t->setFontHeightLimit(c.fontLimit);
        t->setAlignment(c.alignment);
        t->setSize(c.boxWidth, c.boxHeight, false);
        // With no font limit the measured width must not change, so the expected offsets stay
        // relative to width.
        if (c.fontLimit == -1) {
            ASSERT_EQ(t->getTextWidth(), width);
        }
        t->checkAlignment();
        EXPECT_EQ(t->horizontalOffset(), c.h) << int(c.alignment) << " " << c.boxWidth;
        EXPECT_EQ(t->verticalOffset(), c.v) << int(c.alignment) << " " << c.fontLimit;
    }
}

// Two text boxes share a row. The first is right-aligned in red and the second uses the default
// colour.
TEST_F(DrawTest, TextIsDrawnInItsFontColourInsideItsBox) {
    render(doc("<entry type='column'><entry type='row' font='sansBold.ttf' height='50'>"
               "<entry type='text' width='50' fntColor='FFFF0000' hAlign='right'><src value='Ab'/></entry>"
               "<entry type='text' width='50'><src value='Ab'/></entry></entry></entry>"),
           "<data/>", 400, 100);
    EXPECT_EQ(inked(0, 0, 100, 100), 0);  // right-aligned in the left half
    EXPECT_GT(inked(100, 0, 200, 50), 100);
    EXPECT_EQ(inked(0, 50, 400, 100), 0);
    EXPECT_GT(inked(200, 0, 300, 50), 100);
    // Counting near-pure red and near-pure black pixels shows that each text is drawn in its own
    // colour.
    int red = 0, black = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 400; ++x) {
            const uint32_t p = px(x, y);
            const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r >= 0xF0 && g <= 0x10 && b <= 0x10) ++red;
            if (r <= 0x10 && g <= 0x10 && b <= 0x10) ++black;
        }
    EXPECT_GT(red, 50);
    EXPECT_GT(black, 50);
}

// Content with a byte that is not valid UTF-8 measures 0 wide and draws nothing.
TEST_F(DrawTest, TextThatIsNotUtf8IsNotDrawn) {
    auto l = build(doc(""), "<data/>", 200, 50);
    auto* t = new CLayoutText(l.get(), canvas.get(), "Ab\xFF", "sans.ttf");
    l->addElement(t);
    l->setSize(200, 50, true);
    l->setPosition(0, 0);
    l->print();
    EXPECT_EQ(inked(0, 0, 200, 50), 0);
    EXPECT_EQ(t->getTextWidth(), 0);
}

// Font names with ".." or an absolute path are refused with a message and leave the font empty.
TEST_F(DrawTest, FontNamesStayInsideTheFontDirectory) {
    auto l = build(doc("<entry type='text' font='../fonts/sans.ttf'/><entry type='text' font='/etc/x.ttf'/>"
                       "<entry type='text' font='./sans.ttf'/>"),
                   "<data/>", 10, 10);
    EXPECT_EQ(l->child(0)->getFont(), "");
    EXPECT_EQ(l->child(1)->getFont(), "");
    // A name starting with "./" is kept as it is.
    EXPECT_EQ(l->child(2)->getFont(), "./sans.ttf");
    EXPECT_NE(output.find("layout: font name refused '../fonts/sans.ttf'\r\n"), std::string::npos);
    EXPECT_NE(output.find("layout: font name refused '/etc/x.ttf'\r\n"), std::string::npos);
}

// A 2 x 2 picture: black, white / white, black.
void writeChecker(const std::string& file) {
    // Writes a binary PGM (P5) of width 2, height 2, maximum 255, with the pixels row by row.
    std::ofstream out(file, std::ios::binary);
    // The explicit length 4 keeps the leading zero byte, which a plain string literal would treat
    // as its end.
    out << "P5\n2 2\n255\n" << std::string("\x00\xFF\xFF\x00", 4);
}

// A 200 x 100 canvas with margin 10 gives the inner box from (20, 10) to (179, 89).
TEST_F(DrawTest, PicturesAreScaledToTheInnerBox) {
    writeChecker(path("pic.pgm"));
    render(doc("<entry type='picture' margin='10'><src value='pic.pgm'/></entry>"), "<data/>", 200, 100);
    // Inner box (20, 10) .. (179, 89).
    EXPECT_EQ(px(20, 10), 0xFF000000u);
    // The pixels just outside the inner box keep the white background.
    EXPECT_EQ(px(19, 10), 0xFFFFFFFFu);
    EXPECT_EQ(px(20, 9), 0xFFFFFFFFu);
    // The bottom-right corner is black and the other two corners are white, so the picture is
    // scaled, not tiled or cropped.
    EXPECT_LT(grey(179, 89), 16u);
    EXPECT_EQ(px(180, 89), 0xFFFFFFFFu);
    EXPECT_EQ(px(179, 90), 0xFFFFFFFFu);
    EXPECT_GT(grey(179, 10), 240u);
    EXPECT_GT(grey(20, 89), 240u);
}

// Picture names are refused if they point into a subdirectory, into the parent, to an absolute
// path, or are "..".
TEST_F(DrawTest, PictureNamesArePlainNamesInTheImageDirectory) {
    std::filesystem::create_directories(path("sub"));
    writeChecker(path("pic.pgm"));
    writeChecker(path("sub/pic.pgm"));
    for (const char* name : {"../pic.pgm", "sub/pic.pgm", "sub/../pic.pgm", "/tmp/pic.pgm", ".."}) {
        render(doc(std::string("<entry type='picture'><src value='") + name + "'/></entry>"), "<data/>", 20, 20);
        EXPECT_EQ(inked(0, 0, 20, 20), 0) << name;
        EXPECT_NE(output.find(std::string("layout: picture name refused '") + name + "'\r\n"), std::string::npos)
            << output;
    }
    // Missing files are skipped without a message.
    render(doc("<entry type='picture'><src value='missing.png'/></entry>"), "<data/>", 20, 20);
    // A missing file leaves the output empty.
    EXPECT_EQ(output, "");
}

// A 1e7 x 1e7 box is too large to scale to, so the picture is refused with a message and nothing
// is drawn.
TEST_F(DrawTest, PicturesTooLargeToScaleAreRefused) {
    writeChecker(path("pic.pgm"));
    render(doc("<entry type='column'><entry type='picture' height='1e7' width='1e7'>"
               "<src value='pic.pgm'/></entry></entry>"),
           "<data/>", 20, 20);
    EXPECT_EQ(inked(0, 0, 20, 20), 0);
    EXPECT_NE(output.find("layout: picture too large 'pic.pgm'\r\n"), std::string::npos) << output;
}

TEST_F(DrawTest, BackgroundImages) {
    std::filesystem::create_directories(path("sub"));
    writeChecker(path("sub/pic.pgm"));
    // Unlike picture names, a background image may name a file in a subdirectory.
    render(doc("<entry type='space' bgImg='sub/pic.pgm'/>"), "<data/>", 20, 20);
    EXPECT_EQ(px(0, 0), 0xFF000000u);
    EXPECT_GT(inked(0, 0, 20, 20), 150);
    // A background name containing ".." is refused.
    render(doc("<entry type='space' bgImg='../x/sub/pic.pgm'/>"), "<data/>", 20, 20);
    EXPECT_EQ(inked(0, 0, 20, 20), 0);
    EXPECT_NE(output.find("layout: background image name refused '../x/sub/pic.pgm'\r\n"), std::string::npos);
}

// "A" at high error correction gives a 21-module symbol. In a 60-pixel-high box that is 2 pixels
// per module, so the symbol is 42 x 42 pixels.
TEST_F(DrawTest, QrModuleSizeAndExtent) {
    auto l = render(doc("<entry type='qr' margin='left:10'><src value='A'/>"
                        "<errorCorrection>high</errorCorrection></entry>"),
                    "<data/>", 110, 60);
    const auto* qr = static_cast<const CLayoutQR*>(l->child(0));
    // "high" is read as level 3.
    EXPECT_EQ(qr->errorCorrection(), 3);
    EXPECT_DOUBLE_EQ(qr->moduleSize(), 2.0);
    EXPECT_EQ(qr->x(), 11);
    // All ink on the canvas lies inside the symbol's 42-pixel square.
    EXPECT_EQ(inked(0, 0, 110, 60), inked(11, 0, 11 + 42, 42));
    EXPECT_GT(inked(11, 0, 11 + 42, 42), 42 * 42 / 4);
    // Standard orientation: finder patterns top left, top right and bottom
    // left, each a dark ring of 7 x 7 modules around a light ring.
    for (int corner = 0; corner < 3; ++corner) {
        // In a 21-module symbol, the finder patterns on the right and at the bottom start at
        // module 21 - 7 = 14.
        const int c0 = corner == 1 ? 14 : 0;
        const int r0 = corner == 2 ? 14 : 0;
        for (int i = 0; i < 7; ++i) {
            EXPECT_TRUE(dark(11, 0, 2, c0 + i, r0)) << corner;
            EXPECT_TRUE(dark(11, 0, 2, c0 + i, r0 + 6)) << corner;
            EXPECT_TRUE(dark(11, 0, 2, c0, r0 + i)) << corner;
            EXPECT_TRUE(dark(11, 0, 2, c0 + 6, r0 + i)) << corner;
        }
        // Row 1 inside the finder, modules 1 to 5, is the light ring.
        for (int i = 1; i < 6; ++i) EXPECT_FALSE(dark(11, 0, 2, c0 + i, r0 + 1)) << corner;
    }
}

TEST_F(DrawTest, QrDecodesWithZbar) {
    const std::string text = "https://example.org/stop/4711?lang=de";
    // Spacers place the symbol at (10, 10) inside a 60 x 60 box, and zbarimg decodes the saved
    // image.
    render(doc("<entry type='column'><entry type='space' height='10'/>"
               "<entry type='row' height='60'><entry type='space' width='10'/>"
               "<entry type='qr' width='60'><src path='/data/url'/>"
               "<errorCorrection>medium</errorCorrection></entry></entry></entry>"),
           "<data><url>" + text + "</url></data>", 400, 400);
    ASSERT_TRUE(canvas->savePGM(path("qr.pgm")));
    kt::CommandResult r = kt::commandRunner().run({"zbarimg", "-q", "--raw", path("qr.pgm")}, 60000);
    r.output = "\n" + r.output;  // zbarimg may print messages of its own first
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n" + text + "\n"), std::string::npos) << r.output;
}

// The five symbols sit side by side in a 1000 x 170 row, and the ink ranges checked below assume
// 200 pixels each.
TEST_F(DrawTest, QrOptionsAndRefusedSymbols) {
    auto l = render(doc("<entry type='row'>"
                        "<entry type='qr' microQR='yes' casesensitive='nein' version='x'><src value='12345'/></entry>"
                        "<entry type='qr' microQR='ja'><src value='" + std::string(60, 'a') + "'/></entry>"
                        "<entry type='qr' version='41'><src value='A'/></entry>"
                        "<entry type='qr' version='2'><src value='A'/></entry>"
                        "<entry type='qr'><src value=''/></entry>"
                        "</entry>"),
                    "<data/>", 1000, 170);
    const CLayoutElement* row = l->child(0);
    const auto* micro = static_cast<const CLayoutQR*>(row->child(0));
    // microQR "yes" turns Micro QR on. casesensitive "nein" gives 0 and version "x" gives 0.
    EXPECT_TRUE(micro->micro());
    EXPECT_EQ(micro->caseSensitive(), 0);
    EXPECT_EQ(micro->version(), 0);
    // Micro QR symbols are 11 to 17 modules wide.
    EXPECT_GE(micro->moduleSize(), 10.0);
    EXPECT_LE(micro->moduleSize(), 15.0);
    EXPECT_GT(inked(0, 0, 200, 170), 0);
    // The second and third symbols draw nothing: 60 letters do not fit Micro QR, and there is no
    // version 41.
    EXPECT_EQ(inked(200, 0, 600, 170), 0);  // too long for Micro QR; no such version
    const auto* v2 = static_cast<const CLayoutQR*>(row->child(3));
    EXPECT_EQ(v2->version(), 2);
    // 170 / 25 = 6.8, and only the whole 6 is used.
    EXPECT_DOUBLE_EQ(v2->moduleSize(), 6.0);  // 25 modules in 170 pixels
    EXPECT_EQ(inked(800, 0, 1000, 170), 0);
}

// 21 modules do not fit in 20 pixels even at one pixel per module, so nothing is drawn.
TEST_F(DrawTest, QrTooSmallForItsBoxDrawsNothing) {
    render(doc("<entry type='qr'><src value='A'/></entry>"), "<data/>", 20, 20);
    EXPECT_EQ(inked(0, 0, 20, 20), 0);
}

}  // namespace

namespace {

// Builds and prints the written layout.xml on a canvas of its own, as the
// frame buffer cache does on its thread.
std::unique_ptr<tImageFreetype> renderAlone(const std::string& dir, unsigned w, unsigned h) {
    // Each call owns its canvas and CLayout. Calls share only the files in dir.
    auto canvas = std::make_unique<tImageFreetype>(w, h);
    CLayout layout(dir + "/", dir + "/fonts", dir + "/layout.xml", "", canvas.get());
    layout.setSize(int(w), int(h), true);
    layout.setPosition(0, 0);
    layout.print();
    return canvas;
}

} // namespace

// The main thread's render is the reference that every thread's result must match.
TEST_F(DrawTest, LayoutsRenderOnSeveralThreadsAtOnce) {
    render(doc("<entry type='column'><entry type='row' font='sansBold.ttf' height='50'>"
               "<entry type='text' width='120' fntColor='FFFF0000'><src value='Linie 3'/></entry>"
               "<entry type='text'><src value='K\xC3\xB6nigshufen'/></entry></entry>"
               "<entry type='qr' height='40' width='40'><src value='https://example.org/3'/></entry></entry>"),
           "<data/>", 400, 100);
    ASSERT_GT(inked(0, 0, 400, 50), 100);
    // Three threads each render four times, so all 12 results must match the reference and encode
    // as PNG.
    std::atomic<unsigned> same{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 4; ++i) {
                tBlob png;
                auto mine = renderAlone(dir, 400, 100);
                // The threads only read the reference canvas. No thread writes to it while they
                // run.
                if (mine->compare(canvas.get()) && mine->savePngToBlob(&png)) ++same;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(same.load(), 12u);
}
