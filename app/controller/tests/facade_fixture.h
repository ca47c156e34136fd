#pragma once
// A work directory with a cfg.xml under a private root on the simulated
// board, on the test clock and with outside programs recorded, not run,
// ready for a controller built in the test process.  Tests add files
// before they build the controller.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "controller/pk_proxy.h"
#include "controller/system_root.h"
#include "kt/clock.h"
#include "kt/tProcess.h"
#include "sim/board.h"
#include "testsupport/temp_dir.h"

class FacadeFixture : public ::testing::Test {
protected:
    static constexpr const char* kMinimalConfig =
        "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n</ovra>\n";

    FacadeFixture() : root_(dir_.dir("root")), work_(dir_.dir("work")) {
        setenv(ovra::kRootVariable, root_.c_str(), 1);
        setenv("OVRA_CFG_WAIT_MS", "0", 1);
        dir_.file("work/cfg.xml", kMinimalConfig);
    }
    ~FacadeFixture() override {
        proxy_.reset();
        unsetenv(ovra::kRootVariable);
        unsetenv("OVRA_CFG_WAIT_MS");
    }

    // cfg.xml with body inside its root element.
    void writeConfig(const std::string& body) {
        dir_.file("work/cfg.xml", "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n" + body + "</ovra>\n");
    }

    pk_proxy& start() {
        proxy_ = std::make_unique<pk_proxy>(work_, false, "test", 1, PK_TEST_NONE);
        return *proxy_;
    }

    testsupport::TempDir dir_;
    std::string root_;
    std::string work_;
    kt::ScopedManualClock clock_;  // the start's waits pass at once
    kt::ScopedRecordingRunner runner_;
    sim::Board board_;
    std::unique_ptr<pk_proxy> proxy_;
};
