// The configuration page's calls on the store (lock "_c" per call).
#include "controller/pk_proxy.h"
#include "core/pk_config.h"
#include "facade.h"
#include "webconfig/config_page_calls.h"

webconfig::tConfigPageCalls pk_proxy::configPageCalls() {
    webconfig::tConfigPageCalls calls;
    calls.userIsReseller = [](int user) {
        return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.users_userIsReseller_ts(user); });
    };
    calls.userAt = [](unsigned index, pk_user* copy, int* handle) {
        return reach(&pk_proxy::config_, false,
                     [&](pk_config& c) { return c.users_get_ts(index, copy, handle); });
    };
    calls.timeZone = []() {
        return reach(&pk_proxy::config_, tString(), [](pk_config& c) { return c.device_getTimezone(); });
    };
    // device sections
    calls.getImageSettings = &pk_proxy::getImageOperationSettings;
    calls.setImageSettings = &pk_proxy::setImageOperationSettings;
    calls.maxSpiFreq_MHz = []() {
        return reach(&pk_proxy::config_, 0, [](pk_config& c) { return int(c.dispCfg_getMaxSpiFreq_MHz_ts()); });
    };
    calls.optionIntBounds = [](teCfgVlaueInt index, int* min, int* max) {
        return reach(&pk_proxy::config_, false,
                     [&](pk_config& c) { return c.get_globalIntBoundaries(index, min, max); });
    };
    calls.pcdiInit = []() {
        if (pk_proxy* proxy = pProxy_save.load()) proxy->pcdi_init();
    };
    calls.kelosAddress = []() { return int(pk_proxy::kelos_getAddr()); };
    calls.setKelosAddress = &pk_proxy::kelos_setAddress;
    return calls;
}
