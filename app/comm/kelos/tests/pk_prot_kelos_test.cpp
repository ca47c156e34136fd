/*
 * Drives a real slave thread through a simulated bus master and through text graphic telegrams, in
 * a temporary image directory. The callbacks record what the slave asks of the sign in globals,
 * which each test's fixture resets. ask sends one request and waits for the answer, and part hands
 * a telegram in directly. The tests cover download and show by number, the checksum answer,
 * humidity, block counting and repetitions, file names and the handlers with no slave.
 */
#include "kelos/pk_prot_kelos.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "core/pk_fileList.h"
#include "core/system_state.h"
#include "dfi_log_capture.h"
#include "kt/clock.h"
#include "kt/tFile.h"
#include "stationbus/lib_kelos.h"
#include "stationbus/simulated_master.h"
#include "testsupport/temp_dir.h"

namespace {

using stationbus::Frame;
using stationbus::SimulatedMaster;

// The slave's own address; requests sent to it are the ones it answers.
constexpr uint8_t kOwn = 12;

std::string g_shown;
int g_humidity = -1;  // -1: the state keeps its default

uint8_t ownAddress() { return kOwn; }
bool recordShow(const tString& name, bool) {
    g_shown = name;
    return true;
}
void systemState(tSystemState* s) {
    if (g_humidity >= 0) s->humidity_percent = uint8_t(g_humidity);
}
// Given to the file list as its name filter; the tests show an .xml name refused and a .png name
// taken.
bool pictures(const tString& name) { return name.endsWith(".png"); }

class KelosTest : public ::testing::Test {
protected:
    KelosTest() {
        g_shown.clear();
        g_humidity = -1;
    }
    // Address change, clock, temperatures and bypass are left null, as these tests do not use
    // them.
    void startSlave(pk_prot_kelos::GetSystemState state = &systemState) {
        slave_ = std::make_unique<pk_prot_kelos>(&ownAddress, &SimulatedMaster::receive, &SimulatedMaster::send,
                                                 nullptr, &recordShow, nullptr, &files_, &filesLock_, nullptr,
                                                 nullptr, state);
    }
    // The slave's answer to one request (empty when it sent none in ten
    // seconds: the thread polls every 10 ms in real time).
    Frame ask(char command, const Frame& args = Frame()) {
        // Answers are counted before the request, so an answer left over from an earlier request
        // does not count as this one's.
        const size_t before = master_.answers().size();
        master_.deliver(SimulatedMaster::request(kOwn, command, args));
        for (int i = 0; i < 1000; ++i) {
            const std::vector<Frame> all = master_.answers();
            if (all.size() > before) return all.back();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Frame();
    }
    bool part(const std::string& telegram) { return slave_->handleKelosGraphicPart(telegram); }
    std::string read(const std::string& name) {
        tString text;
        text.loadFromFile((images_ + "/" + name).c_str());
        return text;
    }

    testsupport::TempDir dir_;
    kt::ScopedManualClock clock_;  // the destructor's pause passes at once
    DfiLogCapture log_;
    std::string images_ = dir_.dir("img");
    // The file list stores pictures under the img subdirectory, so the tests can check that
    // nothing lands in its parent.
    pk_fileList files_{images_, &pictures, nullptr};
    tCriticalSection filesLock_{"_f"};
    SimulatedMaster master_;
    std::unique_ptr<pk_prot_kelos> slave_;
};

TEST_F(KelosTest, AFileDownloadedOverTheBusIsShownByItsNumber) {
    startSlave();
    // The start request names file 4 with a path; the stored file is pic.png.
    Frame init = SimulatedMaster::u16(4);
    for (char c : std::string("dir/pic.png")) init.push_back(uint8_t(c));
    EXPECT_EQ((Frame{kOwn, 'I', 1}), ask('I', init));
    // Two blocks, the second marked last, give the file "abc", as read below bears out.
    EXPECT_EQ((Frame{kOwn, 'B', 1}), ask('B', {0, 4, 0, 0, 0, 'a', 'b'}));
    EXPECT_EQ((Frame{kOwn, 'B', 1}), ask('B', {0, 4, 0, 1, 1, 'c'}));
    EXPECT_EQ("abc", read("pic.png"));
    EXPECT_TRUE(log_.contains("kelos: file pic.png received"));

    // File 4 with a six-character buffer: the answer is the address, the command and six
    // characters, eight bytes in all.
    const Frame sum = ask('C', {0, 4, 6});
    ASSERT_EQ(8u, sum.size());
    EXPECT_EQ("a9993e", std::string(sum.begin() + 2, sum.end()));  // SHA-1 of "abc"

    ask('G', SimulatedMaster::u16(4));
    EXPECT_EQ("pic.png", g_shown);
    // Number 5 has no file, so the show is only logged and g_shown keeps the previous name.
    ask('G', SimulatedMaster::u16(5));
    EXPECT_EQ("pic.png", g_shown);
    EXPECT_TRUE(log_.contains("kelos: show graphic 5: no such file"));
    EXPECT_GT(slave_->lastContact(), 0);
}

TEST_F(KelosTest, HumidityIsTheSystemStatesAndNoneWithoutIt) {
    startSlave();
    // Before humidity is set the state keeps its default, and the answer is 200.
    EXPECT_EQ((Frame{kOwn, 'H', 200}), ask('H'));
    g_humidity = 47;
    EXPECT_EQ((Frame{kOwn, 'H', 47}), ask('H'));
    slave_.reset();
    startSlave(nullptr);
    EXPECT_EQ((Frame{kOwn, 'H', 200}), ask('H'));
    slave_.reset();
    // With no slave the static handler answers kNoHumidity by itself.
    EXPECT_EQ(200, pk_prot_kelos::onGetHumidity());
}

TEST_F(KelosTest, GraphicTelegramsFollowTheBlockCount) {
    startSlave();
    // 9998 starts the file, the count passes 9999 and goes on at 0.
    EXPECT_TRUE(part("039998Sa.png|024142"));
    EXPECT_TRUE(part("039999P0143"));
    EXPECT_TRUE(part("039999P0143"));      // repeated: acknowledged, not written again
    EXPECT_TRUE(part("039998P0178"));      // older: the same
    EXPECT_TRUE(part("030000P0144"));
    // After block 0, block 2 is (0 + 10000 - 2) % 10000 = 9998 behind, not under 5000, so the
    // sequence reports a gap.
    EXPECT_FALSE(part("030002P0145"));     // block 1 missing
    EXPECT_FALSE(part("020001P0145"));     // no download of file 2
    EXPECT_TRUE(part("030001L0145"));
    EXPECT_EQ("ABCDE", read("a.png"));
    // The last block again is 0 behind, so it counts as a repetition and is acknowledged without
    // being written.
    EXPECT_TRUE(part("030001L0145"));      // the master missed our answer
    // Block 2 follows block 1 and is judged next, but the download is complete, so it is refused.
    EXPECT_FALSE(part("030002P0146"));     // nothing after the last block
    EXPECT_EQ("ABCDE", read("a.png"));
    EXPECT_FALSE(part("03000"));
}

TEST_F(KelosTest, DownloadsStayPicturesInTheImageDirectory) {
    dir_.file("cfg.xml", "keep");
    dir_.file("img/cfg.xml", "keep");
    startSlave();
    // Each refused start leaves no download, so the block that follows is refused too.
    for (const char* name : {"cfg.xml", "..", "bad\nname.png", ""}) {
        EXPECT_FALSE(part(std::string("010000S") + name + "|0141")) << name;
        EXPECT_FALSE(part("010001L0141")) << name;
    }
    // A path is cut to its name: the picture lands in the image directory.
    EXPECT_TRUE(part("010000S../../up.png|0141"));
    EXPECT_TRUE(part("010001L0142"));
    EXPECT_EQ("AB", read("up.png"));
    // The path parts are dropped: nothing is written in the parent directory.
    EXPECT_FALSE(tFileInfo::exists(dir_.name("up.png").c_str()));
    EXPECT_EQ("keep", read("cfg.xml"));
    tString cfg;
    ASSERT_TRUE(cfg.loadFromFile(dir_.name("cfg.xml").c_str()));
    EXPECT_EQ("keep", std::string(cfg));
}

// No slave is constructed, so s_instance is null and every handler takes its no-slave path.
TEST_F(KelosTest, HandlersWithoutASlaveDoNothing) {
    char buffer[8];
    EXPECT_FALSE(pk_prot_kelos::onInitFileDownload("a.png", 1));
    EXPECT_FALSE(pk_prot_kelos::onFileDownload(reinterpret_cast<const uint8_t*>("x"), 1, 1, true, 0));
    EXPECT_EQ(0, pk_prot_kelos::onGetGraphicChecksum(buffer, sizeof buffer, 1));
    pk_prot_kelos::onShowGraphic(1);
    EXPECT_TRUE(g_shown.empty());
    EXPECT_TRUE(files_.count() == 0);
}

} // namespace
