#pragma once
// One network interface: a stanza of the interfaces file (pk_networkConfig)
// or an interface of the running system with its traffic counters
// (pk_networkState).
//
// Values are kept as the texts the interfaces file holds.  A value with a
// control character (a line break would start a new line of the file, and
// the file's lines run as root at network start), or one the file would
// read back as another (a blank at either end, a backslash at the end,
// which continues the line) is refused with a log line and the old value
// stays.
#include <cstdint>
#include <vector>

#include "kt/tString.h"

class tNetworkInterface {
public:
    enum teMethod {
        eMethodDhcp,
        eMethodStatic,
        eMethodAccessPoint,  // static address, serving clients through hostapd
        eMethodOther,        // any other method of the file (loopback, manual, ...), kept by name
    };

    tNetworkInterface() = default;
    explicit tNetworkInterface(const tString& name) : name_(name) {}

    const tString& name() const { return name_; }

    // The method and the name the page's choice and the file use:
    // "dhcp", "static", "accesspoint", or the file's own name of another.
    teMethod method() const { return method_; }
    bool isDhcp() const { return method_ == eMethodDhcp; }
    bool isStatic() const { return method_ == eMethodStatic; }
    bool isAccessPoint() const { return method_ == eMethodAccessPoint; }
    tString methodName() const;
    static const char* methodName(teMethod method);
    // One of the three methods above; eMethodOther comes only from a file.
    void setMethod(teMethod method);
    // Selects the method of that name (one of the three above); false, with a
    // log line and the method unchanged, for any other name.
    bool setMethodByName(const tString& name);

    // Address family of the stanza: "inet" for IPv4.
    const tString& protocol() const { return protocol_; }
    bool isProtocolInet() const { return protocol_ == "inet"; }
    void setProtocolInet() { protocol_ = "inet"; }

    const tString& address() const { return address_; }
    const tString& netmask() const { return netmask_; }
    const tString& network() const { return network_; }
    const tString& gateway() const { return gateway_; }
    const tString& broadcast() const { return broadcast_; }
    const tString& pointToPoint() const { return pointToPoint_; }
    const tString& hwAddress() const { return hwAddress_; }
    const tString& wpaSsid() const { return wpaSsid_; }
    const tString& wpaPsk() const { return wpaPsk_; }
    // Each setter answers false when it refused the value.
    bool setAddress(const tString& v) { return setValue(address_, v, "address"); }
    bool setNetmask(const tString& v) { return setValue(netmask_, v, "netmask"); }
    bool setNetwork(const tString& v) { return setValue(network_, v, "network"); }
    bool setGateway(const tString& v) { return setValue(gateway_, v, "gateway"); }
    bool setBroadcast(const tString& v) { return setValue(broadcast_, v, "broadcast"); }
    bool setPointToPoint(const tString& v) { return setValue(pointToPoint_, v, "pointopoint"); }
    bool setHwAddress(const tString& v) { return setValue(hwAddress_, v, "hwaddress"); }
    bool setWpaSsid(const tString& v) { return setValue(wpaSsid_, v, "wpa-ssid"); }
    bool setWpaPsk(const tString& v) { return setValue(wpaPsk_, v, "wpa-psk"); }

    // Commands run after the interface came up, in order.
    const std::vector<tString>& postUp() const { return postUp_; }
    bool addPostUp(const tString& command);
    void clearPostUp() { postUp_.clear(); }

    // The name the file's "allow-hotplug" line gives for this stanza; empty:
    // none.
    const tString& hotplug() const { return hotplug_; }
    bool setHotplug(const tString& v) { return setValue(hotplug_, v, "allow-hotplug"); }

    // Options of the stanza this model does not know, as "name value" lines
    // in file order; written back unchanged.
    const std::vector<tString>& otherOptions() const { return otherOptions_; }
    bool addOtherOption(const tString& line);

    // Live interfaces: bytes sent and received since the interface came up,
    // as the kernel counts them.
    uint64_t txBytes() const { return txBytes_; }
    uint64_t rxBytes() const { return rxBytes_; }
    void setTraffic(uint64_t tx, uint64_t rx) {
        txBytes_ = tx;
        rxBytes_ = rx;
    }

private:
    friend class pk_networkConfig;  // reads the file's method and protocol as they stand
    bool setValue(tString& field, const tString& value, const char* what);

    tString name_;
    teMethod method_ = eMethodDhcp;
    tString otherMethod_;  // the file's name when method_ is eMethodOther
    tString protocol_ = "inet";
    tString address_, netmask_, network_, gateway_, broadcast_, pointToPoint_, hwAddress_;
    tString wpaSsid_, wpaPsk_;
    std::vector<tString> postUp_;
    tString hotplug_;
    std::vector<tString> otherOptions_;
    uint64_t txBytes_ = 0;
    uint64_t rxBytes_ = 0;
};
