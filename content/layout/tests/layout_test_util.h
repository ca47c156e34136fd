#pragma once
// A scratch directory with fonts, layout and data files, and a canvas to
// render layouts into.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "CLayout.h"
#include "testsupport/temp_dir.h"
#include "tImageFreetype.h"

namespace layout_test {

// Debian's DejaVu fonts under the names the test layouts use.
inline const char* const kFontSource = "/usr/share/fonts/truetype/dejavu/";

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = temp.path();
        std::filesystem::create_directories(dir + "/fonts");
        std::filesystem::copy_file(std::string(kFontSource) + "DejaVuSans.ttf", dir + "/fonts/sans.ttf");
        std::filesystem::copy_file(std::string(kFontSource) + "DejaVuSans-Bold.ttf",
                                   dir + "/fonts/sansBold.ttf");
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream out(path(name), std::ios::binary);
        out << text;
    }

    // Writes the layout (and the data document "data.xml" when given) and
    // builds it on a new w x h canvas; the messages printed land in output.
    std::unique_ptr<CLayout> build(const std::string& layoutXml, const std::string& dataXml,
                                   unsigned w, unsigned h) {
        write("layout.xml", layoutXml);
        if (!dataXml.empty()) write("data.xml", dataXml);
        canvas = std::make_unique<tImageFreetype>(w, h);
        testing::internal::CaptureStdout();
        auto layout = std::make_unique<CLayout>(dir + "/", dir + "/fonts", path("layout.xml"), "",
                                                canvas.get());
        output = testing::internal::GetCapturedStdout();
        return layout;
    }

    // build, then setSize, setPosition and print as the program does.
    std::unique_ptr<CLayout> render(const std::string& layoutXml, const std::string& dataXml,
                                    unsigned w, unsigned h) {
        auto layout = build(layoutXml, dataXml, w, h);
        testing::internal::CaptureStdout();
        layout->setSize(int(w), int(h), true);
        layout->setPosition(0, 0);
        layout->print();
        output += testing::internal::GetCapturedStdout();
        return layout;
    }

    // A layout document around the given entries, reading data.xml.
    static std::string doc(const std::string& entries, const std::string& rootAttributes = "") {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xLayout " + rootAttributes +
               "><metaData src=\"data.xml\"/>" + entries + "</xLayout>";
    }

    uint32_t px(int x, int y) const { return canvas->getPixel(uint32_t(x), uint32_t(y)); }

    // Number of pixels inside [x0, x1) x [y0, y1) clearly darker than white
    // (text leaves near-white pixels around its glyphs).
    int inked(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t p = px(x, y);
                if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0xC0) ++n;
            }
        return n;
    }

    testsupport::TempDir temp;
    std::string dir;
    std::unique_ptr<tImageFreetype> canvas;
    std::string output;
};

}  // namespace layout_test
