/*
 * Applies the key usage form: per-key usage, event and logical display, the proximity threshold,
 * the global settings for the visually handicapped mode, and the mode's own options. Each value is
 * taken only when the form sends it within its range. Otherwise the stored value stays. The
 * configuration is saved at the end of every accepted request, even if nothing changed.
 */
#include "webconfig/pk_wa_configKeyUsage.h"

#include "core/tParam.h"
#include "web/mg_session.h"
#include "web/tWebQuery.h"
#include "webconfig/active_keys.h"

namespace {

// The field's value when the form sent one that is a number in min ... max.
bool field(const tWebQuery& form, const tString& key, int min, int max, int& value) {
    // A missing field is not a change. The default min - 1 lies just outside the range, so a value
    // that falls back to the default is refused.
    if (!form.valuePresent(key.c_str())) return false;
    const int v = form.valueIntDef(key.c_str(), min - 1);
    if (v < min || v > max) return false;
    value = v;
    return true;
}

} // namespace

bool pk_wa_configKeyUsage::isAllowed(mg_connection* conn) {
    return methods_->user_hasRight && methods_->user_hasRight(mg_session_getUserId(conn), rightConfig);
}

void pk_wa_configKeyUsage::handleAction(const char* query) {
    tstPkGeneralMethods& m = *methods_;
    if (!query) return;
    const tWebQuery form(query);
    int v = 0;
    // For each active key, the stored info is read, only the valid submitted fields are
    // overwritten, and the result is written back, even when no field for that key was sent.
    if (calls_.setKey && m.getKeyInfo)
        for (uint16_t key : webconfig::activeKeys(m, calls_)) {
            const tString k = tString::fromUInt(key);
            tstKeyInfo info = m.getKeyInfo(tePkUserInterface(key));
            if (field(form, "cfgkeyUsage" + k, 0, PK_KEY_USAGE_MAX, v)) info.usage = tePkKeyUsage(v);
            if (field(form, "cfgkeyEvnt" + k, 0, PK_KEY_EVENT_UP, v)) info.event = tePkKeyEvent(v);
            if (field(form, "cfgKey" + k + "Ld", 0, UINT16_MAX, v)) info.logicalDisplay = uint16_t(v);
            calls_.setKey(key, info);
        }
    if (calls_.setProximityThreshold && field(form, "cfgProxyApproachTriggerValue", 0, UINT16_MAX, v))
        calls_.setProximityThreshold(uint16_t(v));
    if (m.set_globalInt) {
        // The lower bound is INT32_MIN + 1 so that field's default, min - 1, is still an int.
        if (field(form, "cfgKeyStrokeDurForEnaVisHandiCappedMode", INT32_MIN + 1, INT32_MAX, v))
            m.set_globalInt(CFG_INT_VHCM_KEY_STROKE_ACTIVATION_TIME, v);
        if (field(form, "cfgActiveTimeVisHandiCappedMode", INT32_MIN + 1, INT32_MAX, v))
            m.set_globalInt(CFG_INT_VHCM_ACTIVE_TIME, v);
    }
    tVhcm vhcm;
    if (m.getVhcm && m.setVhcm && m.getVhcm(&vhcm)) {
        bool changed = false;
        if (field(form, "vhcmOpMode", 0, INT32_MAX, v)) {
            // Values above 2 are clamped. For example, 7 stores 2.
            vhcm.opMode = v > 2 ? 2 : v;
            changed = true;
        }
        if (field(form, "cfgVhcmActivator", 0, 3, v)) {
            vhcm.activationMode = v;
            changed = true;
        }
        // The mode is written only when at least one of its two fields was accepted.
        if (changed) m.setVhcm(&vhcm);
    }
    if (m.saveConfig) m.saveConfig("key cfg");
}
