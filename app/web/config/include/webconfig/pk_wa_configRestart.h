#pragma once
// The actions of the restart and power-fail sections: "/reboot.act" raises
// the device event that restarts, reboots, ends or powers down the sign;
// "/config/powerFail.act" stores the power-fail settings.
#include "webconfig/config_action.h"

class pk_wa_configReboot : public tConfigRightAction {
public:
    explicit pk_wa_configReboot(tstPkGeneralMethods* methods)
        : tConfigRightAction("/reboot.act", "/config.html", methods) {}
    void handleAction(const char* query) override;
};

class pk_wa_configPowerFail : public tConfigRightAction {
public:
    static constexpr int kMinVoltage_mV = 11000;
    static constexpr int kMaxVoltage_mV = 12000;

    explicit pk_wa_configPowerFail(tstPkGeneralMethods* methods)
        : tConfigRightAction("/config/powerFail.act", "/config.html#idAncPwrFail", methods) {}
    void handleAction(const char* query) override;
};
