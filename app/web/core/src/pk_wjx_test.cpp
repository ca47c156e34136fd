/*
 * Serves /ajaxTest for the test page. handleAjax refuses users without the test right; answer then
 * takes any trace levels in the query, and the test number picks the action. Test 1 polls: it
 * applies the page's form and returns the current state as JSON. Tests 2 to 7 each switch one
 * board line and return an empty answer. Config writes and the debug flag are handled under lock_.
 * A changed value is logged, and then saved or followed by a tracing refresh where needed.
 */
#include "webcore/pk_wjx_test.h"

#include "core/dfi_ovra_log.h"
#include "core/pk_user.h"
#include "json/tJson.h"
#include "web/tWebQuery.h"
#include "webcore/pk_web.h"

namespace {

// Each trace key maps to a global config integer and to the log format used when that integer
// changes.
struct tTraceLevel {
    const char* key;
    teCfgVlaueInt index;
    const char* format;
};
const tTraceLevel kTraceLevels[] = {
    {"svgTrLevel", CFG_INT_SVG_TRACE_LEVEL, "test: change svg trace level to %d"},
    {"pngTrLevel", CFG_INT_PNG_TRACE_LEVEL, "test: change png trace level to %d"},
    {"dabTrLevel", CFG_INT_DAB_TRACE_LEVEL, "test: change dab trace level to %d"},
};

// set names a function-pointer field of tstPkGeneralMethods, called through methods_.
struct tLine {
    int test;
    const char* key;
    bool (*tstPkGeneralMethods::*set)(bool on);
    const char* name;  // in the log line; null: not logged
};
// These test numbers and keys match kTestPageLines in pk_wp_test, whose scripts send test=N with
// key=1 or 0.
const tLine kLines[] = {
    {2, "mobileEna", &tstPkGeneralMethods::enableMobileDevice, "mobile"},
    {3, "usbHubEna", &tstPkGeneralMethods::enableUsbHub, "usb hub"},
    {4, "audioAmplifierEna", &tstPkGeneralMethods::enableAudioAmplifier, "audio amplifier"},
    {5, "audioAmplifierUnmuteEna", &tstPkGeneralMethods::unmuteAudioAmplifier, "audio amplifier mute"},
    {6, "BBB3VEna", &tstPkGeneralMethods::enableBBB3V, nullptr},
    {7, "mobileWakeEna", &tstPkGeneralMethods::enableMobileWake, "mobile wake"},
};

// Entry i pairs with CFG_INT_TEST_TEMP_D1 + i in poll.
const char* const kSimTemps[] = {"simTmp1", "simTmp2", "simTmp3", "simTmp4"};

} // namespace

pk_wjx_test::pk_wjx_test(pk_proxy* owner, tstPkGeneralMethods* methods, const tWebTestCalls& calls)
    : tWebAjax("/ajaxTest"), pk_generic(owner), methods_(methods), calls_(calls) {}

tString pk_wjx_test::handleAjax(const char* query, mg_connection* conn) {
    if (!query) return "";
    // The lines switch the modem, the board's 3.3 V and the USB hub: not
    // for every logged-in user.
    if (!pk_web::userHasRight(conn, rightTest)) {
        dfi_ovra_log("webI: test request refused, user %d lacks the test right", pk_web::userId(conn));
        return "";
    }
    return answer(query);
}

tString pk_wjx_test::answer(const char* query) {
    if (!query || !methods_) return "";
    const tWebQuery q(query);
    // A missing test counts as 0, so only trace levels are taken and the answer is empty.
    const int test = q.valueIntDef("test", 0);
    takeTraceLevels(q);
    if (test == 1) return poll(q);
    if (test >= 2 && test <= 7) switchLine(test, q);
    return "";
}

// Returns true only for a real change, so callers can OR the results to decide whether to save or
// refresh.
bool pk_wjx_test::takeInt(int value, teCfgVlaueInt index, const char* format) {
    if (value == methods_->get_globalInt(index)) return false;
    // The store keeps its old value when this one is out of range; the
    // answer then shows the stored one.
    methods_->set_globalInt(index, value);
    if (format) dfi_ovra_log(format, value);
    return true;
}

void pk_wjx_test::takeTraceLevels(const tWebQuery& q) {
    bool changed = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const tTraceLevel& level : kTraceLevels)
            if (q.valuePresent(level.key)) changed |= takeInt(q.valueIntDef(level.key, 0), level.index, level.format);
    }
    // The refresh runs after the lock is released, and only once however many levels changed.
    if (changed) methods_->refreshTracing();
}

bool pk_wjx_test::heatingRuns(bool* on12V, bool* on230V) const {
    *on12V = *on230V = false;
    // Reports not running when the callback is missing; both outputs are cleared first, so they
    // are false in that case.
    return calls_.heatingEnabled_test && calls_.heatingEnabled_test(on12V, on230V, true);
}

tString pk_wjx_test::poll(const tWebQuery& q) {
    bool on12V = false, on230V = false;
    // Sampled before the form is applied, so that forceHeat is compared with the earlier state.
    const bool heatedBefore = heatingRuns(&on12V, &on230V);

    // Every key of the poll counts, a missing one with its default: the
    // page sends its whole form each time.
    const bool simulate = q.valueIntDef("simTmpEna", 0) == 1;
    const bool identify = q.valueIntDef("identify", 0) == 1;
    int simTemp[4];
    for (int i = 0; i < 4; ++i) simTemp[i] = q.valueIntDef(kSimTemps[i], 0);
    bool save = false;
    bool debug = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // A missing wfId counts as -1 and a missing wfOffset as 0, and either is written whenever
        // it differs from the stored value.
        save |= takeInt(q.valueIntDef("wfId", -1), CFG_INT_TEST_WF_ID, "test: change desired waveform id to %d");
        save |= takeInt(q.valueIntDef("wfOffset", 0), CFG_INT_TEST_WF_TEMP_OFFSET,
                        "test: change desired temp offset to %d");
        if (calls_.identify) calls_.identify(identify);
        if (simulate != methods_->get_globalBool(CFG_BOOL_SIM_TEMP)) {
            dfi_ovra_log("test: activate temperature simulation");
            methods_->set_globalBool(CFG_BOOL_SIM_TEMP, simulate);
            save = true;
        }
        for (int i = 0; i < 4; ++i)
            save |= takeInt(simTemp[i], static_cast<teCfgVlaueInt>(CFG_INT_TEST_TEMP_D1 + i), nullptr);
        // The debug callback fires only when the requested state differs from debug_, which keeps
        // the last state between polls.
        const bool on = q.valueIntDef("dbg", 0) == 1;
        if (on != debug_) {
            debug_ = on;
            if (calls_.auxCntrl_debugMode) calls_.auxCntrl_debugMode(on);
        }
        debug = debug_;
    }

    if (q.valuePresent("forceHeat")) {
        const bool on = q.valueIntDef("forceHeat", -1) == 1;
        if (on != heatedBefore) {
            dfi_ovra_log("test: enable heating");
            methods_->heating_enable(on);
        }
    } else if (!heatedBefore) {
        methods_->heating_enable(false);
    }

    // All changes of this poll are saved with one call.
    if (save) {
        dfi_ovra_log("test: save config");
        methods_->saveConfig("test cfg");
    }

    // Read again after the changes, so the answer shows the new heating state.
    const bool heated = heatingRuns(&on12V, &on230V);
    tJson a;
    a.set("curSys", heated ? 1 : 0);
    a.set("cur12", on12V ? 1 : 0);
    a.set("cur34", on230V ? 1 : 0);
    a.set("dbg", debug ? 1 : 0);
    a.set("simTmpEna", simulate ? 1 : 0);
    for (int i = 0; i < 4; ++i) a.set(kSimTemps[i], simTemp[i]);
    a.set("identify", identify ? 1 : 0);
    a.set("mobileEna", methods_->get_enableMobileDevice() ? 1 : 0);
    a.set("mobileWakeEna", methods_->get_mobileWake() ? 1 : 0);
    a.set("usbHubEna", methods_->get_enableUsbHub() ? 1 : 0);
    a.set("BBB3VEna", methods_->get_enableBBB3V() ? 1 : 0);
    a.set("audioAmplifierEna", methods_->get_enableAudioAmplifier() ? 1 : 0);
    a.set("audioAmplifierUnmuteEna", methods_->get_unmuteAudioAmplifier() ? 1 : 0);
    a.set("wfId", methods_->get_globalInt(CFG_INT_TEST_WF_ID));
    a.set("wfOffset", methods_->get_globalInt(CFG_INT_TEST_WF_TEMP_OFFSET));
    return a.getJson(false);
}

void pk_wjx_test::switchLine(int test, const tWebQuery& q) {
    for (const tLine& line : kLines) {
        if (line.test != test) continue;
        // Only the first entry with this test number is used; a number with no entry does nothing.
        const bool on = q.valueIntDef(line.key, 0) == 1;
        if (line.name) dfi_ovra_log("test: change %s io state to '%s'", line.name, on ? "on" : "off");
        (methods_->*line.set)(on);
        return;
    }
}
