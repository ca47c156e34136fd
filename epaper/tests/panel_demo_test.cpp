// The end-to-end demo: the program puts a picture on two simulated panels
// (board SPI and USB bridge) through a whole update run; the pictures the
// panels show must be the input in grey.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "kt/tFile.h"
#include "kt/tProcess.h"
#include "tImage.h"
#include "testsupport/temp_dir.h"

namespace {

class PanelDemoTest : public ::testing::Test {
protected:
    testsupport::TempDir dir{"inkpanel-demo"};
    std::string out = dir.path();
};

// Mean grey of a block of pixels.
double blockMean(const tImage& img, unsigned x0, unsigned y0, unsigned size) {
    double sum = 0;
    for (unsigned y = y0; y < y0 + size; ++y)
        for (unsigned x = x0; x < x0 + size; ++x) sum += img.getPixel(x, y) & 0xFF;
    return sum / (size * size);
}

void expectShowsInput(const std::string& panelFile, const tImage& input, unsigned width, unsigned height) {
    SCOPED_TRACE(panelFile);
    tImage shown;
    ASSERT_TRUE(shown.loadPng(panelFile, false));
    ASSERT_EQ(shown.width(), width);
    ASSERT_EQ(shown.height(), height);
    tImage expected;
    expected.init(width, height, 3);
    input.resize(&expected, false);
    expected.convertToGrayscale(false);

    // Every pixel is one of the 16 panel levels, within two levels of the
    // input's grey (one for the quantisation, one for the dither).
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const int s = int(shown.getPixel(x, y) & 0xFF), e = int(expected.getPixel(x, y) & 0xFF);
            ASSERT_EQ(s % 17, 0) << x << "," << y;
            ASSERT_LE(std::abs(s - e), 34) << x << "," << y;
            // Black and white stay exactly what they were.
            if (e == 0 || e == 255) {
                ASSERT_EQ(s, e) << x << "," << y;
            }
        }
    // Blocks keep the input's grey within one level.
    constexpr unsigned kBlock = 16;
    double worst = 0;
    for (unsigned y = 0; y + kBlock <= height; y += kBlock)
        for (unsigned x = 0; x + kBlock <= width; x += kBlock)
            worst = std::max(worst, std::abs(blockMean(shown, x, y, kBlock) - blockMean(expected, x, y, kBlock)));
    EXPECT_LE(worst, 17.0);
}

TEST_F(PanelDemoTest, BothSimulatedPanelsShowThePicture) {
    const std::string program = std::string(OVRA_BINARY_DIR) + "/bin/panel_demo";
    const kt::CommandResult r = kt::commandRunner().run({program, out}, 300000);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("final result: o.k."), std::string::npos) << r.output;
    tImage input;
    ASSERT_TRUE(input.loadPng(out + "/input.png", false));
    expectShowsInput(out + "/panel0.png", input, 1280, 960);
    expectShowsInput(out + "/panel1.png", input, 1600, 1200);
}

TEST_F(PanelDemoTest, BadArgumentsAreRefused) {
    const std::string program = std::string(OVRA_BINARY_DIR) + "/bin/panel_demo";
    EXPECT_EQ(kt::commandRunner().run({program}, 60000).status, 2);
    const kt::CommandResult r = kt::commandRunner().run({program, out, out + "/missing.png"}, 60000);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("cannot load the picture"), std::string::npos) << r.output;
    EXPECT_FALSE(tFileInfo::exists((out + "/panel0.png").c_str()));
}

} // namespace
