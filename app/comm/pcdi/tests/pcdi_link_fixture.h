#pragma once
// The interface on its own thread against the fake customer system on
// loopback, the fake controller and the test clock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "fake_customer_system.h"
#include "kt/clock.h"
#include "pcdi/pk_customerDeviceInterface.h"
#include "pcdi_fake_table.h"
#include "testsupport/temp_dir.h"

namespace pcditest {

inline bool eventually(const std::function<bool()>& condition, int ms = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class PcdiLink : public ::testing::Test {
protected:
    // No fall-back unless a test asks for one: it would close the link at
    // the first pass, before the test lets it connect.
    PcdiLink() {
        settings([](tPcdiParam& p) { p.ncFbTime = 0; });
    }

    void setPort(uint16_t port) {
        std::lock_guard<std::mutex> l(fake_.lock);
        fake_.pcdi.port = port;
    }
    // Starts the interface and lets the first wait of its state machine pass.
    void start() {
        pcdi_ = std::make_unique<pk_customerDeviceInterface>(dir_.path() + "/", fake_.calls, &fake_.table);
        pcdi_->start();
        passInitWait();
    }
    void passInitWait() {
        ASSERT_TRUE(eventually([&] { return pcdi_->state() == pk_customerDeviceInterface::ST_INIT; }));
        clock_->advanceMs(11000);
    }
    void connect() {
        start();
        ASSERT_TRUE(customer_.waitConnected(20000));
        ASSERT_TRUE(eventually([&] { return pcdi_->connected(); }));
    }
    bool logged(const std::string& line) {
        return eventually([&] { return fake_.logged(line); });
    }
    // Waits until the interface's thread has run a whole pass that began
    // after this call.
    void settle() {
        const int n = fake_.settingsReads.load();
        ASSERT_TRUE(eventually([&] { return fake_.settingsReads.load() >= n + 2; }));
    }
    void advance(int seconds) {
        clock_->advanceMs(int64_t(seconds) * 1000);
        settle();
    }
    void settings(const std::function<void(tPcdiParam&)>& change) {
        std::lock_guard<std::mutex> l(fake_.lock);
        change(fake_.pcdi);
    }
    void option(teCfgValueBool which, bool on) {
        std::lock_guard<std::mutex> l(fake_.lock);
        fake_.optionFlags[which] = on;
    }
    // Queues a request as the socket thread does with one it read.
    void queue(const std::string& text) {
        tJson request;
        ASSERT_TRUE(request.parse(text)) << text;
        pcdi_->addJsonRequest(std::move(request), text.size());
    }
    std::vector<std::string> events() {
        std::lock_guard<std::mutex> l(fake_.lock);
        return fake_.events;
    }

    kt::ScopedManualClock clock_;
    testsupport::TempDir dir_;
    FakePcdiController fake_;
    FakeCustomerSystem customer_{16384};
    std::unique_ptr<pk_customerDeviceInterface> pcdi_;
};

} // namespace pcditest
