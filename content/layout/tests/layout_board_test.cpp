// A realistic departure board rendered at the sign's 1200 x 1600 and compared
// with its reviewed image.  OVRA_UPDATE_GOLDEN=1 rewrites that image.
#include <cstdlib>
#include <filesystem>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "kt/clock.h"
#include "kt/tProcess.h"
#include "kt/tTime.h"
#include "layout_test_util.h"

using layout_test::LayoutTest;

namespace {

const std::string kData = OVRA_TEST_DATA;
constexpr int64_t k1420 = 1767225600 + 14 * 3600 + 20 * 60;  // 2026-01-01 14:20 UTC

class BoardTest : public LayoutTest {
protected:
    std::unique_ptr<CLayout> renderBoard() {
        std::filesystem::copy_file(kData + "/board_layout.xml", path("board_layout.xml"));
        std::filesystem::copy_file(kData + "/board_data.xml", path("board_data.xml"));
        canvas = std::make_unique<tImageFreetype>(1200, 1600);
        testing::internal::CaptureStdout();
        auto layout = std::make_unique<CLayout>(dir, dir + "/fonts", path("board_layout.xml"), "", canvas.get());
        layout->setSize(1200, 1600, true);
        layout->setPosition(0, 0);
        layout->print();
        output = testing::internal::GetCapturedStdout();
        return layout;
    }
};

TEST_F(BoardTest, MatchesTheReviewedImage) {
    kt::ScopedManualClock clock;
    clock->setWallSeconds(k1420);
    tTime::setTimezone("UTC");
    auto layout = renderBoard();
    ASSERT_TRUE(layout->loaded()) << output;

    const CLayoutElement* departures = layout->child(0)->child(2);
    ASSERT_EQ(departures->childCount(), 10u);
    EXPECT_EQ(departures->child(0)->height(), 104);
    EXPECT_EQ(departures->child(0)->child(0)->content(), "4");
    EXPECT_EQ(departures->child(0)->child(2)->content(), "3 min");
    EXPECT_EQ(departures->child(9)->child(2)->content(), "41 min");
    EXPECT_EQ(departures->child(1)->child(1)->child(1)->content(), "Tram über Innenstadt");
    EXPECT_NE(output.find("source: 14:23, value should be: 180\r\n"), std::string::npos);

    const std::string golden = kData + "/board_golden.png";
    if (std::getenv("OVRA_UPDATE_GOLDEN")) {
        ASSERT_TRUE(canvas->savePng(golden));
    }
    tImage expected;
    ASSERT_TRUE(expected.loadPng(golden, false));
    ASSERT_EQ(expected.width(), 1200u);
    ASSERT_EQ(expected.height(), 1600u);
    // Font rasterisers of other versions may shade glyph edges differently:
    // allow a few pixels that differ clearly, nothing more.
    int differing = 0;
    for (uint32_t y = 0; y < 1600; ++y)
        for (uint32_t x = 0; x < 1200; ++x) {
            const int a = int(canvas->getPixel(x, y) & 0xFF);
            const int b = int(expected.getPixel(x, y) & 0xFF);
            if (std::abs(a - b) > 64) ++differing;
        }
    EXPECT_LT(differing, 1200 * 1600 / 1000) << "pixels differing from " << golden;
}

// The board's exact pixels, as recorded with Debian's FreeType 2.12.1:
// drawing it faster must not move a single pixel.  Another FreeType may
// shade glyph edges differently, so there the test says so and stops; the
// board's ARM build rounds some glyph positions apart from x86-64's, so
// each has its own record.
TEST_F(BoardTest, PixelsUnchanged) {
#if defined(__arm__) || defined(__aarch64__)
    const std::string kBoardSha1 = "91cd52a223574bf243340ec3ab19e72ba0947278";
#else
    const std::string kBoardSha1 = "2a4f90c0a2fb5fba2db300e275d4bad6b22e9eac";
#endif
    if (FREETYPE_MAJOR != 2 || FREETYPE_MINOR != 12 || FREETYPE_PATCH != 1)
        GTEST_SKIP() << "checksum recorded with FreeType 2.12.1";
    kt::ScopedManualClock clock;
    clock->setWallSeconds(k1420);
    tTime::setTimezone("UTC");
    renderBoard();
    EXPECT_EQ(std::string(canvas->cs().c_str()), kBoardSha1);
    // A canvas drawn on before gives the same board.
    canvas->setBlack();
    canvas->DrawLine(0, 0, 1199, 1599, 0xFFFF0000u);
    testing::internal::CaptureStdout();
    CLayout again(dir, dir + "/fonts", path("board_layout.xml"), "", canvas.get());
    again.setSize(1200, 1600, true);
    again.setPosition(0, 0);
    again.print();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(canvas->cs().c_str()), kBoardSha1);
}

TEST_F(BoardTest, QrSymbolDecodes) {
    kt::ScopedManualClock clock;
    clock->setWallSeconds(k1420);
    renderBoard();
    tImage footer;
    canvas->extract(&footer, 600, 1200, 600, 400);
    ASSERT_TRUE(footer.savePGM(path("board.pgm")));
    kt::CommandResult r = kt::commandRunner().run({"zbarimg", "-q", "--raw", path("board.pgm")}, 60000);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(("\n" + r.output).find("\nhttps://example.org/s/4711\n"), std::string::npos) << r.output;
}

}  // namespace
