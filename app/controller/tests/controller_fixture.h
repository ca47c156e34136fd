#pragma once
// A controller's surroundings in the test process: a work directory with a
// configuration file (so the start does not wait for one), the root prefix
// of the outside paths, the test clock and the simulated board.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "controller/system_root.h"
#include "kt/clock.h"
#include "sim/board.h"
#include "testsupport/temp_dir.h"

class ControllerFixture : public ::testing::Test {
protected:
    ControllerFixture() : root_(dir_.dir("root")), work_(dir_.dir("work")) {
        setenv(ovra::kRootVariable, root_.c_str(), 1);
        setenv("OVRA_CFG_WAIT_MS", "0", 1);
        dir_.file("work/cfg.xml", "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n</ovra>\n");
    }
    ~ControllerFixture() override {
        unsetenv(ovra::kRootVariable);
        unsetenv("OVRA_CFG_WAIT_MS");
    }

    testsupport::TempDir dir_;
    std::string root_;
    std::string work_;
    kt::ScopedManualClock clock_;  // the start's waits pass at once
    sim::Board board_;
};
