/*
 * Checks that pk_networkRoute drives the system table through the kt command runner with exact
 * argument vectors and parses the gateway from ip's output. It also checks that an installed
 * RecordedRoutes takes every change while no command is run. Both tests run under a
 * kt::ScopedRecordingRunner, and their assertions rely on its recorded calls and preset answers.
 */
#include "pk_networkRoute.h"

#include <gtest/gtest.h>

#include "kt/tProcess.h"

TEST(NetworkRoute, SystemTableRunsIpWithArgumentVectorsAndReadsTheGateway) {
    kt::ScopedRecordingRunner runner;
    // The answer is set per program, so both ip calls get this output; the replace call ignores
    // it.
    runner->answer("ip", {0, "default via 10.0.0.1 dev eth0 proto dhcp metric 100\n"});
    EXPECT_TRUE(pk_networkRoute::enableIpForwarding());
    EXPECT_TRUE(pk_networkRoute::setDefaultGateway("192.168.10.2", "rf0"));
    EXPECT_EQ(pk_networkRoute::getDefaultGateway(), "10.0.0.1");
    const auto calls = runner->calls();
    // Three calls: sysctl, ip route replace, then ip route show.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"sysctl", "-w", "net.ipv4.ip_forward=1"}));
    EXPECT_EQ(calls[1], (std::vector<std::string>{"ip", "-4", "route", "replace", "default", "via", "192.168.10.2",
                                                  "dev", "rf0"}));
    runner->answer("ip", {0, ""});
    // Empty output gives an empty gateway rather than a failure.
    EXPECT_EQ(pk_networkRoute::getDefaultGateway(), "");
}

TEST(NetworkRoute, AnInstalledTableTakesTheChangesAndTheHostNone) {
    kt::ScopedRecordingRunner runner;
    netsetup::RecordedRoutes routes;
    pk_networkRoute::setRouteTable(&routes);
    routes.presetGateway("10.0.0.1");
    EXPECT_EQ(pk_networkRoute::getDefaultGateway(), "10.0.0.1");
    EXPECT_TRUE(pk_networkRoute::enableIpForwarding());
    EXPECT_TRUE(pk_networkRoute::setDefaultGateway("10.0.0.1", "rf1"));
    // Restored before the checks, so a failing assertion cannot leave the local table installed
    // after it goes out of scope.
    pk_networkRoute::setRouteTable(nullptr);
    EXPECT_EQ(routes.changes(), (std::vector<std::string>{"ip forwarding on", "default via 10.0.0.1 dev rf1"}));
    // No call reached the runner, so nothing ran on the host.
    EXPECT_TRUE(runner->calls().empty());
}
