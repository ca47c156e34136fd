// What the sign tells the customer system unasked, on a real link.
#include <gtest/gtest.h>

#include <string>

#include "pcdi_link_fixture.h"

namespace {

using pcditest::eventually;
using pcditest::PcdiLink;

// printf format: %s takes the action; serial 4711 and device name "stop 7" come from the fake
// controller's settings.
constexpr const char* kHead = R"({"action":"%s","type":"notification","serial":4711,"deviceName":"stop 7",)";

std::string head(const char* action) {
    // The 160-byte buffer holds the head with any of the short actions used here; snprintf cuts
    // off anything longer.
    char text[160];
    std::snprintf(text, sizeof text, kHead, action);
    return text;
}

TEST_F(PcdiLink, StateNotificationAtConnectionAndEveryIntervalUntilItIsZero) {
    // A 60 s interval; the first state notification goes out at connection.
    settings([](tPcdiParam& p) { p.sendNotificationStatus = 60; });
    setPort(customer_.port());
    connect();
    // Without keep-alive the customer system hears the state at once.
    tJson state;
    ASSERT_TRUE(customer_.waitForMessage(R"("action":"state")", &state, 20000));
    const std::string text = state.getJson(false);
    // rfind from position 0 is a prefix test: the head, then the mobile block as the first payload
    // key.
    EXPECT_EQ(text.rfind(head("state") + R"("mobile":{"rssi":)", 0), 0u) << text;
    EXPECT_NE(text.find(R"("state":{"temp1":)"), std::string::npos);
    EXPECT_TRUE(logged("activate status notification"));

    // advance also waits for a whole pass, so the 60 s interval has been seen by the thread.
    advance(60);
    EXPECT_TRUE(eventually([&] {
        size_t n = 0;
        for (const tJson& m : customer_.messages()) n += m.getString("action") == "state" ? 1 : 0;
        return n == 2;
    }));
    EXPECT_TRUE(logged("state o.k."));

    // A changed setting is taken without a reconnect, and setting 0 deactivates the notification.
    settings([](tPcdiParam& p) { p.sendNotificationStatus = 0; });
    EXPECT_TRUE(logged("deactivate status notification"));
}

TEST_F(PcdiLink, ImageUpdateNotificationsByOutcomeAndOrigin) {
    setPort(customer_.port());
    connect();
    // Waits for a pass, so the first case runs against a thread that has read the settings.
    settle();
    struct Case {
        const char* file;
        bool ok, sentByPcdi, crcError, notifyRealtime, notifyAll;
        // The realtime flag reports images sent by the interface, with the request's id; the
        // all-images flag reports any image without an id; a failure gives code 7 and a checksum
        // error code 12, even when ok is true.
        const char* expected;  // after the head; nullptr: nothing is sent
    } cases[] = {
        {"/w/a.png", true, true, false, true, false, R"("name":"/w/a.png","errorCode":0,"id":"r1"})"},
        {"/w/b.png", false, true, false, true, false, R"("name":"/w/b.png","errorCode":7,"id":"r1"})"},
        {"/w/c.png", true, true, true, true, false, R"("name":"/w/c.png","errorCode":12,"id":"r1"})"},
        // Reported only as any image: without the request's id.
        {"/w/d.png", true, true, false, false, true, R"("name":"/w/d.png","errorCode":0})"},
        {"/w/e.png", true, false, false, true, true, R"("name":"/w/e.png","errorCode":0})"},
        {"/w/f.png", true, false, false, true, false, nullptr},
        {"/w/g.png", true, true, false, false, false, nullptr},
    };
    for (const Case& c : cases) {
        settings([&](tPcdiParam& p) {
            p.sendNotificationOnRtImgChange = c.notifyRealtime;
            p.sendNotificationOnImgChange = c.notifyAll;
        });
        // Lets the thread read the new flags before the image is reported.
        settle();
        pcdi_->showImageFinished(c.file, c.ok, c.sentByPcdi, "r1", c.crcError);
        if (!c.expected) continue;
        tJson sent;
        ASSERT_TRUE(customer_.waitForMessage(c.file, &sent, 20000)) << c.file;
        EXPECT_EQ(sent.getJson(false), head("imageUpdate") + c.expected);
    }
    // The log names only the base name of the file.
    EXPECT_TRUE(fake_.logged("send notification on image update (ec: 12, img: c.png) o.k."));
    for (const tJson& m : customer_.messages()) {
        EXPECT_NE(m.getString("name"), "/w/f.png");
        EXPECT_NE(m.getString("name"), "/w/g.png");
    }

    // Nothing while the link is down.
    customer_.drop();
    ASSERT_TRUE(logged("state: 'idle' -> 'close'"));
    // With the link down, nothing is sent or logged for h.png.
    pcdi_->showImageFinished("/w/h.png", true, false, "", false);
    EXPECT_FALSE(fake_.logged("img: h.png"));
}

TEST_F(PcdiLink, ChangeNotificationsWhenFlagged) {
    setPort(customer_.port());
    connect();
    pcdi_->notifyChange(pk_customerDeviceInterface::CHANGED_CONFIG);
    pcdi_->notifyChange(pk_customerDeviceInterface::CHANGED_IMAGES);
    // 7 is passed too, but only the config and images notifications are awaited.
    pcdi_->notifyChange(7);
    tJson sent;
    ASSERT_TRUE(customer_.waitForMessage(R"("subject":"config")", &sent, 20000));
    EXPECT_EQ(sent.getJson(false), head("change") + R"("subject":"config","errorCode":0})");
    ASSERT_TRUE(customer_.waitForMessage(R"("subject":"images")", &sent, 20000));
    EXPECT_TRUE(fake_.logged("send notification on change o.k. (cfg)"));
    EXPECT_TRUE(fake_.logged("send notification on change o.k. (img)"));

    // Turns off config notifications; settle lets the thread read this before the next
    // notifyChange.
    settings([](tPcdiParam& p) { p.sendNotificationOnConfigchanged = false; });
    settle();
    pcdi_->notifyChange(pk_customerDeviceInterface::CHANGED_CONFIG);
    size_t changes = 0;
    for (const tJson& m : customer_.messages()) changes += m.getString("action") == "change" ? 1 : 0;
    // Two change messages, config and images: neither 7 nor the config change made after the flag
    // was turned off added one by this point.
    EXPECT_EQ(changes, 2u);
}

// A send of the controller's thread that fails leaves the close to the
// interface's thread (ThreadSanitizer watches the two).
TEST_F(PcdiLink, AFailedSendOfTheControllerThreadClosesInTheNextPass) {
    // The image name is 8 MiB, so with reading stopped the notification's sends fail and the close
    // follows.
    settings([](tPcdiParam& p) { p.sendNotificationOnImgChange = true; });
    setPort(customer_.port());
    connect();
    customer_.stopReading();
    const std::string huge = "/w/" + std::string(8u << 20, 'n') + ".png";
    pcdi_->showImageFinished(huge, true, false, "", false);
    EXPECT_TRUE(logged("state: 'idle' -> 'close' (sending data to server failed 5 times, close socket (errno 11))"));
    EXPECT_FALSE(pcdi_->connected());
}

} // namespace
