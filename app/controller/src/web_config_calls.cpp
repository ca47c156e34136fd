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
    calls.syncSettings = [](tePkSyncRole* role, tString* sourceIp, uint16_t* port) {
        reachVoid(&pk_proxy::config_, [&](pk_config& c) {
            *role = c.sync_getRole();
            *sourceIp = c.sync_getSourceIp();
            *port = c.sync_getPort();
        });
    };
    calls.setOperatingMode = [](tePkDeviceOperationMode mode) {
        switch (mode) {
        case PK_OPMODE_DPI: setOperatingModeDpi(); break;
        case PK_OPMODE_SLIDESHOW: setOperatingModeSlideshow(); break;
        case PK_OPMODE_DYNAMIC: setOperatingModeDynamic(); break;
        default: setOperatingModeNormal(); break;
        }
    };
    calls.slideshowInterval = &pk_proxy::slideshowInterval;
    calls.setSlideshowInterval = [](uint16_t seconds) {
        reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.setSlideShowInterval_s(seconds); });
    };
    calls.updateValues = [](int8_t minTemp, uint32_t updateTime_s, uint8_t balanceTime_s, int8_t updateTemp) {
        reachVoid(&pk_proxy::config_,
                  [&](pk_config& c) { c.updateValues(minTemp, updateTime_s, balanceTime_s, updateTemp); });
    };
    calls.timeSlotGet = [](unsigned index, tTimeSlot* out) {
        return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.timeSlot_get_ts(index, out); });
    };
    calls.timeSlotAdd = [](const tTimeSlot& s) {
        return reach(&pk_proxy::config_, false, [&](pk_config& c) {
            return c.timeSlot_add_ts(s.name(), s.start(), s.stop(), s.activity() & tTimeSlot::ACT_DAB,
                                     s.activity() & tTimeSlot::ACT_MOBILE);
        });
    };
    calls.timeSlotSet = [](unsigned index, const tTimeSlot& slot) {
        return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.timeSlot_set_ts(index, slot); });
    };
    calls.timeSlotRemove = [](unsigned index) {
        return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.timeSlot_remove_ts(index); });
    };
    return calls;
}
