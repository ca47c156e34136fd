// The frame buffer cache inside the controller: built with the start,
// reached through its facades and the table, rendering the work directory
// on its own thread, gone with the controller.
#include <gtest/gtest.h>

#include <cstdlib>

#include "board_system_hooks.h"
#include "controller/pk_proxy.h"
#include "controller/system_root.h"
#include "core/image_operation_settings.h"
#include "core/tDisplayUnitArray.h"
#include "core/tFbcontainer.h"
#include "kt/clock.h"
#include "protocol/pk_messageConfig.h"
#include "sim/board.h"
#include "tImage.h"
#include "testsupport/temp_dir.h"
#include "testsupport/time_scale.h"

namespace {

class ImageBufferFacadeTest : public ::testing::Test {
protected:
    // The initializers call dir_, which works only because dir_ is declared before root_ and
    // work_; putting those fields first would hand them an unbuilt temporary directory.
    ImageBufferFacadeTest() : root_(dir_.dir("root")), work_(dir_.dir("work")) {
        setenv(ovra::kRootVariable, root_.c_str(), 1);
        setenv("OVRA_CFG_WAIT_MS", "0", 1);
        setenv("OVRA_WEB_PORTS", "0", 1);  // a free port
        // The hooks are installed before any controller is built, so the board takes every reboot
        // or clock call from the first moment, and the destructor removes them again.
        ovra::setSystemHooks(&hooks_);
        // The configuration every test here reads: frame 9 at 10,20 sized 300x200 on logical
        // display 0, and dithering on, stretching off and inversion on, which the settings test
        // expects back.
        dir_.file("work/cfg.xml",
                  "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n"
                  "  <serverConnection ena=\"false\"/>\n"
                  "  <displayConfig hw=\"4\" sw=\"0\" rot=\"0\" defaultDispArray=\"0\">"
                  "<frame name=\"corner\" left=\"10\" top=\"20\" width=\"300\" height=\"200\" id=\"9\" logDisp=\"0\"/>"
                  "</displayConfig>\n"
                  "  <image dithering=\"true\" stretching=\"false\" invertImage=\"true\"/>\n</ovra>\n");
    }
    // The environment is restored so that later tests in the same process do not inherit this
    // test's root or port settings.
    ~ImageBufferFacadeTest() override {
        ovra::setSystemHooks(nullptr);
        unsetenv(ovra::kRootVariable);
        unsetenv("OVRA_CFG_WAIT_MS");
        unsetenv("OVRA_WEB_PORTS");
    }

    testsupport::TempDir dir_;
    std::string root_;
    std::string work_;
    kt::ScopedManualClock clock_;
    // The board is declared before hooks_, which is built from it.
    sim::Board board_;
    // Reboots, clock, processor speed and Ethernet go to the board, never the host.
    ovra::tBoardSystemHooks hooks_{board_};
};

// Every facade is static, so it stays callable after the controller is gone; the checks after the
// inner scope expect only its neutral answers.
TEST_F(ImageBufferFacadeTest, CacheRendersTheWorkDirectoryAndAnswersOnlyWhileTheControllerLives) {
    // The picture is written before the controller starts, so the cache's first scans of the work
    // directory already find it.
    tImage picture(40, 30);
    ASSERT_TRUE(picture.savePng(work_ + "/pic.png"));
    {
        // The controller lives only in this scope; its destruction at the closing brace is what
        // the checks below it depend on.
        pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
        tstPkGeneralMethods* methods = proxy.methods();
        // The table holds the same static facades that the test calls directly.
        EXPECT_EQ(methods->imgBuf_getFrambufferForFile_ts, &pk_proxy::imgBuf_getFrambufferForFile_ts);
        EXPECT_EQ(methods->clearFramebuffer, &pk_proxy::clearFramebuffer);

        EXPECT_GE(pk_proxy::logicalDisplayCount_ts(), 1);
        tDisplayUnitArray array(0, 0);
        // Index -1 asks for the default logical display.
        ASSERT_TRUE(pk_proxy::getDisplayArrayForLogicalDisplay_ts(&array, -1));
        EXPECT_EQ(array.resolutionX(), 1600);
        // Index 200 names no configured logical display, so the call fails.
        EXPECT_FALSE(pk_proxy::getDisplayArrayForLogicalDisplay_ts(&array, 200));
        tFrame frame;
        // Frame 9 is the one in the configuration; id 10 is not configured.
        ASSERT_TRUE(pk_proxy::frm_getById(9, &frame));
        EXPECT_EQ(frame.width, 300);
        EXPECT_FALSE(pk_proxy::frm_getById(10, &frame));

        // The cache renders the picture for the whole display on a thread of
        // its own (long under the sanitizers on a busy machine).
        EXPECT_TRUE(testsupport::waitUntil([] { return pk_proxy::imgBuf_imgBuffered_ts("pic.png", 0); }, 30000, 20));
        tFbcontainer fbs;
        // renderIfMissing is false, so this succeeds only because the thread has already stored
        // the entry.
        EXPECT_TRUE(pk_proxy::imgBuf_getFrambufferForFile_ts("pic.png", 0, &fbs, false));
        // The default display is one panel, now rendered by the refresh engine.
        EXPECT_EQ(pk_proxy::imgBuf_updateFrambufferForFile_ts("pic.png", 0, &fbs), 1);
        // Clearing by name removes the entry whatever its index.
        EXPECT_TRUE(pk_proxy::imgBuf_clearImageBufferForFile("pic.png"));
        EXPECT_FALSE(pk_proxy::imgBuf_imgBuffered_ts("pic.png", 0));
        // addFile_ts renders before it returns, so the entry for frame id 9 is there at once, with
        // no waiting.
        EXPECT_TRUE(pk_proxy::imgBuf_addFile_ts("pic.png", 9));
        EXPECT_TRUE(pk_proxy::imgBuf_imgBuffered_ts("pic.png", 9));
        pk_proxy::clearFramebuffer();
        EXPECT_FALSE(pk_proxy::imgBuf_imgBuffered_ts("pic.png", 9));
    }
    tFbcontainer fbs;
    // Even with renderIfMissing set, nothing is rendered once the controller is gone.
    EXPECT_FALSE(pk_proxy::imgBuf_getFrambufferForFile_ts("pic.png", 0, &fbs, true));
    // The facade answers -2 without a controller, which is not the -1 the cache gives for a
    // missing entry.
    EXPECT_EQ(pk_proxy::imgBuf_updateFrambufferForFile_ts("pic.png", 0, &fbs), -2);
    EXPECT_FALSE(pk_proxy::imgBuf_addFile_ts("pic.png", 0));
    EXPECT_FALSE(pk_proxy::imgBuf_imgBuffered_ts("pic.png", 0));
    EXPECT_EQ(pk_proxy::logicalDisplayCount_ts(), 0);
}

TEST_F(ImageBufferFacadeTest, ImageSettingsComeFromTheConfiguration) {
    pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
    tstImageOperationSettings settings;
    pk_proxy::getImageOperationSettings(&settings);
    EXPECT_TRUE(settings.dither());
    EXPECT_TRUE(settings.invert());
    EXPECT_FALSE(settings.stretch());
}

// Changing the settings drops every rendering made with the old ones and saves the new settings,
// so a second start reads them back.
TEST_F(ImageBufferFacadeTest, ChangedImageSettingsAreSavedAndTheCacheRendersAgain) {
    tImage picture(40, 30);
    ASSERT_TRUE(picture.savePng(work_ + "/pic.png"));
    {
        pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
        ASSERT_TRUE(pk_proxy::imgBuf_addFile_ts("pic.png", 0));
        ASSERT_TRUE(pk_proxy::imgBuf_imgBuffered_ts("pic.png", 0));

        // A default-built struct with only the stretch and gamma flags set, so dithering and
        // inversion are off in the saved result, unlike the configuration.
        tstImageOperationSettings changed;
        changed.set(tstImageOperationSettings::STRETCH, true);
        changed.set(tstImageOperationSettings::GAMMA_CORRECTION, true);
        changed.ditherColorDepth = PK_COLOR_DEPTH_1BIT;
        changed.ditherAlgorithm = PK_DITHER_FLOYD_STEINBERG;
        changed.gammaCorrectionValue = 2.2f;
        changed.brightenLinearValue = 1.5f;
        // This succeeds only while a controller exists, as the last test shows.
        ASSERT_TRUE(pk_proxy::setImageOperationSettings(changed));
        EXPECT_FALSE(pk_proxy::imgBuf_imgBuffered_ts("pic.png", 0)) << "renderings of the old settings are gone";

        tstImageOperationSettings now;
        pk_proxy::getImageOperationSettings(&now);
        EXPECT_EQ(now.flags, changed.flags);
        EXPECT_EQ(now.ditherColorDepth, PK_COLOR_DEPTH_1BIT);
        EXPECT_EQ(now.ditherAlgorithm, PK_DITHER_FLOYD_STEINBERG);
        EXPECT_FLOAT_EQ(now.gammaCorrectionValue, 2.2f);
        EXPECT_FLOAT_EQ(now.brightenLinearValue, 1.5f);
    }
    // The save outlives the program: a new start reads the same settings.
    pk_proxy proxy(work_, false, "test", 2, PK_TEST_NONE);
    // These values come from the second controller, so they show the settings were saved.
    tstImageOperationSettings again;
    pk_proxy::getImageOperationSettings(&again);
    EXPECT_TRUE(again.stretch());
    // Dithering and inversion were on in the configuration; the saved flags replaced them.
    EXPECT_FALSE(again.dither());
    EXPECT_FALSE(again.invert());
    EXPECT_EQ(again.ditherAlgorithm, PK_DITHER_FLOYD_STEINBERG);
}

// Without a controller, no settings are taken and no save happens.
TEST_F(ImageBufferFacadeTest, ImageSettingsAreRefusedWithoutController) {
    EXPECT_FALSE(pk_proxy::setImageOperationSettings(tstImageOperationSettings()));
}

} // namespace
