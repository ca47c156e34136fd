#pragma once
// A fake controller and a root directory of its own for the network page's
// tests: the methods table and the page's calls record what the page and
// its actions asked for; the interfaces file and the access point's
// settings lie below a temporary root.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/pk_lang.h"
#include "core/system_state.h"
#include "testsupport/temp_dir.h"
#include "tNetworkInterface.h"
#include "webstatus/network_calls.h"

namespace nettest {

struct tRadioPeer {
    uint64_t address;
    uint32_t localIp, remoteIp;
};

struct tFakeDevice {
    bool eth0Ena = true;
    bool wifiEna = true;
    tString passphrase;
    std::vector<tNetworkInterface> live;
    uint64_t radioOwn = 0;
    std::vector<tRadioPeer> radio;
    // What was asked for.
    int enaEth0Calls = 0;
    int restarts = 0;
    std::vector<tString> saves;
    std::vector<tString> footers;
};

extern tFakeDevice device;

tstPkGeneralMethods& fakeMethods();
webstatus::tNetworkCalls fakeCalls();

class NetworkTest : public ::testing::Test {
protected:
    NetworkTest();
    ~NetworkTest() override;

    std::string interfacesPath() const { return root_.path() + "/etc/network/interfaces"; }
    std::string hostApdPath() const { return root_.path() + "/etc/hostapd.conf"; }
    void writeInterfaces(const std::string& text) const;
    void writeHostApd(const std::string& text) const;
    std::string interfaces() const;
    std::string hostApd() const;

    testsupport::TempDir root_;
    pk_lang lang_{PK_LANG_ENGLISH};
};

} // namespace nettest
