/*
 * The access point's fixed addresses and its post-up commands, kept in one place so the wlan0
 * action writes the same values each time it turns the interface into an access point.
 */
#include "access_point_lines.h"

namespace webstatus {

const char* const kAccessPointAddress = "192.168.0.1";
const char* const kAccessPointNetmask = "255.255.255.0";
const char* const kAccessPointBroadcast = "192.168.0.255";

const std::vector<tString>& accessPointPostUp() {
    // A function-local static, built on the first call and shared by every later one, so the
    // returned reference stays valid for the program's life; the wlan0 action adds the lines to
    // the stanza in this order.
    static const std::vector<tString> lines = {
        "/usr/sbin/hostapd -B /etc/hostapd.conf",
        "/usr/sbin/service dnsmasq restart",
        "sysctl -w net.ipv4.ip_forward=1",
        "route add -net 192.168.0.0 netmask 255.255.255.0 gw 192.168.0.1",
        "iptables -A POSTROUTING -t nat -o ppp0 -s 192.168.0.0/24 -d 0/0 -j MASQUERADE",
        "iptables -A FORWARD -t filter -o ppp0 -m state --state NEW,ESTABLISHED,RELATED -j ACCEPT",
        "iptables -A FORWARD -t filter -i ppp0 -m state --state ESTABLISHED,RELATED -j ACCEPT",
        "iptables -A FORWARD -t filter -o wlan0 -m state --state NEW,ESTABLISHED,RELATED -j ACCEPT",
        "iptables -A FORWARD -t filter -i wlan0 -m state --state ESTABLISHED,RELATED -j ACCEPT",
        "iptables -A INPUT -d 192.168.0.1 -p tcp -i wlan0 --dport 80 -j DROP",
        "iptables -A INPUT -d 192.168.0.1 -p tcp -i wlan0 --dport 443 -j DROP",
        "iptables -A INPUT -d 192.168.0.1 -p tcp -i wlan0 --dport 2401 -j DROP",
    };
    return lines;
}

} // namespace webstatus
