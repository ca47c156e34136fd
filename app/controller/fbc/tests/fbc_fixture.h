/*
 * Each callback the cache calls reaches one shared Sign through sign(), either reading what a test
 * set up or appending what it was asked under Sign's mutex. The cache thread and a test may touch
 * Sign at the same time, hence the mutex. CacheTest's constructor resets Sign before every test,
 * because it outlives the tests. makeCache() wires the cache to the temporary directory and these
 * callbacks, and the log capture lets tests count stored renderings.
 */
#pragma once
// A frame buffer cache on a small pretend sign: logical display 0 is one
// 64 x 48 panel on port 0, logical display 1 two 32 x 48 panels side by side
// on ports 1 and 2; frame 7 is the area (16, 8, 32 x 24) of display 0.  The
// controller's table is a recording one; framebuffers come straight from the
// e-paper library's framebuffer class.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/tDisplayUnitArray.h"
#include "core/tRemoteFileList.h"
#include "dfi_log_capture.h"
#include "fbc/pk_imgBuffer.h"
#include "kt/clock.h"
#include "kt/tFile.h"
#include "protocol/pk_messageConfig.h"
#include "tImage.h"
#include "testsupport/temp_dir.h"

namespace fbctest {

// What the pretend controller answers and what it was asked.
struct Sign {
    // Guards the three recording vectors, which may be written from the cache thread.
    std::mutex m;
    // Read on every call through the lambda in makeCache(), so a test can change it after the
    // cache exists.
    uint16_t displayCount = 1;
    int capacity = 50;
    bool wideTemperature = false;
    std::vector<std::string> removed;  // fileRemove: "name|source"
    std::vector<std::string> journal;
    std::vector<std::string> retrieved;  // retrieveFile: "link|show|display"
    tRemoteFileList remoteList;
    // Each image-buffer request adds 1 and any other request adds 100, so 0 at the end means every
    // image-buffer request was given back and no other kind was made.
    std::atomic<int> highPower{0};
    // Directory in which fileRemove really deletes files.
    std::string workDir;
};

// Function-local static shared by all tests in the process.
inline Sign& sign() {
    static Sign s;
    return s;
}

// Puts the units in a single row, one column each, in the order given.
inline tDisplayUnitArray makeArray(std::initializer_list<tDisplayUnit> units) {
    tDisplayUnitArray array(static_cast<uint8_t>(units.size()), 1);
    uint32_t column = 0;
    for (const tDisplayUnit& unit : units) array.configDisplayUnit(column++, 0, &unit, 0);
    return array;
}

// Index -1, the default display, maps to 0. An index at or beyond displayCount is no display.
inline bool displayArray(tDisplayUnitArray* out, int index) {
    if (index == -1) index = 0;
    if (index >= sign().displayCount) return false;
    if (index == 0) *out = makeArray({tDisplayUnit(0, 0, 64, 48, EPDC_TYPE_PL_107T11)});
    else
        *out = makeArray({tDisplayUnit(1, 0, 32, 48, EPDC_TYPE_PL_107T11),
                          tDisplayUnit(2, 0, 32, 48, EPDC_TYPE_PL_107T11)});
    return true;
}

// Each port's framebuffer matches the panel size of that port in displayArray(). Any other port
// gets none.
inline std::unique_ptr<epdc_framebuffer> newFramebuffer(uint8_t port) {
    if (port == 0) return std::make_unique<framebuffer_epson>(64, 48, false);
    if (port == 1 || port == 2) return std::make_unique<framebuffer_epson>(32, 48, false);
    return nullptr;
}

// Only id 7 is a frame.
inline bool frameById(uint16_t id, tFrame* out) {
    if (id != 7) return false;
    out->id = 7;
    out->left = 16;
    out->top = 8;
    out->width = 32;
    out->height = 24;
    return true;
}

// Default settings: no dithering, so only the controller's ditheringRequired can force it.
inline void settings(tstImageOperationSettings* out) { *out = tstImageOperationSettings(); }

// Built once for the process. The lambdas capture nothing, so they reach the test state through
// sign().
inline tstPkGeneralMethods* methods() {
    static tstPkGeneralMethods m = [] {
        tstPkGeneralMethods t;
        t.get_globalInt = [](teCfgVlaueInt index) { return index == CFG_INT_IMG_BUFFER_COUNT ? sign().capacity : -1; };
        t.fileRemove = [](const tString& file, bool, const char* source) {
            std::lock_guard<std::mutex> l(sign().m);
            sign().removed.push_back(file + "|" + source);
            // The removal succeeds only when the file really existed, so a repeated removal
            // reports false and the cache adds no second event.
            return ::remove((sign().workDir + "/" + file.fileName()).c_str()) == 0;
        };
        t.events_addEvent_ = [](const tString& text, uint16_t, uint8_t, tStringList*, const tString&) {
            std::lock_guard<std::mutex> l(sign().m);
            sign().journal.push_back(text);
        };
        // The counter gives each request kind its own weight; see highPower.
        t.enterHighPowerMode = [](teHighPowerRequest r) { sign().highPower += r == HIGH_POWER_IMAGE_BUFFER ? 1 : 100; };
        t.leaveHighPowerMode = [](teHighPowerRequest r) { sign().highPower -= r == HIGH_POWER_IMAGE_BUFFER ? 1 : 100; };
        // With wideTemperature set, dithering is forced and the depth is lowered to 1 bit.
        t.ditheringRequired = [](tePkColorDepth* depth) {
            if (!sign().wideTemperature) return false;
            *depth = PK_COLOR_DEPTH_1BIT;
            return true;
        };
        t.getRemoteImageList = [](tRemoteFileList* out) {
            std::lock_guard<std::mutex> l(sign().m);
            *out = sign().remoteList;
            return true;
        };
        t.retrieveFile = [](const tString& link, bool show, uint8_t display) {
            std::lock_guard<std::mutex> l(sign().m);
            sign().retrieved.push_back(link + "|" + (show ? "1" : "0") + "|" + std::to_string(display));
            return true;
        };
        return t;
    }();
    return &m;
}

// Members are built in declaration order, so dir_ exists when the constructor body reads its path.
class CacheTest : public ::testing::Test {
protected:
    // Undoes whatever the previous test left in the shared Sign.
    CacheTest() {
        Sign& s = sign();
        s.displayCount = 1;
        s.capacity = 50;
        s.wideTemperature = false;
        s.removed.clear();
        s.journal.clear();
        s.retrieved.clear();
        s.remoteList.clear();
        s.highPower = 0;
        s.workDir = dir_.path();
    }

    // The display count is passed as a lambda, so the cache reads Sign's current value each time.
    std::unique_ptr<pk_imgBuffer> makeCache() {
        return std::make_unique<pk_imgBuffer>(dir_.path(), &settings, &newFramebuffer, &displayArray,
                                              [] { return sign().displayCount; }, &frameById, methods());
    }

    // A w x h PNG of one colour in the work directory, changed at time t.
    std::string png(const std::string& name, uint32_t colour, int64_t t = 1700000000, uint32_t w = 64,
                    uint32_t h = 48) {
        tImage image(w, h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) image.setPixel(x, y, colour);
        const std::string path = dir_.name(name);
        EXPECT_TRUE(image.savePng(path));
        // The fixed change time keeps the full-cache checks independent of the real clock.
        setTime(name, t);
        return path;
    }

    // Sets both access and change time. Tests use it to move a file's time without changing its
    // bytes.
    void setTime(const std::string& name, int64_t t) {
        struct utimbuf times {static_cast<time_t>(t), static_cast<time_t>(t)};
        ASSERT_EQ(utime(dir_.name(name).c_str(), &times), 0);
    }

    // How many renderings ended in a stored entry.
    size_t stored() const {
        size_t n = 0;
        for (const std::string& line : log_.lines())
            if (line.find("iBuf: added img") != std::string::npos) ++n;
        return n;
    }

    testsupport::TempDir dir_;
    // Tests move this clock to control lastUse and the settle check.
    kt::ScopedManualClock clock_;
    DfiLogCapture log_;
};

} // namespace fbctest
