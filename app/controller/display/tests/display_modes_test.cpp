// Display modes on the controller built in the test process: the mode for
// visually handicapped users and its countdown, assignments, slideshow
// steps, keys, image chains and the controller's ends of synchronisation.
#include <algorithm>
#include <atomic>
#include <thread>

#include "controller_fixture.h"
#include "core/tFbcontainer.h"
#include "core/tImageChainList.h"
#include "epdc_framebuffer.h"
#include "json/tJson.h"
#include "tImage.h"

namespace {

using controllertest::ControllerFixture;

// Each test writes its configuration, images and file info into the work directory before start()
// builds the controller from them.
class DisplayModes : public ControllerFixture {
protected:
    // The sections are wrapped in a cfg.xml with UTC time and the system log on, which the log
    // assertions read.
    void configure(const std::string& sections) {
        dir_.file("work/cfg.xml", "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n"
                                  "  <log sysLog=\"1\" envLog=\"0\"/>\n" + sections + "</ovra>\n");
    }
    // Mode on with the given operation mode, a hold of 3 s, 15 s active.
    void vhcm(int opMode) {
        configure("  <basic bidMig=\"true\" vhcmEna=\"true\"/>\n  <vhcm opMode=\"" + std::to_string(opMode) +
                  "\"/>\n");
    }
    // An 8 by 8 picture with 3 channels; only the file name and the supported type matter.
    // ASSERT_TRUE here leaves only the helper, not the test.
    void image(const std::string& name) {
        tImage picture;
        picture.init(8, 8, 3);
        ASSERT_TRUE(picture.savePng(work_ + "/" + name));
    }
    // The images, all in the slideshow.
    void slideshow(const std::vector<std::string>& names) {
        // Ids count up from 1 in the order of names.
        std::string info = "<imageInfo>";
        int id = 0;
        for (const std::string& name : names) {
            image(name);
            info += "<image name=\"" + name + "\" id=\"" + std::to_string(++id) + "\" slideshow=\"true\"/>";
        }
        dir_.file("work/fileInfo.xml", info + "</imageInfo>");
    }
    // Reports a finished update from the central schedule. The event is handled on the controller
    // thread, so the helper waits until getCurrentImage reports the file.
    void shown(const std::string& name) {
        ASSERT_TRUE(pk_proxy::addDeviceEvent(
            PK_EVENT_DISPLAY_UPDATE_FINISHED,
            tStringList{work_ + "/" + name, "1", "0", tString::fromUInt(UPD_SRC_CENTRAL_SCHEDULE), "", "", "0"}));
        ASSERT_TRUE(waitFor([&] { return std::string(pk_proxy::getCurrentImage()) == work_ + "/" + name; }));
    }
    // One call advances the fake clock by one second and polls once, so each call takes one second
    // off a countdown.
    void second() {
        clock_->advanceMs(1000);
        proxy_->poll();
    }
};

// The boundary of the 3 s hold: 3000 ms is not longer and leaves the mode off, while 3001 ms
// switches it on. In operation mode 1 the mode also inverts the image.
TEST_F(DisplayModes, HoldMustBeLongerThanTheConfiguredSeconds) {
    struct Case {
        long long heldMs;
        bool switchedOn;
    };
    for (const Case c : {Case{3000, false}, Case{3001, true}}) {
        // Dropping the controller of the previous case lets start() build a fresh one from the new
        // configuration.
        proxy_.reset();
        vhcm(1);
        start();
        EXPECT_EQ(c.switchedOn, pk_proxy::activateVisuallyHandicappedMode(c.heldMs, 0)) << c.heldMs;
        EXPECT_EQ(c.switchedOn ? pk_proxy::DM_VHCM : pk_proxy::DM_NORMAL, pk_proxy::displayMode()) << c.heldMs;
        EXPECT_EQ(c.switchedOn, pk_proxy::image_invertImage()) << c.heldMs;
    }
}

// One configuration lacks the basic switch and the other has operation mode 0; both leave the mode
// off. The final state string is that of the second configuration.
TEST_F(DisplayModes, ModeIsOffWithoutTheBasicSwitchOrAnOperationMode) {
    for (const std::string& cfg : {std::string("  <vhcm opMode=\"1\"/>\n"),
                                   std::string("  <basic bidMig=\"true\" vhcmEna=\"true\"/>\n  <vhcm opMode=\"0\"/>\n")}) {
        proxy_.reset();
        configure(cfg);
        start();
        EXPECT_FALSE(pk_proxy::activateVisuallyHandicappedMode(10000, 0)) << cfg;
        EXPECT_EQ(pk_proxy::DM_NORMAL, pk_proxy::displayMode()) << cfg;
    }
    EXPECT_EQ("deactivated", std::string(pk_proxy::visHc_state()));
}

// Traced: the countdown starts at 15 and is at 5 after 10 seconds. A 100 ms hold while the mode is
// on returns false but resets it to 15. The mode is still on after 14 more seconds and ends with
// the 15th.
TEST_F(DisplayModes, CountdownEndsTheModeAndAFurtherHoldRestartsIt) {
    vhcm(1);
    start();
    EXPECT_EQ("not active", std::string(pk_proxy::visHc_state()));
    ASSERT_TRUE(pk_proxy::activateVisuallyHandicappedMode(5000, 0));
    EXPECT_EQ(15, pk_proxy::vhcmCountdown());
    EXPECT_EQ("active, deactivating in 15s", std::string(pk_proxy::visHc_state()));
    for (int s = 0; s < 10; ++s) second();
    EXPECT_EQ(5, pk_proxy::vhcmCountdown());
    EXPECT_FALSE(pk_proxy::activateVisuallyHandicappedMode(100, 0)) << "already on: the countdown starts again";
    EXPECT_EQ(15, pk_proxy::vhcmCountdown());
    for (int s = 0; s < 14; ++s) second();
    EXPECT_EQ(pk_proxy::DM_VHCM, pk_proxy::displayMode());
    second();
    EXPECT_EQ(pk_proxy::DM_NORMAL, pk_proxy::displayMode());
    EXPECT_TRUE(logged("prxy: change display mode: 'vhcm' --> 'normal'"));
    EXPECT_TRUE(logged("prxy: vhcm deactivated, show normal image for current vhci"));
}

// In operation mode 2, assignment stores bare names: the reference given as /elsewhere/ref.png is
// found as ref.png. The reference is looked up by the assigned image's full path. Row 1 of the
// listing carries the work directory path.
TEST_F(DisplayModes, AssignmentsTakeBareNamesAndListPairsThem) {
    vhcm(2);
    image("ref.png");
    image("alt.png");
    image("plain.png");
    start();
    EXPECT_TRUE(pk_proxy::assignImageToRefImage("/elsewhere/ref.png", "alt.png"));
    EXPECT_EQ("alt.png", std::string(pk_proxy::getAssignedVhcmImage("ref.png")));
    EXPECT_EQ("ref.png", std::string(pk_proxy::getAssignedReferenceImage(work_ + "/alt.png")));
    const std::vector<tStringList> rows = pk_proxy::vhcm_listImages(tStringList{"plain.png", "alt.png", "ref.png"});
    EXPECT_EQ((tStringList{"plain.png", "ref.png"}), rows[0]) << "the assigned image is no reference";
    EXPECT_EQ((tStringList{tString(work_ + "/alt.png")}), rows[1]);
    EXPECT_TRUE(pk_proxy::removeVhcmAssignement("ref.png"));
    EXPECT_EQ("", std::string(pk_proxy::getAssignedVhcmImage("ref.png")));
}

// Traced: b + 1 gives c (2); c + 1 wraps to a (0); a - 1 wraps to c (2); the single image a lands
// on itself, steps again and is shown anyway; z.png counts as index 0, so + 1 gives b (1).
TEST_F(DisplayModes, SlideshowStepsWrapAndSkipTheCurrentImage) {
    struct Case {
        std::vector<std::string> images;
        std::string current;
        int step;
        std::string expected;
        short index;
    };
    const Case cases[] = {
        {{"a.png", "b.png", "c.png"}, "b.png", 1, "c.png", 2},
        {{"a.png", "b.png", "c.png"}, "c.png", 1, "a.png", 0},
        {{"a.png", "b.png", "c.png"}, "a.png", -1, "c.png", 2},
        {{"a.png"}, "a.png", -1, "a.png", 0},
        // Not in the list: counted from the first image.
        {{"a.png", "b.png", "c.png"}, "z.png", 1, "b.png", 1},
    };
    for (const Case& c : cases) {
        proxy_.reset();
        configure("");
        slideshow(c.images);
        // The current image is written on its own, so z.png exists but has no slideshow entry.
        image(c.current);
        start();
        shown(c.current);
        // Starting at -1 shows that the index was written.
        short index = -1;
        EXPECT_TRUE(pk_proxy::showImageByIndexNotCurrent(index, static_cast<int8_t>(c.step), 0, true,
                                                         UPD_SRC_SLIDESHOW)) << c.current << " " << c.step;
        EXPECT_EQ(c.index, index) << c.current << " " << c.step;
        EXPECT_TRUE(logged("prxy: show image by index: idx = " + std::to_string(c.index) + ", image: " + c.expected))
            << c.current << " " << c.step;
    }
}

// With no images the call fails before anything is shown, and the index keeps its value of 7.
TEST_F(DisplayModes, SlideshowWithoutImagesShowsNothing) {
    start();
    short index = 7;
    EXPECT_FALSE(pk_proxy::showImageByIndexNotCurrent(index, 1, 0, true, UPD_SRC_SLIDESHOW));
    EXPECT_EQ(7, index);
    EXPECT_TRUE(logged("prxy: no images available"));
}

TEST_F(DisplayModes, OuterKeysCountOnlyWhileTheFastStateIsActive) {
    start();
    // The fifth argument feeds proximityActivity and the sixth keyBits; 0x5 sets bits 0 and 2.
    pk_proxy::updateFastStateMeasurement(0, 0, 0, 0, 1, 0x5);  // keys 7 and 10
    EXPECT_TRUE(pk_proxy::key_pressed(static_cast<tePkUserInterface>(7), 0));
    EXPECT_FALSE(pk_proxy::key_pressed(static_cast<tePkUserInterface>(9), 0));
    EXPECT_TRUE(pk_proxy::key_pressed(static_cast<tePkUserInterface>(10), 0));
    EXPECT_FALSE(pk_proxy::key_pressed(static_cast<tePkUserInterface>(11), 0));
    // Key 3 is not one of the mapped keys, so it is false whatever the bits.
    EXPECT_FALSE(pk_proxy::key_pressed(static_cast<tePkUserInterface>(3), 0));
    // The same bits with a proximity activity of 0 let no key count.
    pk_proxy::updateFastStateMeasurement(0, 0, 0, 0, 0, 0x5);
    EXPECT_FALSE(pk_proxy::key_pressed(static_cast<tePkUserInterface>(7), 0));
}

// With both first arguments 0, the result is empty and both outputs are -2, and the stored
// position stays at chain -1. With a first argument of 1, a.png and then b.png follow, and the
// second position, chain 0 entry 1, is stored.
TEST_F(DisplayModes, ChainNavigationWithoutDirectionOrLevelMovesNothing) {
    configure("  <imgChains><imgChain id=\"0\" name=\"c\"><entry id=\"0\" name=\"a.png\" childChainId=\"-1\"/>"
              "<entry id=\"1\" name=\"b.png\" childChainId=\"-1\"/></imgChain></imgChains>\n");
    image("a.png");
    image("b.png");
    start();
    int chain = 0, entry = 0;
    EXPECT_EQ("", std::string(pk_proxy::getImageInImageChain(0, 0, &chain, &entry)));
    EXPECT_EQ(-2, chain);
    EXPECT_EQ(-2, entry);
    ASSERT_TRUE(pk_proxy::getChainIndex(&chain, &entry));
    EXPECT_EQ(-1, chain);
    EXPECT_EQ("a.png", std::string(pk_proxy::getImageInImageChain(1, 0, &chain, &entry)));
    EXPECT_EQ("b.png", std::string(pk_proxy::getImageInImageChain(1, 0, &chain, &entry)));
    EXPECT_EQ(0, chain);
    EXPECT_EQ(1, entry);
    ASSERT_TRUE(pk_proxy::getChainIndex(&chain, &entry));
    EXPECT_EQ(1, entry) << "the position is stored";
}

TEST_F(DisplayModes, IntegrityCheckDropsEntriesOfDeletedImagesAndLinksToDeletedChains) {
    configure("  <imgChains><imgChain id=\"0\" name=\"c\">"
              "<entry id=\"0\" name=\"a.png\" childChainId=\"1\"/>"
              "<entry id=\"1\" name=\"gone.png\" childChainId=\"-1\"/>"
              "<entry id=\"2\" name=\"b.png\" childChainId=\"9\"/></imgChain>"
              "<imgChain id=\"1\" name=\"d\"><entry id=\"0\" name=\"b.png\" childChainId=\"-1\"/></imgChain>"
              "</imgChains>\n");
    image("a.png");
    image("b.png");
    image("gone.png");
    start();
    ASSERT_TRUE(pk_proxy::fileRemove("gone.png", false, "test"));  // raises the check
    // The check runs on the controller thread, so the test waits until chain 0 has two entries.
    ASSERT_TRUE(waitFor([] {
        tImageChainList list;
        return pk_proxy::getImageChainList(&list) && list.findChain(0) && list.findChain(0)->entryCount() == 2;
    }));
    tImageChainList list;
    ASSERT_TRUE(pk_proxy::getImageChainList(&list));
    const tImageChain* chain = list.findChain(0);
    ASSERT_EQ(2u, chain->entryCount());
    EXPECT_EQ("a.png", std::string(chain->entry(0)->name));
    EXPECT_EQ(1, chain->entry(0)->childChainId);
    EXPECT_EQ("b.png", std::string(chain->entry(1)->name));
    EXPECT_EQ(-1, chain->entry(1)->childChainId);
    EXPECT_EQ(1u, list.findChain(1)->entryCount());
}

// Only port 0 is added, so the message holds fb0 with exactly the framebuffer's bytes and lacks
// fb1 to fb3.
TEST_F(DisplayModes, SyncMessageHoldsOnlyThePortsPresent) {
    tFbcontainer content;
    framebuffer_epson fb(16, 8, false);
    fb.setPixel(3, 2, 0x0);
    content.addFramebufferCopy(0, &fb);
    const tJson message = pk_proxy::syncContentMessage(content);
    EXPECT_EQ("sync", std::string(message.getString("action")));
    EXPECT_EQ("request", std::string(message.getString("type")));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(message.getBinary("fb0", bytes));
    EXPECT_EQ(fb.fbByteCount(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), fb.buf()));
    for (const char* absent : {"fb1", "fb2", "fb3"}) EXPECT_FALSE(message.getBinary(absent, bytes)) << absent;
}

TEST_F(DisplayModes, DrainIgnoresObjectsThatAreNoSyncRequest) {
    // Role 2 makes this controller a drain, the side that handles incoming sync requests.
    configure("  <dispSync role=\"2\"/>\n");
    start();
    // The type "answer" makes this no request: it is logged on receipt, but no framebuffers are
    // looked at and no sync__.png is written.
    tJson other;
    other.set("action", "sync");
    other.set("type", "answer");
    pk_proxy::onSync(other);
    EXPECT_TRUE(logged("prxy: received display snyc request"));
    EXPECT_FALSE(logged("framebuffers for sync"));
    EXPECT_FALSE(tFileInfo::exists((work_ + "/sync__.png").c_str()));
}

TEST_F(DisplayModes, EmergencyModeIsMarkedInTheSystemState) {
    start();
    pk_proxy::enterEmergencyMode();
    tSystemState state;
    pk_proxy::getSystemState(&state);
    EXPECT_TRUE(state.emergencyDisplayMode);
    pk_proxy::leaveEmergencyMode();
    pk_proxy::getSystemState(&state);
    EXPECT_FALSE(state.emergencyDisplayMode);
}

} // namespace

namespace {

// The drain caches received content as work/sync__.png. cached reads port 0 of that file's
// framebuffer back through the image buffer and gives an empty vector when there is none.
class SyncDrain : public DisplayModes {
protected:
    std::vector<uint8_t> cached(uint8_t port) {
        tFbcontainer content;
        if (!pk_proxy::imgBuf_getFrambufferForFile_ts(work_ + "/sync__.png",
                                                      static_cast<uint8_t>(pk_proxy::getDefaultLogicalDisplay()),
                                                      &content, false))
            return {};
        epdc_framebuffer* fb = content.getFramebuffer(port);
        if (!fb || !fb->buf()) return {};
        return std::vector<uint8_t>(fb->buf(), fb->buf() + fb->fbByteCount());
    }
    static void send(const std::vector<uint8_t>& port0) {
        tJson request;
        request.set("action", "sync");
        request.set("type", "request");
        // An empty port0 sends a request without fb0.
        if (!port0.empty()) request.setBinary("fb0", port0.data(), port0.size());
        pk_proxy::onSync(request);
    }
};

TEST_F(SyncDrain, ContentIsTakenOnlyWhenItFillsTheFramebufferExactly) {
    configure("  <dispSync role=\"2\"/>\n");
    start();
    // A request without content makes the drain produce its cached framebuffer, whose length is
    // then the exact size that later content must have.
    send({});
    ASSERT_TRUE(logged("prxy: framebuffers for sync present"));
    const std::vector<uint8_t> before = cached(0);
    ASSERT_FALSE(before.empty());

    // One byte too short: the drain logs that the port has no content of the expected length, and
    // the cache keeps its earlier bytes.
    std::vector<uint8_t> shortContent(before.size() - 1, 0x00);
    send(shortContent);
    EXPECT_TRUE(logged("prxy: no sync content of " + std::to_string(before.size()) + " bytes for port 0"));
    EXPECT_EQ(before, cached(0));

    // Longer content is refused the same way.
    std::vector<uint8_t> longContent(before.size() + 4096, 0x00);
    send(longContent);
    EXPECT_EQ(before, cached(0));

    // Only exactly sized content replaces the cached bytes.
    std::vector<uint8_t> exact(before.size(), 0x00);
    send(exact);
    EXPECT_EQ(exact, cached(0));
}

} // namespace

namespace {

// The key thread switches the mode on, the main thread counts down and web
// threads read the state, all at once.
TEST_F(DisplayModes, ModeFieldsAreSharedSafelyBetweenThreads) {
    vhcm(1);
    start();
    // The atomic flag lets the main thread stop both loops without a data race on it.
    std::atomic<bool> stop{false};
    std::thread keys([&] {
        while (!stop.load()) pk_proxy::activateVisuallyHandicappedMode(5000, 0);
    });
    std::thread web([&] {
        while (!stop.load()) {
            pk_proxy::visHc_state();
            pk_proxy::image_invertImage();
        }
    });
    // Forty seconds outlast the 15 s countdown; the mode is still on at the end because each key
    // call while the mode is on starts the countdown again.
    for (int s = 0; s < 40; ++s) second();
    stop.store(true);
    keys.join();
    web.join();
    EXPECT_EQ(pk_proxy::DM_VHCM, pk_proxy::displayMode());
}

// What a gesture does is the key usage configured for its user input.
tstKeyInfo nextOnRight(tePkUserInterface input) {
    tstKeyInfo info;
    // Only user input 2, which gesture 1 (right) produces, gets usage 1 (next); every other input
    // keeps its default usage.
    if (input == 2) info.usage = static_cast<tePkKeyUsage>(1);
    return info;
}

// Gesture 0 is logged but its input has no slideshow usage, so nothing is shown. Gesture 1 steps
// from a.png to b.png at index 1. The codes 6 and -1 lie outside the handled range; those calls
// only have to return.
TEST_F(DisplayModes, GestureStepsTheSlideshowAsItsKeyUsageSays) {
    slideshow({"a.png", "b.png"});
    start();
    shown("a.png");
    // The proxy's method table is patched after start, so onGesture looks up this function.
    proxy_->methods()->getKeyInfo = &nextOnRight;
    pk_proxy::onGesture(0);
    EXPECT_TRUE(logged("prxy: key left pressed"));
    EXPECT_FALSE(logged("prxy: show image by index"));
    pk_proxy::onGesture(1);
    EXPECT_TRUE(logged("prxy: gesture result is slideshow next (1, user input: 2)"));
    EXPECT_TRUE(logged("prxy: show image by index: idx = 1, image: "));
    pk_proxy::onGesture(6);
    pk_proxy::onGesture(-1);
}

} // namespace

namespace {

TEST_F(DisplayModes, AssignmentModeShowsTheAssignedImageWhileOnAndTheReferenceAfter) {
    // Five minutes on: the engine has long finished with the first update
    // (it takes no new one while busy) when the mode ends.
    configure("  <basic bidMig=\"true\" vhcmEna=\"true\"/>\n  <vhcm opMode=\"2\"/>\n"
              "  <options><optionInt name=\"ActiveTimeOfVisuallyHandicappedMode\" value=\"300\"/></options>\n");
    image("ref.png");
    image("alt.png");
    start();
    ASSERT_TRUE(pk_proxy::assignImageToRefImage("ref.png", "alt.png"));
    shown("ref.png");
    // Switching on logs reference mode and queues an update of the assigned alt.png. No inversion
    // is applied, and the countdown takes the configured 300 s.
    ASSERT_TRUE(pk_proxy::activateVisuallyHandicappedMode(5000, 0));
    EXPECT_TRUE(logged("prxy: reference mode is active"));
    EXPECT_TRUE(waitForLog("plat: added update task (disp/frm: 0, clr: 1, file " + work_ + "/alt.png"));
    EXPECT_FALSE(pk_proxy::image_invertImage()) << "assignment mode shows another image, not an inverted one";
    shown("alt.png");
    EXPECT_EQ(300, pk_proxy::vhcmCountdown());
    // The simulated panel never answers: the engine gives up after its
    // time-out (90 s), on its own thread, once the image buffer has
    // rendered the picture for the whole display (long under the
    // sanitizers on a busy machine).  The clock stops well before the
    // mode's end.
    int advanced = 0;
    // Up to 200 seconds are advanced while waiting for the engine to go idle; 200 is below 300, so
    // the mode must still be on when the wait ends.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            if (advanced < 200) {
                second();
                ++advanced;
            }
            return logged("'show image' -> 'idle'");
        },
        60000));
    ASSERT_EQ(pk_proxy::DM_VHCM, pk_proxy::displayMode());
    while (pk_proxy::vhcmCountdown() > 0) second();
    EXPECT_EQ(pk_proxy::DM_NORMAL, pk_proxy::displayMode());
    EXPECT_TRUE(waitForLog("plat: added update task (disp/frm: 0, clr: 1, file " + work_ + "/ref.png"));
}

} // namespace
