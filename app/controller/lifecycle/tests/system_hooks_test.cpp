// The system's own hooks for the network: fixed programs with argument
// vectors through the command runner, so no value of a form or a file ever
// becomes part of a shell line that runs as root.
#include <gtest/gtest.h>

#include "controller/system_hooks.h"
#include "kt/tProcess.h"

TEST(SystemHooks, NetworkingGoesThroughTheRunnerAsArgumentVectors) {
    ovra::setSystemHooks(nullptr);
    kt::ScopedRecordingRunner runner;
    ovra::tSystemHooks& system = ovra::systemHooks();
    system.restartNetworking();
    EXPECT_TRUE(system.setEthernet(false));
    EXPECT_TRUE(system.setEthernet(true));
    const std::vector<std::vector<std::string>> expected = {
        {"/etc/init.d/networking", "restart"}, {"ifconfig", "eth0", "down"}, {"ifconfig", "eth0", "up"}};
    EXPECT_EQ(runner->calls(), expected);
}
