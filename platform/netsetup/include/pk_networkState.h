#pragma once
// The network interfaces of the running system: names, IPv4 addresses,
// hardware addresses and traffic counters, as of the last refresh.
//
// Not locked: the program holds one object under its own lock, and each
// call reads or replaces the one list.
#include <memory>
#include <vector>

#include "kt/tString.h"
#include "tNetworkInterface.h"

namespace netsetup {

// Where the live list comes from.  The default reads the system's
// interfaces; tests hand in their own.
class InterfaceSource {
public:
    virtual ~InterfaceSource() = default;
    // The interfaces in the system's order; false when they cannot be listed.
    virtual bool list(std::vector<tNetworkInterface>* out) = 0;
};

// The running system: getifaddrs for names and addresses, the interfaces'
// sysfs statistics (64-bit counters on every architecture) for traffic.
// statisticsRoot is the directory holding one directory per interface.
std::unique_ptr<InterfaceSource> systemInterfaces(const tString& statisticsRoot = "/sys/class/net");

} // namespace netsetup

class pk_networkState {
public:
    // The interfaces of the running system; empty until the first refresh.
    pk_networkState();
    explicit pk_networkState(std::unique_ptr<netsetup::InterfaceSource> source);
    ~pk_networkState();
    pk_networkState(const pk_networkState&) = delete;
    pk_networkState& operator=(const pk_networkState&) = delete;

    // Reads the list anew; false, keeping the previous list, when the
    // system could not be asked.
    bool refresh();

    unsigned count() const { return static_cast<unsigned>(interfaces_.size()); }
    // A copy of the interface of that index or name; false when there is
    // none.  out may be null to ask whether it exists.
    bool getInterfaceByIndex(unsigned index, tNetworkInterface* out) const;
    bool getInterface(const tString& name, tNetworkInterface* out = nullptr) const;

private:
    std::unique_ptr<netsetup::InterfaceSource> source_;
    std::vector<tNetworkInterface> interfaces_;
};
