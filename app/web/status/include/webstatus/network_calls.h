#pragma once
// What the network page and its actions reach beyond the controller's
// methods table.  The controller fills it; a slot left null reads as "not
// available" (no passphrase, no radio controller, no networking restart).
#include <cstdint>

#include "kt/tString.h"

namespace webstatus {

struct tNetworkCalls {
    // The Wi-Fi passphrase as the user entered it; kept so that the key can
    // be computed again when the network's name changes.
    tString (*wifiPassphrase)() = nullptr;
    // True when the stored value changed.
    bool (*setWifiPassphrase)(const tString& passphrase) = nullptr;
    // The radio controller's own interface and its connected peers by
    // position (false past the last).
    uint64_t (*radioOwnAddress)() = nullptr;
    bool (*radioInterface)(unsigned index, uint64_t* address, uint32_t* localIp, uint32_t* remoteIp) = nullptr;
    // Restarts the system's networking (on the simulated board: records it).
    void (*restartNetworking)() = nullptr;
};

} // namespace webstatus
