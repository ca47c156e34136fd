#pragma once
// The routing of the system: IP forwarding and the default gateway.  The
// calls go to one route table: the system's own (the kernel's switch and
// the ip program, through the command runner), or one a program installs
// in its place, such as the simulated board's, which records the changes
// and applies none to the host.
#include <memory>
#include <string>
#include <vector>

#include "kt/tString.h"

namespace netsetup {

class RouteTable {
public:
    virtual ~RouteTable() = default;
    virtual bool enableIpForwarding() = 0;
    // gateway and interface as texts ("192.168.10.2", "rf0").
    virtual bool setDefaultGateway(const tString& gateway, const tString& interfaceName) = 0;
    // The gateway of the default route, empty when there is none.
    virtual tString defaultGateway() = 0;
};

// Keeps the routing in memory and records each change as a text
// ("ip forwarding on", "default via 192.168.10.2 dev rf0").
class RecordedRoutes : public RouteTable {
public:
    RecordedRoutes();
    bool enableIpForwarding() override;
    bool setDefaultGateway(const tString& gateway, const tString& interfaceName) override;
    tString defaultGateway() override;
    // Sets the default gateway as if the system had it from elsewhere.
    void presetGateway(const tString& gateway);
    std::vector<std::string> changes() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace netsetup

class pk_networkRoute {
public:
    static bool enableIpForwarding();
    static bool setDefaultGateway(const tString& gateway, const tString& interfaceName);
    static tString getDefaultGateway();
    // The table the calls reach from now on; null returns to the system's.
    // The table must outlive its installation.
    static void setRouteTable(netsetup::RouteTable* table);
};
