#pragma once
// The link duties of the modem: the dial file and the dialler (wvdial,
// which starts pppd), the ping check over "ppp0" and the SMS commands.
// Outside programs run through the command runner with argument vectors.
#include "core/cfg_structs.h"
#include "kt/tString.h"
#include "kt/tTime.h"
#include "mobile/mobile_services.h"

class pk_mobileControl;

class tMobileLink : public tMobileServices {
public:
    // mc: the modem control that owns this object.
    explicit tMobileLink(pk_mobileControl& mc) : mc_(mc) {}

    void writeDialFile(const tString& dataDevice) override;
    void startDialer(unsigned attempt) override;
    void stopDialer() override;
    bool pingCheckStep() override;
    void linkStopped() override;
    void checkOpenVpn() override;
    void checkForSms() override;

    // A host that is no address or host name is refused.
    bool ping(const tString& host) override;
    // One message of the SMS store: deleted first, then, from an allowed
    // sender, carried out.
    void handleSms(const tString& header, const tString& text);

    // The tunnel's configuration file (empty when it cannot be made).
    tString createOpenVpnConfigFile(const tOpenVpn& tunnel);
    bool startOpenVpnConnection(unsigned index, const tOpenVpn& tunnel);

private:
    enum tePingCheck { PING_OFF = 0, PING_ACTIVE = 1 };
    bool trafficPaused() const;

    pk_mobileControl& mc_;  // owns this object
    int pingState_ = PING_OFF;
    tTimeout pingTimer_{tTimeout::SECONDS};
    unsigned pingFailures_ = 0;
};
