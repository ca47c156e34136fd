// The configuration page's calls on the store (lock "_c" per call).
#include <algorithm>

#include "controller/pk_proxy.h"
#include "core/pk_config.h"
#include "facade.h"
#include "webconfig/config_page_calls.h"

// Fills one callback per page request and sends store access through reach on pk_proxy::config_.
// The outer lambdas capture nothing, so the returned table holds no reference to this method's
// frame.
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
    // Does nothing while pProxy_save holds null.
    calls.pcdiInit = []() {
        if (pk_proxy* proxy = pProxy_save.load()) proxy->pcdi_init();
    };
    // Unlike its neighbours, this reads the address through pk_proxy directly rather than through
    // reach.
    calls.kelosAddress = []() { return int(pk_proxy::kelos_getAddr()); };
    calls.setKelosAddress = &pk_proxy::kelos_setAddress;
    calls.deviceRotation = []() {
        return reach(&pk_proxy::config_, 0, [](pk_config& c) { return int(c.deviceRotation()); });
    };
    calls.frames = []() {
        return reach(&pk_proxy::config_, std::vector<tFrame>(), [](pk_config& c) {
            std::vector<tFrame> frames;
            // Copies the frames by index, 0 to frm_count()-1, in the store's order.
            for (unsigned i = 0; i < c.frm_count(); ++i) frames.push_back(c.frm_get(i));
            return frames;
        });
    };
    // Makes the store match frames. Each given frame is written with frm_change_ts and its id is
    // struck from the list of stored ids; any id left afterwards is removed. Example: stored ids
    // 1, 2, 3 and frames with ids 2 and 4 leave 1 and 3 to remove.
    calls.replaceFrames = [](const std::vector<tFrame>& frames) {
        return reach(&pk_proxy::config_, false, [&](pk_config& c) {
            std::vector<uint32_t> gone = c.frm_getListOfFrameIds();
            bool stored = true;
            for (const tFrame& f : frames) {
                // The call comes before && stored, so a failed frame does not stop later frames
                // from being written; the result is false if any write failed.
                stored = c.frm_change_ts(f.name, f.left, f.top, f.width, f.height, f.id, f.logicalDisplay,
                                         f.realtimeTimeout_s) && stored;
                gone.erase(std::remove(gone.begin(), gone.end(), uint32_t(f.id)), gone.end());
            }
            // Ids are narrowed to 16 bits for frm_remove.
            for (uint32_t id : gone) c.frm_remove(uint16_t(id));
            return stored;
        });
    };
    calls.imgConfigChanged = &pk_proxy::img_configChanged;
    return calls;
}
