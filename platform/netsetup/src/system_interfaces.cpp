// The interface list of the running system.
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include "address_text.h"
#include "kt/log.h"
#include "kt/safe_name.h"
#include "pk_networkState.h"

namespace netsetup {
namespace {

tString inetText(const sockaddr* a) {
    if (!a || a->sa_family != AF_INET) return tString();
    return ipv4Text(ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr));
}

// getifaddrs yields one entry per interface and address family. Entries are merged by name into
// one tNetworkInterface each, and traffic counters are then read from files under root_.
class SystemInterfaces : public InterfaceSource {
public:
    explicit SystemInterfaces(const tString& statisticsRoot) : root_(statisticsRoot) {}

    bool list(std::vector<tNetworkInterface>* out) override {
        ifaddrs* all = nullptr;
        if (::getifaddrs(&all) != 0) {
            kt::logf("netsetup: cannot list the network interfaces");
            return false;
        }
        // The vector is cleared only after getifaddrs has succeeded, so a failure leaves the
        // caller's vector as it was.
        out->clear();
        // Runs parallel to out, one flag per interface, marking that its IPv4 address has been
        // taken.
        std::vector<bool> haveInet;
        for (const ifaddrs* a = all; a; a = a->ifa_next) {
            if (!a->ifa_name) continue;
            // A new name gives i == out->size(), which is exactly the index of the entry appended
            // next.
            size_t i = indexOf(*out, a->ifa_name);
            if (i == out->size()) {
                out->emplace_back(tString(a->ifa_name));
                haveInet.push_back(false);
            }
            tNetworkInterface& iface = (*out)[i];
            // An entry without an address has still created its interface, so an interface with no
            // addresses is listed by name.
            if (!a->ifa_addr) continue;
            if (a->ifa_addr->sa_family == AF_PACKET) {
                const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
                // The length is clamped to the sll_addr array, so hardwareText never reads past it
                // whatever sll_halen says.
                const size_t len = ll->sll_halen <= sizeof ll->sll_addr ? ll->sll_halen : sizeof ll->sll_addr;
                iface.setHwAddress(hardwareText(ll->sll_addr, len));
            } else if (a->ifa_addr->sa_family == AF_INET && !haveInet[i]) {
                // The first IPv4 address is the interface's; further ones are aliases.
                haveInet[i] = true;
                iface.setAddress(inetText(a->ifa_addr));
                iface.setNetmask(inetText(a->ifa_netmask));
                // ifa_ifu is a union holding either the peer or the broadcast address, so the
                // flags decide how it is read.
                if (a->ifa_flags & IFF_POINTOPOINT) {
                    iface.setPointToPoint(inetText(a->ifa_ifu.ifu_dstaddr));
                } else if (a->ifa_flags & IFF_BROADCAST) {
                    iface.setBroadcast(inetText(a->ifa_ifu.ifu_broadaddr));
                }
            }
        }
        ::freeifaddrs(all);
        // Runs after freeifaddrs, opening two statistics files per interface.
        for (tNetworkInterface& iface : *out) iface.setTraffic(counter(iface.name(), "tx_bytes"), counter(iface.name(), "rx_bytes"));
        return true;
    }

private:
    static size_t indexOf(const std::vector<tNetworkInterface>& list, const char* name) {
        size_t i = 0;
        while (i < list.size() && list[i].name() != name) ++i;
        return i;
    }

    // A counter of the kernel's statistics; 0 when it cannot be read (an
    // interface that went away since the listing).
    uint64_t counter(const tString& name, const char* which) const {
        // A name that kt::isSafeBaseName rejects gets 0, and no path is built from it.
        if (!kt::isSafeBaseName(name)) return 0;
        // Read, not sized: sysfs files claim a size they do not have.
        const int fd = ::open((root_ + "/" + name + "/statistics/" + which).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 0;
        char text[32];
        // At most 31 bytes are read, which is room for a 20-digit 64-bit count and its newline.
        // The tString is built from the count read, so no terminator is needed.
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (n <= 0) return 0;
        // Unparseable text gives 0; the state test shows "5000000000\n" parsing with its newline.
        return tString(text, size_t(n)).toUInt64Def(0);
    }

    // Directory with one subdirectory per interface name, each holding statistics/tx_bytes and
    // rx_bytes.
    tString root_;
};

} // namespace

std::unique_ptr<InterfaceSource> systemInterfaces(const tString& statisticsRoot) {
    return std::unique_ptr<InterfaceSource>(new SystemInterfaces(statisticsRoot));
}

} // namespace netsetup
