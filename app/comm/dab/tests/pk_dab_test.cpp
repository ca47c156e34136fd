// The wrapper drives the real receiver library on the simulated receiver
// board; its passes are stepped by the test on the test clock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/tParam.h"
#include "cy_serial.h"
#include "dab/pk_dab.h"
#include "dab/tDAB.h"
#include "dabsim/receiver_board.h"
#include "data_group_builder.h"
#include "kt/clock.h"
#include "kt/tFile.h"
#include "sim/board.h"
#include "testsupport/temp_dir.h"

namespace {

// What the controller would see, written on the wrapper's and the
// receiver's threads.
struct Controller {
    // m guards the four vectors, which the wrapper's and receiver's threads append to through the
    // callbacks while the test reads them.
    std::mutex m;
    std::vector<std::string> notices;
    std::vector<std::string> files;  // name=content
    std::vector<std::string> journal;
    std::vector<std::string> times;
    // sid and cid match the service 0xD001 and component 0x10 of the simulated ensemble; the
    // notices show them as 53249 and 16.
    unsigned sid = 0xD001, cid = 0x10, frequency = 0;
    bool enabled = true, timeSync = false;

    // Matches any substring of any notice, so a test can look for part of a message.
    bool noticed(const std::string& part) {
        std::lock_guard<std::mutex> l(m);
        for (const std::string& n : notices)
            if (n.find(part) != std::string::npos) return true;
        return false;
    }
    template <typename T>
    T copy(const T& member) {
        std::lock_guard<std::mutex> l(m);
        return member;
    }
};

// The callbacks are captureless lambdas and reach the fixture's controller through g. The fixture
// sets it in its constructor and clears it only after the wrapper is gone.
Controller* g = nullptr;

// Each getter reads the controller's current field, so a test changes what the wrapper sees by
// assigning to controller, for example enabled = false.
pk_dab::tCallbacks callbacks() {
    pk_dab::tCallbacks c;
    c.serviceId = [] { return g->sid; };
    c.componentId = [] { return g->cid; };
    c.frequency_kHz = [] { return g->frequency; };
    c.notify = [](const char* text) {
        std::lock_guard<std::mutex> l(g->m);
        g->notices.push_back(text);
    };
    c.enabled = [] { return g->enabled; };
    c.newFile = [](const tBlob* blob, const tString& name) {
        std::lock_guard<std::mutex> l(g->m);
        g->files.push_back(name + "=" + std::string(blob->bytes().begin(), blob->bytes().end()));
    };
    // Records the time with zero-padded fields followed by the source text, and always reports
    // success.
    c.setTime = [](uint16_t y, uint8_t mo, uint8_t d, uint8_t h, uint8_t mi, uint8_t s, const char* source) {
        std::lock_guard<std::mutex> l(g->m);
        g->times.push_back(tString::sprintfmt("%04u-%02u-%02u %02u:%02u:%02u %s", y, mo, d, h, mi, s, source));
        return true;
    };
    c.timeSync = [] { return g->timeSync; };
    return c;
}

// getDabConfig switches on MOT and Journaline reception; events_addEvent_ records the text plus
// "category/level", which the first test expects as "3/2".
tstPkGeneralMethods table() {
    tstPkGeneralMethods m;
    m.getDabConfig = [](tDabConfig* out) {
        out->recvMot = out->recvJournaline = true;
        return true;
    };
    m.events_addEvent_ = [](const tString& text, uint16_t category, uint8_t level, tStringList*, const tString&) {
        std::lock_guard<std::mutex> l(g->m);
        g->journal.push_back(text + " " + tString::fromUInt(category) + "/" + tString::fromUInt(level));
    };
    return m;
}

// One ensemble at 174928 kHz whose single service holds the component the controller asks for, so
// the scan finds the desired service.
dabsim::Ensemble ensemble() {
    dabsim::Ensemble e;
    e.frequencyKHz = 174928;
    e.eid = 0x1001;
    e.label = "Ensemble";
    dabsim::Service s;
    s.sid = 0xD001;
    s.label = "Info";
    dabsim::Component c;
    c.cid = 0x10;
    c.label = "Info";
    s.components.push_back(c);
    e.services.push_back(s);
    return e;
}

class DabWrapper : public ::testing::Test {
protected:
    DabWrapper() {
        // g is set before anything can call a callback.
        g = &controller;
        chip().addEnsemble(ensemble());
        chip().setTime({2026, 3, 4, 5, 6, 7});
        dir.dir("work/dab/firmware");
        // The two radio images differ only in their byte value, 0x21 and 0x22, so a test can tell
        // from the loaded bytes which one was chosen.
        dir.file("work/dab/firmware/dab_radio_4_0_0.bin", std::vector<uint8_t>(3000, 0x21));
        dir.file("work/dab/firmware/dab_radio_5_0_5.bin", std::vector<uint8_t>(3000, 0x22));
        dir.file("work/dab/firmware/rom00_patch.016.bin", std::vector<uint8_t>(64, 0x11));
        dir.file("work/dab/firmware/readme.txt", std::vector<uint8_t>(4, 0x20));
    }
    ~DabWrapper() override {
        // The wrapper is destroyed before g is cleared, so no callback from its threads
        // dereferences a null g.
        dab.reset();
        g = nullptr;
    }

    pk_dab& wrapper() {
        // Built on first use, so a test can change the controller or remove firmware files before
        // the wrapper starts.
        if (!dab) {
            pk_dab::tDataFeed feed;
            feed.directory = dir.path();
            feed.port = 0;
            dab = std::make_unique<pk_dab>(dir.name("work"), callbacks(), &methods, feed);
        }
        return *dab;
    }

    // Passes of the wrapper until done, the test clock moving step_ms per
    // pass; the receiver's thread works in real time meanwhile.
    bool runUntil(const std::function<bool()>& done, int64_t step_ms = 100) {
        // A real-time bound of 30 s makes a wait that never ends fail instead of hanging the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // The test clock moves before each pass, and the short real sleep gives the receiver's
            // real-time thread a chance to work.
            clock->advanceMs(step_ms);
            wrapper().step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    bool reach(const char* state, int64_t step_ms = 100) {
        // A larger step lets timeouts measured on the test clock pass in fewer passes.
        return runUntil([&] { return wrapper().state() == state; }, step_ms);
    }

    void queueMot(uint16_t transportId, const std::string& name, const std::string& content) {
        // A header group announcing the name and content size, then one body group carrying the
        // content, both under the same transport id, queued on the receiver as data blocks.
        const dabtest::Bytes groups[] = {
            dabtest::motHeaderGroup(transportId, name, uint32_t(content.size())),
            dabtest::motBodyGroup(transportId, 0, true, dabtest::Bytes(content.begin(), content.end()))};
        for (const dabtest::Bytes& group : groups) {
            dabsim::DataBlock block;
            block.payload = group;
            chip().queueData(block);
        }
    }

    dabsim::Receiver& chip() { return *board.receiver; }

    kt::ScopedManualClock clock;
    Controller controller;
    tstPkGeneralMethods methods = table();
    // simBoard is declared before board because board's initializer attaches to it, and members
    // are built in declaration order.
    sim::Board simBoard;
    dabsim::ReceiverBoard board = dabsim::attachReceiverBoard(simBoard, cCySerial::kVendorId, cCySerial::kProductId);
    testsupport::TempDir dir;
    std::unique_ptr<pk_dab> dab;
};

} // namespace

TEST(DabWrapperTexts, StateNames) {
    const char* names[] = {"UNINITALIZED", "OPEN_PORT", "LOAD_FIRMWARE", "SCAN",
                           "START_SERVICE", "SET_TIME", "IDLE", "LOAD_SERVICELIST"};
    // Indexes 0 to 7 map to the names in this order; anything outside gives "invalid".
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pk_dab::stateName(i), names[i]);
    EXPECT_EQ(pk_dab::stateName(8), "invalid");
    EXPECT_EQ(pk_dab::stateName(-1), "invalid");
}

// Per the cases, success needs both a radio image and a patch; the last of each in the listing
// wins, and otherwise the result is false with both outputs empty.
TEST(DabWrapperTexts, FirmwareIsTheLastOfTheSortedListing) {
    struct Case {
        tStringList names;
        bool found;
        const char* patch;
        const char* radio;
    } cases[] = {
        {{"dab_radio_4.bin", "dab_radio_5.bin", "rom_patch_1.bin", "rom_patch_2.bin"}, true, "rom_patch_2.bin",
         "dab_radio_5.bin"},
        {{"dab_radio_5.bin"}, false, "", ""},
        {{"rom00_patch.bin", "radio.bin"}, false, "", ""},
        {{}, false, "", ""},
    };
    for (const Case& c : cases) {
        tString patch, radio;
        EXPECT_EQ(pk_dab::findFirmware(c.names, &patch, &radio), c.found) << c.names.join(",");
        EXPECT_EQ(patch, c.patch);
        EXPECT_EQ(radio, c.radio);
    }
}

TEST_F(DabWrapper, ScanStartsTheServiceAndMotFilesPassOncePerDay) {
    ASSERT_TRUE(reach("IDLE"));
    EXPECT_TRUE(tFileInfo::exists(dir.name("work/dab/dabScan.bin.xml").c_str()));
    EXPECT_TRUE(controller.noticed("DAB+: open port to dab+ device"));
    EXPECT_TRUE(controller.noticed("DAB+: port is open, load firmware"));
    EXPECT_TRUE(controller.noticed("DAB+: scanning complete"));
    EXPECT_TRUE(controller.noticed("DAB+: seleceted desired service, start receiving MOT data (53249, 16)"));
    EXPECT_TRUE(controller.noticed("DAB+_lib: "));
    EXPECT_EQ(controller.copy(controller.journal), std::vector<std::string>{"seleceted service: 53249, 16 3/2"});
    // The newest firmware of the sorted listing was loaded.
    ASSERT_FALSE(chip().hostLoads().empty());
    // A last byte of 0x22 means dab_radio_5_0_5.bin was loaded rather than dab_radio_4_0_0.bin.
    EXPECT_EQ(chip().hostLoads().back().back(), 0x22);

    queueMot(7, "news.png", "one");
    ASSERT_TRUE(runUntil([&] { return controller.copy(controller.files).size() == 1; }));
    EXPECT_TRUE(controller.noticed("DAB+: transport id for file is 7; not handled on this day"));
    // The same transport id on the same day is refused, so "two" never reaches the files.
    queueMot(7, "news.png", "two");
    ASSERT_TRUE(runUntil([&] { return controller.noticed("transport id for file is 7; allready handled this id"); }));

    // After midnight the id counts as new.
    clock->setWallSeconds(clock->wallSeconds() + 24 * 3600);
    wrapper().step();
    EXPECT_TRUE(controller.noticed("DAB+: day changed, clear transport id list"));
    queueMot(7, "news.png", "three");
    ASSERT_TRUE(runUntil([&] { return controller.copy(controller.files).size() == 2; }));
    EXPECT_EQ(controller.copy(controller.files), (std::vector<std::string>{"news.png=one", "news.png=three"}));
}

TEST_F(DabWrapper, WithoutServiceIdTheScanEndsInIdle) {
    // With component id 0 the wrapper counts no service as specified and starts none.
    controller.cid = 0;
    ASSERT_TRUE(reach("IDLE"));
    EXPECT_TRUE(controller.noticed("DAB+: no service specified, goto idle"));
    EXPECT_FALSE(chip().runningService().has_value());
}

TEST_F(DabWrapper, ALostServiceIsStartedAgain) {
    ASSERT_TRUE(reach("IDLE"));
    chip().loseAcquisition();
    // The receiver notices at its next metrics refresh.
    ASSERT_TRUE(reach("START_SERVICE", 1000));
    EXPECT_TRUE(controller.noticed("DAB+: service stopped (acquisition lost), start it again (53249, 16)"));
    chip().regainAcquisition();
    ASSERT_TRUE(reach("IDLE", 1000));
    EXPECT_EQ(chip().runningService(), std::make_pair(0xD001u, 0x10u));
}

TEST_F(DabWrapper, TheClockIsSetFromDabAtTheIdleTimeout) {
    controller.timeSync = true;
    ASSERT_TRUE(reach("IDLE"));
    // Moves the test clock 301 s at once, past the idle timeout, so a following pass asks the
    // receiver for its time.
    clock->advanceMs(301 * 1000);
    ASSERT_TRUE(runUntil([&] { return !controller.copy(controller.times).empty(); }));
    EXPECT_TRUE(controller.noticed("DAB+: get dab time o.k."));
    EXPECT_EQ(wrapper().state(), "IDLE");

    chip().setTimeUnavailable(true);
    clock->advanceMs(301 * 1000);
    ASSERT_TRUE(runUntil([&] { return controller.noticed("DAB+: get dab time failed"); }));
    // A failed time query sends the wrapper back to SCAN.
    EXPECT_EQ(wrapper().state(), "SCAN");
}

TEST_F(DabWrapper, ScanIsTakenOnlyInIdle) {
    // Before IDLE the request has no effect, and the first pass only opens the port.
    wrapper().scan();
    wrapper().step();
    EXPECT_EQ(wrapper().state(), "OPEN_PORT");
    ASSERT_TRUE(reach("IDLE"));
    wrapper().scan();
    wrapper().step();
    EXPECT_EQ(wrapper().state(), "SCAN");
    EXPECT_TRUE(wrapper().selectStoredService());
    ASSERT_TRUE(reach("IDLE"));
}

TEST_F(DabWrapper, MissingFirmwareStartsOverAfterTheTimeout) {
    // Only the patch and the readme remain, so no radio image is found and loading fails.
    for (const char* name : {"dab_radio_4_0_0.bin", "dab_radio_5_0_5.bin"})
        tFile::removeFile(dir.name(std::string("work/dab/firmware/") + name).c_str());
    ASSERT_TRUE(reach("LOAD_FIRMWARE"));
    EXPECT_TRUE(controller.noticed("DAB+: warning: can't init dab+, no firmware and patch files for dab+ device found "
                                   "(looking in: " + dir.name("work/dab/") + ")"));
    // Steps of 1000 ms let the load-firmware timeout expire on the test clock.
    ASSERT_TRUE(runUntil([&] { return controller.noticed("DAB+: load firmware timed out"); }, 1000));
    EXPECT_TRUE(controller.noticed("DAB+: set dab+ device to uninitialized"));
}

TEST_F(DabWrapper, SwitchedOffItPausesAndRestartsAtOpenPort) {
    ASSERT_TRUE(reach("IDLE"));
    controller.enabled = false;
    // One pass while disabled is enough to drop to UNINITALIZED, and one pass after enabling
    // restarts at OPEN_PORT.
    wrapper().step();
    EXPECT_EQ(wrapper().state(), "UNINITALIZED");
    controller.enabled = true;
    wrapper().step();
    EXPECT_EQ(wrapper().state(), "OPEN_PORT");
}

TEST_F(DabWrapper, MetricsAreCopied) {
    // A null output gives false, here even before the wrapper has started.
    EXPECT_FALSE(wrapper().dab_getMetrics(nullptr));
    ASSERT_TRUE(reach("IDLE"));
    dab_metrics_digital m{};
    ASSERT_TRUE(wrapper().dab_getMetrics(&m));
    EXPECT_EQ(m.frequency, 174928u);
}
