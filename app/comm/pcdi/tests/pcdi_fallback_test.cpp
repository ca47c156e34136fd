// The keep-alive on the link, the countdown to the default image and the
// no-connection fall-back, on the test clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kt/tFile.h"
#include "pcdi_link_fixture.h"

namespace {

using pcditest::eventually;
using pcditest::PcdiLink;
using Events = std::vector<std::string>;

// Every test here starts with the start-up default image off and ncFb.png as the no-connection
// fall-back image.
class PcdiFallback : public PcdiLink {
protected:
    PcdiFallback() {
        settings([](tPcdiParam& p) {
            p.showDefaultImageOnStartup = false;
            p.ncFbImg = "ncFb.png";
        });
    }
    void createDefaultImage() {
        // Written under the fake's default image name info1.png, so the countdown has a real file
        // to show.
        const std::string path = dir_.path() + "/info1.png";
        ASSERT_TRUE(tFile::writeFileAtomic(path.c_str(), "PNG", 3));
    }
    // The fall-back's three events, in their order, and nothing else.
    static Events delayedEvents() {
        // Events without arguments end in a bare ":"; only the show event carries the ncFbImg
        // name.
        return {std::to_string(PK_EVENT_CUSTOMER_FALLBACK) + ":",
                std::to_string(PK_EVENT_CLEAR_FRAMEBUFFER_CACHE) + ":",
                std::to_string(PK_EVENT_SHOW_CUSTOMER_IMAGE) + ":ncFb.png"};
    }
    bool hasRealtimeImage() {
        std::lock_guard<std::mutex> l(fake_.lock);
        // Looks in the fake's work files for the realtime image name set by the fake's
        // constructor.
        return fake_.workFiles.count("info2.png") == 1;
    }
};

TEST_F(PcdiFallback, KeepAliveRequestsWhileAnsweredAndCloseWithFallbackWhenNot) {
    option(CFG_BOOL_PCDI_USE_KEEP_ALIVE, true);
    settings([](tPcdiParam& p) { p.fallbackDelay = 0; });
    setPort(customer_.port());
    connect();
    tJson request;
    ASSERT_TRUE(customer_.waitForMessage(R"("action":"keepAlive")", &request, 20000));
    // The exact compact form: id 1 is the first request, and serial 4711 comes from the fake's
    // getDeviceSerial.
    EXPECT_EQ(request.getJson(false), R"({"action":"keepAlive","type":"request","id":1,"serial":4711})");
    ASSERT_TRUE(customer_.push(R"({"action":"keepAlive","type":"response","id":1})"));
    EXPECT_TRUE(logged("KA: rcvd valid rsp"));

    advance(60);
    // The trailing comma makes the pattern match id 2 only, not e.g. 20.
    ASSERT_TRUE(customer_.waitForMessage(R"("id":2,)", &request, 20000));
    // An answer with the wrong id 7 is logged as invalid and does not count as a reply.
    ASSERT_TRUE(customer_.push(R"({"action":"keepAlive","type":"response","id":7})"));
    EXPECT_TRUE(logged("KA: rcvd invalid rsp (id is: 7, should be: 2)"));
    // 89 s after the second request the link is still up and nothing has fallen back; one more
    // second ends it.
    advance(89);
    EXPECT_TRUE(pcdi_->connected());
    EXPECT_TRUE(events().empty());

    advance(1);
    EXPECT_TRUE(logged("state: 'idle' -> 'close' (keepAlive to occured, close sckt)"));
    std::vector<std::string> lines = fake_.logFrom("KA: to occured");
    // Only the first five lines from the timeout on are compared.
    lines.resize(std::min<size_t>(lines.size(), 5));
    EXPECT_EQ(lines, (std::vector<std::string>{"KA: to occured",
                                               "state: 'idle' -> 'close' (keepAlive to occured, close sckt)",
                                               "KA: deactivate", "fallback activated",
                                               "run delayed fallback actions immediately"}));
    // With fallbackDelay 0 the delayed part runs at once, so all three events appear together.
    EXPECT_EQ(events(), delayedEvents());
    // With the keep-alive the fall-back leaves the reconnect to the state machine.
    EXPECT_FALSE(fake_.logged("try reconnect"));
}

TEST_F(PcdiFallback, WithoutConnectionTheFallbackRunsAtTheFirstPassAndItsDelayedPartLater) {
    option(CFG_BOOL_REMOVE_RT_TTS_ON_FALLBACK, true);
    option(CFG_BOOL_REMOVE_RT_VHCI_TTS_ON_FALLBACK, true);
    settings([](tPcdiParam& p) {
        p.ncFbTime = 180;
        p.fallbackDelay = 60;
        p.restartMobileOnFallback = true;
    });
    {
        std::lock_guard<std::mutex> l(fake_.lock);
        fake_.workFiles["info2.png"] = "RT";
    }
    // No port is given, so the interface never connects and the fall-back runs on its first pass.
    pcdi_ = std::make_unique<pk_customerDeviceInterface>(dir_.path() + "/", fake_.calls, &fake_.table);
    pcdi_->start();
    settle();
    EXPECT_TRUE(fake_.logged(
        "connection timeout ouccred (did not receive image for 180 seconds), close socket, delete realtime image"));
    EXPECT_TRUE(fake_.logged("activate delayed fallback in 60 seconds"));
    EXPECT_TRUE(fake_.logged("state: 'init' -> 'close' (try reconnect)"));
    EXPECT_FALSE(hasRealtimeImage());
    // restartMobileOnFallback yields the stop event immediately, ahead of the delayed part.
    EXPECT_EQ(events(), Events{std::to_string(PK_EVENT_STOP_MOBILE) + ":pcdi fallback"});

    // fallbackDelay is 60: nothing new at 59 s, and at 60 s the three delayed events follow the
    // stop event.
    advance(59);
    EXPECT_EQ(events().size(), 1u);
    advance(1);
    EXPECT_TRUE(fake_.logged("delayed fallback triggered"));
    Events expected = delayedEvents();
    expected.insert(expected.begin(), std::to_string(PK_EVENT_STOP_MOBILE) + ":pcdi fallback");
    EXPECT_EQ(events(), expected);
    {
        std::lock_guard<std::mutex> l(fake_.lock);
        // Both TTS options are on: the VHCM image's text goes first (":1"), then the plain one
        // (":0").
        EXPECT_EQ(fake_.ttsRemoved, (std::vector<std::string>{"info2.png:1", "info2.png:0"}));
    }
    // Once: only an image or a connection lets it run again.
    advance(300);
    const std::vector<std::string> lines = fake_.logCopy();
    // 300 s later "fallback activated" still appears exactly once.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "fallback activated"), 1);
}

TEST_F(PcdiFallback, AConnectionWithinTheDelayCancelsTheDelayedPart) {
    settings([](tPcdiParam& p) {
        p.ncFbTime = 180;
        p.fallbackDelay = 60;
    });
    pcdi_ = std::make_unique<pk_customerDeviceInterface>(dir_.path() + "/", fake_.calls, &fake_.table);
    pcdi_->start();
    ASSERT_TRUE(logged("activate delayed fallback in 60 seconds"));
    ASSERT_TRUE(logged("state: 'close' -> 'init'"));
    setPort(customer_.port());
    clock_->advanceMs(11000);
    ASSERT_TRUE(customer_.waitConnected(20000));
    ASSERT_TRUE(eventually([&] { return pcdi_->connected(); }));
    EXPECT_TRUE(logged("deactivate delayed fallback timeout"));
    // The 60 s delay passes with no events, because the connection cancelled it.
    advance(60);
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(fake_.logged("delayed fallback triggered"));

    // No image for the fall-back time while connected: the fall-back runs
    // once, and again only after an image arrived.
    advance(120);
    EXPECT_TRUE(logged("connection timeout ouccred (did not receive image for 180 seconds)"));
}

TEST_F(PcdiFallback, RealtimeImageNamedLikeAKeptFileIsNotRemoved) {
    settings([](tPcdiParam& p) {
        p.ncFbTime = 180;
        p.realtimeImage = "cfg.xml";
    });
    {
        std::lock_guard<std::mutex> l(fake_.lock);
        fake_.workFiles["cfg.xml"] = "<ovra/>";
    }
    pcdi_ = std::make_unique<pk_customerDeviceInterface>(dir_.path() + "/", fake_.calls, &fake_.table);
    pcdi_->start();
    // "<ovra/>" is 7 bytes, the size named in the log line.
    EXPECT_TRUE(logged("realtime image not removed, no image name (7 bytes)"));
    std::lock_guard<std::mutex> l(fake_.lock);
    EXPECT_EQ(fake_.workFiles.count("cfg.xml"), 1u);
}

TEST_F(PcdiFallback, ThePassengersImageIsReplacedByTheDefaultImageAfterTheCountdown) {
    createDefaultImage();
    pcdi_ = std::make_unique<pk_customerDeviceInterface>(dir_.path() + "/", fake_.calls, &fake_.table);
    pcdi_->start();
    const std::string shown = std::to_string(PK_EVENT_SHOW_CUSTOMER_IMAGE) + ":info1.png";
    // Each case's expiry is max(minimum, 15): {5, 15} fires at 15 s and {40, 40} at 40 s, each
    // checked one second early and then exactly on time.
    struct Case {
        int minimum;  // the controller's least seconds
        int expires;  // the larger of it and the default image time (15)
    } cases[] = {{5, 15}, {40, 40}};
    for (const Case& c : cases) {
        pcdi_->showImageStarted("/work/key3.png", c.minimum);
        EXPECT_TRUE(fake_.logged("show image started (key3.png)"));
        EXPECT_TRUE(fake_.logged("cur img is not def/rt, set countdown"));
        advance(c.expires - 1);
        EXPECT_TRUE(events().empty()) << c.minimum;
        advance(1);
        EXPECT_EQ(events(), Events{shown}) << c.minimum;
        EXPECT_TRUE(fake_.logged("fallback countdown expired, show default image: info1.png"));
        std::lock_guard<std::mutex> l(fake_.lock);
        // Cleared under lock so the next case starts from an empty event list.
        fake_.events.clear();
    }

    // The default or realtime image ends the countdown.
    pcdi_->showImageStarted("/work/key3.png", 0);
    // The realtime image name info2.png ends the countdown started for key3.png.
    pcdi_->showImageStarted("/work/info2.png", 0);
    EXPECT_TRUE(fake_.logged("cur img is def/rt, deactivate countdown"));
    advance(20);
    EXPECT_TRUE(events().empty());

    // Without a default image time there is no countdown.
    settings([](tPcdiParam& p) { p.defaultImageFallbackTime = 0; });
    // Lets a pass run so the changed setting is read before the next image.
    settle();
    pcdi_->showImageStarted("/work/key3.png", 30);
    advance(31);
    EXPECT_TRUE(events().empty());
}

TEST_F(PcdiFallback, AMissingDefaultImageLeavesTheDisplayAsItIs) {
    // The start-up default image is on, but info1.png does not exist yet, so 15 s pass without an
    // event.
    settings([](tPcdiParam& p) { p.showDefaultImageOnStartup = true; });
    pcdi_ = std::make_unique<pk_customerDeviceInterface>(dir_.path() + "/", fake_.calls, &fake_.table);
    pcdi_->start();
    advance(15);
    EXPECT_TRUE(events().empty());

    // At start-up the countdown runs the default image time.
    createDefaultImage();
    // Destroys the first interface before the second starts on the same fake.
    pcdi_.reset();
    pcdi_ = std::make_unique<pk_customerDeviceInterface>(dir_.path() + "/", fake_.calls, &fake_.table);
    pcdi_->start();
    // Nothing at 14 s; the 15th second shows the default image.
    advance(14);
    EXPECT_TRUE(events().empty());
    advance(1);
    EXPECT_EQ(events(), Events{std::to_string(PK_EVENT_SHOW_CUSTOMER_IMAGE) + ":info1.png"});
}

TEST_F(PcdiFallback, TheFallbackImageStartsNoCountdownButTheImageAfterItDoes) {
    createDefaultImage();
    settings([](tPcdiParam& p) {
        p.ncFbTime = 180;
        // With no connection and delay 0, the fall-back shows ncFb.png at once.
        p.fallbackDelay = 0;
    });
    pcdi_ = std::make_unique<pk_customerDeviceInterface>(dir_.path() + "/", fake_.calls, &fake_.table);
    pcdi_->start();
    ASSERT_TRUE(logged("state: 'init' -> 'close' (try reconnect)"));
    // Starting the fall-back image itself sets no countdown.
    pcdi_->showImageStarted("/work/ncFb.png", 30);
    EXPECT_TRUE(fake_.logged("do not fallback to other image this time"));
    EXPECT_FALSE(fake_.logged("cur img is not def/rt, set countdown"));
    // The next ordinary image does set one.
    pcdi_->showImageStarted("/work/key3.png", 30);
    EXPECT_TRUE(fake_.logged("cur img is not def/rt, set countdown"));
}

} // namespace
