#pragma once
// One controller built in the test process on the simulated board: a work
// directory with a cfg.xml (so the start does not wait), the root prefix
// and message queue of the test alone, the test clock, recorded outside
// programs and the board's system hooks.  Helpers read what the controller
// logged and wait for its thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "board_system_hooks.h"
#include "controller/pk_proxy.h"
#include "controller/system_hooks.h"
#include "controller/system_root.h"
#include "kt/clock.h"
#include "kt/tFile.h"
#include "kt/tMsgQueue.h"
#include "kt/tProcess.h"
#include "sim/board.h"
#include "testsupport/temp_dir.h"
#include "testsupport/time_scale.h"

namespace controllertest {

class ControllerFixture : public ::testing::Test {
protected:
    ControllerFixture()
        : root_(dir_.dir("root")),
          work_(dir_.dir("work")),
          queue_("/ovra-ctl-" + std::to_string(::getpid()) + "-" + std::to_string(++serial())),
          hooks_(board_) {
        setenv(ovra::kRootVariable, root_.c_str(), 1);
        setenv("OVRA_CFG_WAIT_MS", "0", 1);
        setenv("OVRA_MSG_QUEUE", queue_.c_str(), 1);
        setenv("OVRA_WEB_PORTS", "0", 1);  // a free port
        tMsgQueue::remove(queue_);
        writeConfig(true);
        ovra::setSystemHooks(&hooks_);
    }
    ~ControllerFixture() override {
        proxy_.reset();
        ovra::setSystemHooks(nullptr);
        tMsgQueue::remove(queue_);
        unsetenv(ovra::kRootVariable);
        unsetenv("OVRA_CFG_WAIT_MS");
        unsetenv("OVRA_MSG_QUEUE");
        unsetenv("OVRA_WEB_PORTS");
    }

    // The log settings keep every line in the work directory, where the
    // tests read them.  Tests reach nothing beyond the loopback: the
    // central-server link is off (the default server is a name the resolver
    // would be asked for).
    void writeConfig(bool environmentLog) {
        dir_.file("work/cfg.xml", std::string("<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n") +
                                      kNoServerLink + "  <log sysLog=\"1\" envLog=\"" + (environmentLog ? "1" : "0") +
                                      "\"/>\n</ovra>\n");
    }
    static constexpr const char* kNoServerLink = "  <serverConnection ena=\"false\"/>\n";

    pk_proxy& start() {
        proxy_ = std::make_unique<pk_proxy>(work_, false, "test", 1, PK_TEST_NONE);
        startActions_ = board_.systemActions().size();
        return *proxy_;
    }

    // The board's system actions after the start (the start itself sets the
    // processor speed and the Ethernet).
    std::vector<std::string> actionsSinceStart() const {
        const std::vector<std::string> all = board_.systemActions();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(startActions_, all.size())),
                                        all.end());
    }

    // Everything the controller logged so far (its "app_log_" files).
    std::string logText() const {
        std::string all;
        for (const tString& name : tFileInfo::getFileList(work_.c_str(), true, ".log")) {
            if (name.fileName().find("app_log_") != 0) continue;
            std::ifstream in(name);
            std::stringstream text;
            text << in.rdbuf();
            all += text.str();
        }
        return all;
    }
    bool logged(const std::string& line) const { return logText().find(line) != std::string::npos; }

    // Waits (real time: the controller thread idles in real time) until
    // done holds; false after ten seconds, scaled for the machine (a loaded
    // CI machine with sanitizers can take seconds for what takes
    // milliseconds here).
    static bool waitFor(const std::function<bool()>& done) { return testsupport::waitUntil(done, 10000); }
    bool waitForLog(const std::string& line) const {
        return waitFor([&] { return logged(line); });
    }

    // Ticks until the controller asks to end; false when it does not
    // within ten seconds (scaled).
    bool endsSoon() {
        return waitFor([&] { return !proxy_->poll(); });
    }

    static int& serial() {
        static int n = 0;
        return n;
    }

    testsupport::TempDir dir_;
    std::string root_;
    std::string work_;
    std::string queue_;
    kt::ScopedManualClock clock_;  // the start's waits and the handlers' sleeps pass at once
    kt::ScopedRecordingRunner runner_;
    sim::Board board_;
    ovra::tBoardSystemHooks hooks_;
    size_t startActions_ = 0;
    std::unique_ptr<pk_proxy> proxy_;
};

} // namespace controllertest
