// The commit of the commissioning form: read over the stored values, then
// stored through the controller's locking facades, saved, and the e-paper
// controllers started afresh with it.

#include "core/cfg_structs.h"
#include "core/dfi_ovra_log.h"
#include "core/tParam.h"
#include "kt/tTime.h"
#include "startup_form.h"
#include "webcore/pk_web_startup.h"

namespace {

// A text from the form in a log line: printable and short.
tString printable(const tString& text) {
    // Keeps the first 64 bytes and turns control characters and DEL into '?', so "a\tb" is logged
    // as "a?b"; bytes of 0x80 and above pass unchanged.
    tString out;
    for (unsigned char c : text.substr(0, 64)) out += c < 0x20 || c == 0x7f ? '?' : char(c);
    return out;
}

// Runs step and logs how long it took.
template <typename Step>
void timed(const char* format, Step&& step) {
    // The elapsed milliseconds fill the single %lld in format.
    const int64_t started = tTime::sysTime_ms();
    step();
    dfi_ovra_log(format, static_cast<long long>(tTime::sysTime_ms() - started));
}

} // namespace

void pk_web_startup::setOutcome(const tString& failure, bool committed) {
    // The lock keeps failure_ and committed_ consistent with each other for commitFailure while a
    // commit runs.
    std::lock_guard<std::mutex> guard(outcomeLock_);
    failure_ = failure;
    committed_ = committed;
}

tString pk_web_startup::commitFailure() const {
    std::lock_guard<std::mutex> guard(outcomeLock_);
    // A recorded failure takes precedence. After a commit without one, a failed board-record save
    // is reported, and an empty result means no failure is known.
    if (!failure_.empty()) return failure_;
    if (committed_ && calls_.bidSaveFailed && calls_.bidSaveFailed()) return "board record not saved";
    return tString();
}

void pk_web_startup::handleAction(const char* query) {
    tstPkGeneralMethods& m = *methods_;
    // Clears the earlier outcome first, so a failure from a previous commit is not reported for
    // this one.
    setOutcome(tString(), false);
    tString failure;

    tEpdcConfig epdc;
    // Unlike page, these getters are called without null checks.
    m.getEpdcConfig(&epdc);
    tHwConfig hw;
    if (!m.getHwCfg(&hw)) hw = tHwConfig();
    tEpdcOpCfg op;
    if (!m.getEpdcOpCfg(&op)) op = tEpdcOpCfg();

    // The form is read over what is stored, so that what identifies the
    // board keeps its value where the form sends none that fits.
    startupform::tValues form;
    // The stored identity is the base for the form; if it cannot be read, nothing is stored and
    // the outcome stays uncommitted.
    if (!calls_.getIdentity || !calls_.getIdentity(&form.identity)) {
        dfi_ovra_log("stUp: board identity not readable, nothing stored");
        setOutcome("start up: board identity not readable, nothing stored", false);
        return;
    }
    // The stored supply type and port values are copied in first, so parse keeps them for fields
    // that are missing or invalid.
    form.powerSupplyType = hw.heatingType;
    for (int n = 0; n < tEpdcConfig::PORT_COUNT; ++n) {
        form.port[n].vcom = epdc.port[n].vcom;
        form.port[n].displayId = epdc.port[n].displayId;
        form.port[n].epdcSerial = epdc.port[n].epdcSerial;
    }
    // parse returns the keys it could not use; each one is logged and its stored value stays in
    // place.
    for (const tString& key : startupform::parse(query, &form))
        dfi_ovra_log("stUp: field '%s' missing or invalid, stored value kept", printable(key).c_str());

    hw.heatingType = form.powerSupplyType;
    hw.baseRevision = form.baseRevision;
    epdc.measTempSpreading = form.spreading;
    dfi_ovra_log("stUp: customer should be: '%s'", printable(form.customer).c_str());
    op.autoLoadWaveform = form.autoLoadWaveform;
    op.autoLoadVcom = form.autoLoadVcom;
    // An empty name leaves the selection unchanged without calling selectHwConfig.
    if (!form.hwConfigName.empty() && !(calls_.selectHwConfig && calls_.selectHwConfig(form.hwConfigName)))
        dfi_ovra_log("stUp: no display hardware configuration '%s', selection kept",
                     printable(form.hwConfigName).c_str());
    for (int n = 0; n < tEpdcConfig::PORT_COUNT; ++n) {
        const startupform::tPortValues& in = form.port[n];
        tEpdcConfig::tPort& port = epdc.port[n];
        port.vcom = in.vcom;
        port.displayId = in.displayId;
        port.epdcSerial = in.epdcSerial;
        // Waveform names are replaced only by non-empty values from the form.
        if (!in.waveform.empty()) port.waveform = in.waveform;
        if (!in.wtwfWaveform.empty()) port.wtwfWaveform = in.wtwfWaveform;
    }
    epdc.measTempSource = form.tempSource;
    m.set_globalBool(CFG_BOOL_TEST_DEMO_KQ, form.demoKq);
    // A failed identity store is recorded, but the remaining settings are still stored and saved.
    if (!calls_.setIdentity || !calls_.setIdentity(form.identity)) {
        dfi_ovra_log("stUp: board identity not stored");
        failure = "start up: board identity not stored";
    }
    for (int i = 0; i < tEpdcOpCfg::TIMING_COUNT; ++i) op.timing[i] = form.timing[i];
    m.addDeviceEvent(PK_EVENT_STOP_MOBILE, tStringList{"configuration changed"});
    m.set_globalBool(CFG_BOOL_SAVE_ALL_IMAGES, form.heavyDebug);
    m.set_globalBool(CFG_BOOL_AUX_SX1509_INVERT_PIN1_AND_2, form.invertSx1509);
    m.bid_setEpdcConfig(&epdc);
    m.setHwCfg(&hw, false);
    m.setEpdcOpCfg(&op);
    // The board-record save is not checked here; commitFailure asks bidSaveFailed afterwards.
    if (calls_.saveBid) calls_.saveBid();

    bool saved = false;
    timed("stUp: saving config took %lld ms", [&] { saved = m.saveConfig("startup"); });
    if (!saved) {
        dfi_ovra_log("stUp: saving config failed");
        failure = "start up: configuration not saved";
    }
    // The outcome is marked as committed before the controller restart and the image notification,
    // so commitFailure reports the save result while those steps still run.
    setOutcome(failure, true);
    // Failures in these two steps are not recorded in the outcome.
    timed("stUp: init pcdi took %lld ms", [&] {
        if (calls_.pcdiInit) calls_.pcdiInit();
    });
    timed("stUp: notify img conf changed took %lld ms", [&] {
        if (calls_.imgConfigChanged) calls_.imgConfigChanged();
    });
}
