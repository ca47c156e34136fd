// Sign synchronisation between a controller and a link end of the test
// over loopback: a drain controller shows what its source pushes, a source
// controller pushes the framebuffers of an update, and the link is built
// by role.
#include <mutex>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "core/tFbcontainer.h"
#include "epdc_framebuffer.h"
#include "json/tJson.h"
#include "sync/pk_sync.h"
#include "testsupport/free_port.h"

namespace {

using controllertest::ControllerFixture;

// Shared by the test body and the drain link's content callback. The mutex lets onContent append
// while the test reads the count or the messages.
std::mutex g_mutex;
std::vector<tJson> g_received;  // guarded by g_mutex

// Text callback given to the pk_sync links the tests build; it discards whatever text the link
// hands it.
void quiet(const char*) {}
// Content callback of the drain link in the second test. Each message is copied into g_received
// under the lock, and the test later reads g_received[0].
void onContent(const tJson& message) {
    std::lock_guard<std::mutex> l(g_mutex);
    g_received.push_back(message);
}

class SyncLink : public ControllerFixture {
protected:
    // Each TEST_F builds a fresh fixture, so clearing here keeps messages from an earlier test out
    // of receivedCount.
    SyncLink() {
        std::lock_guard<std::mutex> l(g_mutex);
        g_received.clear();
    }
    // Writes work/cfg.xml with a UTC device, kNoServerLink, the log settings and the given
    // dispSync element. The tests call it before start(), which reads this file.
    void configure(const std::string& dispSync) {
        dir_.file("work/cfg.xml", std::string("<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n") +
                                      kNoServerLink + "  <log sysLog=\"1\" envLog=\"0\"/>\n  " + dispSync + "\n</ovra>\n");
    }
    // Moves the fixture clock past one pk_sync retry wait so links waiting to retry act at once.
    // The cast to int64_t comes before the multiply; a kRetry_s of 5 would advance 5000 ms.
    void retryWaitPasses() { clock_->advanceMs(int64_t(pk_sync::kRetry_s) * 1000); }

    // Returns a copy of the bytes the controller buffered for sync__.png on the default logical
    // display at the given port. It returns an empty vector when nothing is buffered yet or that
    // port has no framebuffer, so callers can poll on emptiness or on equality.
    std::vector<uint8_t> cachedSyncFramebuffer(uint8_t port) {
        tFbcontainer content;
        if (!pk_proxy::imgBuf_getFrambufferForFile_ts(work_ + "/sync__.png",
                                                      static_cast<uint8_t>(pk_proxy::getDefaultLogicalDisplay()),
                                                      &content, false))
            return {};
        epdc_framebuffer* fb = content.getFramebuffer(port);
        if (!fb || !fb->buf()) return {};
        return std::vector<uint8_t>(fb->buf(), fb->buf() + fb->fbByteCount());
    }
    static size_t receivedCount() {
        std::lock_guard<std::mutex> l(g_mutex);
        return g_received.size();
    }
};

// An external source link with the controller as drain (role 2), pointed at the source's listening
// port on 127.0.0.1.
TEST_F(SyncLink, DrainControllerShowsTheFramebufferItsSourcePushes) {
    pk_sync source(pk_sync::Role::Source, &quiet, "", 0, nullptr);
    // The source is given port 0, so the test waits until listeningPort reports the real, non-zero
    // port before writing it into the configuration.
    retryWaitPasses();
    ASSERT_TRUE(waitFor([&] { return source.listeningPort() != 0; }));
    configure("<dispSync role=\"2\" server=\"127.0.0.1\" port=\"" + std::to_string(source.listeningPort()) + "\"/>");
    start();
    ASSERT_TRUE(logged("prxy: sync role: drain"));
    retryWaitPasses();
    // One connected client (the controller's drain link) and no transfer running; the state text
    // is printed on failure.
    ASSERT_TRUE(waitFor([&] { return source.getState() == "Master (1 clients) | idle"; })) << source.getState();

    // The first message makes the drain set up its carrier's framebuffers.
    tJson request;
    request.set("action", "sync");
    request.set("type", "request");
    source.sync(request.getJson());
    ASSERT_TRUE(waitForLog("prxy: framebuffers for sync present"));
    // This buffer's size is known only after the first message, and it fixes how large the pushed
    // picture must be.
    const std::vector<uint8_t> before = cachedSyncFramebuffer(0);
    ASSERT_FALSE(before.empty());

    std::vector<uint8_t> picture(before.size());
    // Byte i is (i * 7 + 1) mod 256. For example bytes 0, 1, 2 are 1, 8, 15, and byte 37 is 260
    // mod 256 = 4.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7 + 1);
    // The same request, still carrying action and type, now also carries port 0's framebuffer
    // under the key fb0.
    request.setBinary("fb0", picture.data(), picture.size());
    source.sync(request.getJson());
    // Polls until the cached port-0 framebuffer equals the picture byte for byte.
    ASSERT_TRUE(waitFor([&] { return cachedSyncFramebuffer(0) == picture; }));
    EXPECT_TRUE(waitForLog("prxy: try to show synced image"));
    EXPECT_TRUE(waitForLog("sync: on connect"));
}

// The controller is the source (role 1) on a free port, and an external drain link feeds
// onContent.
TEST_F(SyncLink, SourceControllerPushesTheFramebuffersOfItsPortsOnly) {
    const uint16_t port = testsupport::freePort();
    ASSERT_NE(0, port);
    configure("<dispSync role=\"1\" port=\"" + std::to_string(port) + "\"/>");
    start();
    ASSERT_TRUE(logged("prxy: sync role: source"));
    retryWaitPasses();
    ASSERT_TRUE(waitForLog("sync: on listen"));
    pk_sync drain(pk_sync::Role::Drain, &quiet, "127.0.0.1", port, &onContent);
    retryWaitPasses();
    ASSERT_TRUE(waitForLog("sync: on client connect"));

    tFbcontainer content;
    // Only ports 0 and 2 get framebuffers (16x8 and 32x8), so the pushed message must carry fb0
    // and fb2 and no key for ports 1 or 3.
    framebuffer_epson fb0(16, 8, false), fb2(32, 8, false);
    fb0.setPixel(3, 2, 0x0);
    fb2.setPixel(5, 1, 0x0);
    content.addFramebufferCopy(0, &fb0);
    content.addFramebufferCopy(2, &fb2);
    pk_proxy::sync_displayContent(&content);
    EXPECT_TRUE(logged("prxy: sync advised"));
    // Exactly one message is expected for one sync_displayContent call.
    ASSERT_TRUE(waitFor([] { return receivedCount() == 1; }));

    // The lock stays held for the rest of the test, so reading g_received cannot overlap an append
    // from onContent.
    std::lock_guard<std::mutex> l(g_mutex);
    const tJson& message = g_received[0];
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(message.getBinary("fb0", bytes));
    EXPECT_EQ(std::vector<uint8_t>(fb0.buf(), fb0.buf() + fb0.fbByteCount()), bytes);
    ASSERT_TRUE(message.getBinary("fb2", bytes));
    EXPECT_EQ(std::vector<uint8_t>(fb2.buf(), fb2.buf() + fb2.fbByteCount()), bytes);
    EXPECT_FALSE(message.has("fb1"));
    EXPECT_FALSE(message.has("fb3"));
}

TEST_F(SyncLink, LinkIsBuiltOnlyForASourceOrADrainWithItsSourceAddress) {
    struct Case {
        std::string dispSync;
        const char* logLine;
        bool built;
    };
    // Each case pairs a dispSync element with the log line its role decision writes, and says
    // whether a link is built. The port-1 drain has nothing listening, but its link is still built
    // and later stopped.
    const std::vector<Case> cases = {
        {"<dispSync role=\"0\"/>", "prxy: sync role: none", false},
        {"<dispSync role=\"2\"/>", "prxy: no sync source address configured, no sync", false},
        {"<dispSync role=\"2\" server=\"127.0.0.1\" port=\"1\"/>", "sync: init client (drain operation)", true},
        {"<dispSync role=\"1\" port=\"" + std::to_string(testsupport::freePort()) + "\"/>", "sync: init server (source operation)",
         true},
    };
    // Counts every "thread successful stopped" line in the whole log. The search resumes one
    // character after each hit, so each occurrence counts once.
    auto stoppedLinks = [&] {
        const std::string log = logText();
        size_t n = 0;
        for (size_t at = log.find("sync: thread successful stopped"); at != std::string::npos;
             at = log.find("sync: thread successful stopped", at + 1))
            ++n;
        return n;
    };
    for (const Case& c : cases) {
        // Resetting before counting lets any link from the previous round stop and log first. The
        // reset after the push then stops only this case's link, so a built case adds exactly one
        // stop line.
        proxy_.reset();
        const size_t stoppedBefore = stoppedLinks();
        configure(c.dispSync);
        start();
        EXPECT_TRUE(logged(c.logLine)) << c.dispSync;
        tFbcontainer content;
        framebuffer_epson fb(16, 8, false);
        content.addFramebufferCopy(0, &fb);
        // Pushing content runs the sync path whether or not a link exists.
        pk_proxy::sync_displayContent(&content);
        proxy_.reset();
        EXPECT_EQ(c.built ? stoppedBefore + 1 : stoppedBefore, stoppedLinks()) << c.dispSync;
    }
}

} // namespace
