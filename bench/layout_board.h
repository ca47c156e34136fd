#pragma once
// The departure board of the layout tests (header, ten departures, footer
// with a QR symbol): its documents and fonts in a work directory of their
// own, and one rendering as the frame buffer cache does it.
#include <filesystem>
#include <string>

#include "CLayout.h"
#include "tImageFreetype.h"
#include "testsupport/temp_dir.h"

namespace bench {

inline const std::string kData = std::string(OVRA_SOURCE_DIR) + "/content/layout/tests/data/";
inline const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";

// A work directory with the board's documents and fonts; removed at the end.
class BoardFiles {
public:
    BoardFiles() {
        namespace fs = std::filesystem;
        fs::create_directories(dir + "/fonts");
        fs::copy_file(kFonts + "DejaVuSans.ttf", dir + "/fonts/sans.ttf");
        fs::copy_file(kFonts + "DejaVuSans-Bold.ttf", dir + "/fonts/sansBold.ttf");
        fs::copy_file(kData + "board_layout.xml", dir + "/board_layout.xml");
        fs::copy_file(kData + "board_data.xml", dir + "/board_data.xml");
    }
    testsupport::TempDir temp{"layout_bench"};
    const std::string dir = temp.path();
};

inline void render(const BoardFiles& files, tImageFreetype& canvas) {
    CLayout layout(files.dir, files.dir + "/fonts", files.dir + "/board_layout.xml", "", &canvas);
    layout.setSize(int(canvas.width()), int(canvas.height()), true);
    layout.setPosition(0, 0);
    layout.print();
}

} // namespace bench
