// The network page's calls on the store (lock "_c"), the auxiliary
// controller (lock "_x") and the system, one lock per call.
#include "aux/pk_auxCntrl.h"
#include "controller/pk_proxy.h"
#include "controller/system_hooks.h"
#include "core/pk_config.h"
#include "core/dfi_ovra_log.h"
#include "facade.h"
#include "webstatus/network_calls.h"

// Builds the network page's calls. The Wi-Fi passphrase comes from the configuration store, radio
// addresses come from the auxiliary controller, and the networking restart goes to the system
// hooks.
webstatus::tNetworkCalls pk_proxy::networkPageCalls() {
    webstatus::tNetworkCalls calls;
    calls.wifiPassphrase = []() {
        return reach(&pk_proxy::config_, tString(), [](pk_config& c) { return c.wifi_getPassphrasePlain(); });
    };
    calls.setWifiPassphrase = [](const tString& passphrase) {
        return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.wifi_setPassphrasePlain(passphrase); });
    };
    calls.radioOwnAddress = []() {
        // Gives 0 as the default address.
        return reach(&pk_proxy::auxCntrl_, uint64_t{0},
                     [](pk_auxCntrl& a) { return a.getOwnWirelessInterfaceAddress(); });
    };
    calls.radioInterface = [](unsigned index, uint64_t* address, uint32_t* localIp, uint32_t* remoteIp) {
        tRfInterface rf;
        // The interface is read into a local first, and the outputs are set only when
        // getConnectedInterface succeeds. On false they are left untouched.
        if (!reach(&pk_proxy::auxCntrl_, false, [&](pk_auxCntrl& a) { return a.getConnectedInterface(index, rf); }))
            return false;
        *address = rf.address;
        *localIp = rf.localIp;
        *remoteIp = rf.remoteIp;
        return true;
    };
    calls.restartNetworking = []() {
        // The request is logged first and then handed to the system hooks, without taking any
        // lock.
        dfi_ovra_log("netW: restart networking");
        ovra::systemHooks().restartNetworking();
    };
    return calls;
}
