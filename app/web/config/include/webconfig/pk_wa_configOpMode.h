#pragma once
// The actions of the operation mode and image-update parameter sections:
// "/config/opMode.act" switches the mode at once and stores the heating
// behaviour, the slide-show interval and frame; "/config/updateParam.act"
// stores the daily update values.
#include "webconfig/config_action.h"
#include "webconfig/config_page_calls.h"

class pk_wa_configOperationMode : public tConfigRightAction {
public:
    // The page's hint; the upper bound is what the field can hold.
    static constexpr int kMinInterval_s = 5;
    static constexpr int kMaxInterval_s = 999;

    pk_wa_configOperationMode(tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : tConfigRightAction("/config/opMode.act", "/config.html", methods), calls_(calls) {}
    void handleAction(const char* query) override;

private:
    webconfig::tConfigPageCalls calls_;
};

class pk_wa_configUpdateParameter : public tConfigRightAction {
public:
    // The bounds the store keeps the temperatures in.
    static constexpr int kMinTemp = -25;
    static constexpr int kMaxTemp = 25;

    pk_wa_configUpdateParameter(tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : tConfigRightAction("/config/updateParam.act", "/config.html", methods), calls_(calls) {}
    void handleAction(const char* query) override;

private:
    webconfig::tConfigPageCalls calls_;
};
