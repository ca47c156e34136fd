/*
 * Sends the three routing operations of pk_networkRoute to whichever RouteTable is installed at
 * the moment of the call. The table installed at start runs sysctl and ip as argument vectors
 * through the kt command runner. RecordedRoutes touches nothing on the host: it keeps the
 * forwarding flag, the gateway and a text line per change in a mutex-guarded State. setRouteTable
 * swaps the pointer atomically, and a null argument puts the system table back, so a caller that
 * installs its own table must keep it alive until it is replaced.
 */
#include "pk_networkRoute.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "kt/log.h"
#include "kt/tProcess.h"

namespace netsetup {

namespace {

constexpr int kCommandTimeoutMs = 5000;

class SystemRoutes : public RouteTable {
public:
    bool enableIpForwarding() override {
        // Success is judged by the exit status alone; the command's output is not looked at.
        return run({"sysctl", "-w", "net.ipv4.ip_forward=1"}).status == 0;
    }
    bool setDefaultGateway(const tString& gateway, const tString& interfaceName) override {
        // The "replace" verb creates the default route or overwrites an existing one, so a second
        // call with a new gateway does not fail on the old route.
        return run({"ip", "-4", "route", "replace", "default", "via", gateway, "dev", interfaceName}).status == 0;
    }
    tString defaultGateway() override {
        // "default via 192.168.1.1 dev eth0 ..."
        const kt::CommandResult r = run({"ip", "-4", "route", "show", "default"});
        // A failed command gives the same empty text as a host with no default route.
        if (r.status != 0) return tString();
        return tString(r.output).strAfter("default via ").strBefor(" ").strBefor("\n").trim();
    }

private:
    static kt::CommandResult run(const std::vector<std::string>& argv) {
        kt::CommandResult r = kt::commandRunner().run(argv, kCommandTimeoutMs);
        // Only the program and its first argument go into the log, e.g. "ip -4". Every call in
        // this file passes at least two of them.
        if (r.status != 0) kt::logf("netsetup: %s %s failed (%d)", argv[0].c_str(), argv[1].c_str(), r.status);
        return r;
    }
};

SystemRoutes systemRoutes;
// Starts at the system table, so the static calls work without any setup.
std::atomic<RouteTable*> installed{&systemRoutes};

} // namespace

struct RecordedRoutes::State {
    std::mutex m;
    bool forwarding = false;
    tString gateway;
    std::vector<std::string> changes;
};

RecordedRoutes::RecordedRoutes() : state_(std::make_shared<State>()) {}

bool RecordedRoutes::enableIpForwarding() {
    std::lock_guard<std::mutex> l(state_->m);
    state_->forwarding = true;
    state_->changes.push_back("ip forwarding on");
    return true;
}

// The interface name only goes into the change text; defaultGateway reports the gateway alone.
bool RecordedRoutes::setDefaultGateway(const tString& gateway, const tString& interfaceName) {
    std::lock_guard<std::mutex> l(state_->m);
    state_->gateway = gateway;
    state_->changes.push_back("default via " + gateway + " dev " + interfaceName);
    return true;
}

tString RecordedRoutes::defaultGateway() {
    std::lock_guard<std::mutex> l(state_->m);
    return state_->gateway;
}

// Sets what defaultGateway reports without logging a change, so a test can seed an existing route.
void RecordedRoutes::presetGateway(const tString& gateway) {
    std::lock_guard<std::mutex> l(state_->m);
    state_->gateway = gateway;
}

std::vector<std::string> RecordedRoutes::changes() const {
    std::lock_guard<std::mutex> l(state_->m);
    return state_->changes;
}

} // namespace netsetup

bool pk_networkRoute::enableIpForwarding() { return netsetup::installed.load()->enableIpForwarding(); }

bool pk_networkRoute::setDefaultGateway(const tString& gateway, const tString& interfaceName) {
    return netsetup::installed.load()->setDefaultGateway(gateway, interfaceName);
}

tString pk_networkRoute::getDefaultGateway() { return netsetup::installed.load()->defaultGateway(); }

void pk_networkRoute::setRouteTable(netsetup::RouteTable* table) {
    netsetup::installed.store(table ? table : &netsetup::systemRoutes);
}
