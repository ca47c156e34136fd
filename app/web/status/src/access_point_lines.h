#pragma once
// The access point's fixed addressing and the commands its stanza runs
// after wlan0 came up.
#include <vector>

#include "kt/tString.h"

namespace webstatus {

extern const char* const kAccessPointAddress;    // the sign on wlan0
extern const char* const kAccessPointNetmask;
extern const char* const kAccessPointBroadcast;

// hostapd with its settings, DHCP and DNS for the clients, forwarding and
// masquerading through the mobile link ppp0, and the clients kept away from
// the sign's own web server (ports 80 and 443) and port 2401.
const std::vector<tString>& accessPointPostUp();

} // namespace webstatus
