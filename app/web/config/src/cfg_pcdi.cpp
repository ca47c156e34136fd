// The customer device interface section and its action "/config/pcdi.act".
// Image names are plain file names of the work directory: a directory part
// typed in is cut off, and a name that is still no plain name is not taken.
#include <algorithm>

#include "core/cfg_values.h"
#include "core/pk_lang.h"
#include "core/tFrameList.h"
#include "form_values.h"
#include "webconfig/pk_wa_configDevice.h"
#include "webconfig/pk_wp_config.h"
#include "webcore/pk_web_dropDownLists.h"
#include "webcore/pk_web_htmlHelper.h"

using H = pk_web_htmlHelper;
using namespace webconfig;

namespace {

constexpr int kAccelerationRevision = 4;  // revisions above it report acceleration
// Upper limits in seconds; handle cuts longer values down to them instead of refusing them.
constexpr int64_t kMaxWaitTime_s = 7200;
constexpr int64_t kMaxStatusInterval_s = 31536000;
constexpr int64_t kMaxFallbackTime_s = 1200;

// Gives a default-constructed record when the getter is missing, so the page shows defaults and
// handle starts from them.
tPcdiParam storedPcdiRecord(tstPkGeneralMethods* m) {
    tPcdiParam p;
    if (m->pcdi_getCfg) m->pcdi_getCfg(&p);
    return p;
}

// A missing or failing hardware getter gives a default tHwConfig, and its baseRevision then
// decides whether the gyro option is offered.
int baseRevision(tstPkGeneralMethods* m) {
    tHwConfig hw;
    if (!m->getHwCfg || !m->getHwCfg(&hw)) hw = tHwConfig();
    return hw.baseRevision;
}

tString pcdiRow(const tString& a, const tString& b, const tString& c = tString()) {
    // The third cell is left out when c is empty, so two-cell rows stay two cells wide.
    return H::tr(H::td(a) + H::td(b) + (c.empty() ? tString() : H::td(c)));
}

tString pcdiHeading(tePkLangPhrase phrase) { return "<tr><th colspan=\"3\">" + pk_lang::get(phrase) + "</th></tr>"; }

// An integer input followed by the seconds unit phrase.
tString seconds(const char* name, int64_t value, int size, int maxlength = 0) {
    return H::inputTextInt(name, value, size, maxlength) + pk_lang::get(152);
}

// A name field: empty stays empty, a name that is no plain name keeps the stored one.
void takeName(const tWebQuery& q, const char* key, tString* field) {
    // A field missing from the query leaves the stored name; an empty field clears it.
    if (!q.valuePresent(key)) return;
    const tString text = q.value(key).trim();
    const tString name = plainFileName(text);
    if (text.empty() || !name.empty()) *field = name;
}

} // namespace

tString pk_wp_config::pcdiOptions(const tCfgViewer& viewer) const {
    // The section is shown only when the interface is turned on in the basic settings.
    if (!viewer.basic.pcdiEna) return tString();
    const tPcdiParam p = storedPcdiRecord(methods_);
    tFrameList frames;
    if (methods_->getFrameList) methods_->getFrameList(&frames, true);
    pk_web_htmlDropDown_frameSelection frame(frames, p.logDisp);
    const bool keepAlive = methods_->get_globalBool && methods_->get_globalBool(CFG_BOOL_PCDI_USE_KEEP_ALIVE);
    // Reads a global flag, and counts it as off when the getter is missing.
    auto option = [&](teCfgValueBool index) { return methods_->get_globalBool && methods_->get_globalBool(index); };

    tString t = "<form action=\"/config/pcdi.act\" accept-charset=\"UTF-8\"><table border=\"1\" cellpadding=\"3\" "
                "cellspacing=\"3\">";
    t += pcdiRow(pk_lang::get(0), H::inputCheckBox("cfgPcdiUserEna", p.userEnabled));
    t += pcdiRow(pk_lang::get(489), frame.pk_web_htmlHelper(true));
    t += pcdiRow(pk_lang::get(421), H::inputText("cfgPcdiDefaultImage", p.defaultImage, 20));
    t += pcdiRow(pk_lang::get(437), seconds("cfgPcdiFallbackTime", p.defaultImageFallbackTime, 10), pk_lang::get(438));
    t += pcdiRow(pk_lang::get(422), H::inputText("cfgPcdiRealtimeImage", p.realtimeImage, 20));
    t += pcdiRow(pk_lang::get(423),
             H::inputCheckBox("cfgPcdiRealtimeStrikesPassengerInput", p.realtimeStrikesPassengerInput),
             pk_lang::get(424));
    t += pcdiRow(pk_lang::get(654), H::inputCheckBox("cfgPcdiUseKeepAlive", keepAlive));
    t += pcdiRow(pk_lang::get(434), H::inputCheckBox("cfgPcdiSendNotificationOnImgChange", p.sendNotificationOnImgChange));
    t += pcdiRow(pk_lang::get(624),
             H::inputCheckBox("cfgPcdiSendNotificationOnRtImgChange", p.sendNotificationOnRtImgChange));
    t += pcdiRow(pk_lang::get(646), H::inputCheckBox("cfgPcdiShowDefaultImageOnStartup", p.showDefaultImageOnStartup));
    t += pcdiRow(pk_lang::get(623),
             H::inputCheckBox("cfgPcdiSendNotificationOnCfgChange", p.sendNotificationOnConfigchanged));
    t += pcdiRow(pk_lang::get(435), seconds("cfgPcdiSendStateInterval", p.sendNotificationStatus, 10), pk_lang::get(436));
    // The gyro option is offered only above revision 4; handle clears it on lower revisions
    // whatever is posted.
    if (baseRevision(methods_) > kAccelerationRevision)
        t += pcdiRow(pk_lang::get(647), H::inputCheckBox("cfgPcdiStateContainsGyroData", p.stateContainsGyroData));
    t += pcdiRow(pk_lang::get(425), pk_lang::get(426) + ": " + H::inputText("cfgPcdiServerName", p.server, 20) + "<br/>" +
                                    pk_lang::get(427) + ": " + H::inputTextInt("cfgPcdiServerPort", p.port, 5));
    t += pcdiRow(pk_lang::get(428), H::inputCheckBox("cfgPcdiRespondFormated", p.respondFormated));
    t += pcdiRow("log", H::inputCheckBox("cfgPcdiLogIncomming", p.logToFile), "selection is volatile");
    t += pcdiHeading(431);
    t += H::tr(H::td(pk_lang::get(441)) + H::td(seconds("cfgPcdiNoConnFallbackTime", p.ncFbTime, 4, 4)) +
               H::td(pk_lang::get(442), 0, 2));
    t += pcdiRow(pk_lang::get(444), H::inputText("cfgPcdiNoConnFallbackImage", p.ncFbImg));
    t += pcdiRow(pk_lang::get(429), H::inputCheckBox("cfgRestartMobileOnFallback", p.restartMobileOnFallback),
             pk_lang::get(430));
    t += pcdiRow(pk_lang::get(490), H::inputCheckBox("cfgPcdiRemoveRtImage", option(CFG_BOOL_REMOVE_RT_IMAGE_ON_FALLBACK)));
    t += pcdiHeading(432);
    t += H::tr(H::td(pk_lang::get(441)) + H::td(seconds("cfgPcdiNoConnFallbackDelay", p.fallbackDelay, 4, 4)) +
               H::td(pk_lang::get(443), 0, 2));
    t += pcdiRow(pk_lang::get(491), H::inputCheckBox("cfgPcdiRemoveRtTts", option(CFG_BOOL_REMOVE_RT_TTS_ON_FALLBACK)));
    t += pcdiRow(pk_lang::get(492),
             H::inputCheckBox("cfgPcdiRemoveRtVhciTts", option(CFG_BOOL_REMOVE_RT_VHCI_TTS_ON_FALLBACK)));
    t += H::tr(H::td(H::submitDefault(), 3));
    t += "</table></form><br>";
    return section("idAncPcdi", 420, t);
}

void pk_wa_configPcdi::handle(const tWebQuery& q) {
    // Without a setter nothing is read, applied or saved.
    if (!methods_->pcdi_setCfg) return;
    // Starts from the stored record, so fields missing from the query keep their values. Every
    // checkbox is still written, because checkboxChecked counts a missing box as unticked.
    tPcdiParam p = storedPcdiRecord(methods_);
    // The frame dropdown posts under this name; a value outside 0 to 65535 keeps the stored frame.
    takeInt(q, "drpDwnFrameSelection", 0, 0xffff, &p.logDisp);
    p.userEnabled = q.checkboxChecked("cfgPcdiUserEna");
    takeName(q, "cfgPcdiDefaultImage", &p.defaultImage);
    takeName(q, "cfgPcdiRealtimeImage", &p.realtimeImage);
    p.realtimeStrikesPassengerInput = q.checkboxChecked("cfgPcdiRealtimeStrikesPassengerInput");
    if (q.valuePresent("cfgPcdiServerName")) p.server = q.value("cfgPcdiServerName").trim();
    takeInt(q, "cfgPcdiServerPort", 0, 0xffff, &p.port);
    // Longer waits are cut to the longest one.
    int64_t wait = 0;
    // For example, 9000 is cut to 7200, which fits the 16-bit field.
    if (formInt(q, "cfgPcdiFallbackTime", 0, INT32_MAX, &wait))
        p.defaultImageFallbackTime = static_cast<uint16_t>(std::min(wait, kMaxWaitTime_s));
    p.respondFormated = q.checkboxChecked("cfgPcdiRespondFormated");
    p.logToFile = q.checkboxChecked("cfgPcdiLogIncomming");
    p.restartMobileOnFallback = q.checkboxChecked("cfgRestartMobileOnFallback");
    if (methods_->set_globalBool) {
        methods_->set_globalBool(CFG_BOOL_PCDI_USE_KEEP_ALIVE, q.checkboxChecked("cfgPcdiUseKeepAlive"));
        methods_->set_globalBool(CFG_BOOL_REMOVE_RT_IMAGE_ON_FALLBACK, q.checkboxChecked("cfgPcdiRemoveRtImage"));
        methods_->set_globalBool(CFG_BOOL_REMOVE_RT_TTS_ON_FALLBACK, q.checkboxChecked("cfgPcdiRemoveRtTts"));
        methods_->set_globalBool(CFG_BOOL_REMOVE_RT_VHCI_TTS_ON_FALLBACK, q.checkboxChecked("cfgPcdiRemoveRtVhciTts"));
    }
    p.sendNotificationOnImgChange = q.checkboxChecked("cfgPcdiSendNotificationOnImgChange");
    p.sendNotificationOnRtImgChange = q.checkboxChecked("cfgPcdiSendNotificationOnRtImgChange");
    p.showDefaultImageOnStartup = q.checkboxChecked("cfgPcdiShowDefaultImageOnStartup");
    p.sendNotificationOnConfigchanged = q.checkboxChecked("cfgPcdiSendNotificationOnCfgChange");
    // On revision 4 or lower the flag is forced off even if the box was posted ticked.
    p.stateContainsGyroData =
        baseRevision(methods_) > kAccelerationRevision && q.checkboxChecked("cfgPcdiStateContainsGyroData");
    // A negative interval counts as longer than the longest.
    int64_t interval = 0;
    // The bounds only refuse values too large to handle. For example, -5 and 40000000 are both
    // stored as 31536000, while 600 is stored as it is.
    if (formInt(q, "cfgPcdiSendStateInterval", INT64_MIN / 2, INT64_MAX / 2, &interval))
        p.sendNotificationStatus =
            static_cast<uint32_t>(interval < 0 || interval > kMaxStatusInterval_s ? kMaxStatusInterval_s : interval);
    int64_t fallback = 0;
    // For example, 5000 becomes 1200; the range above 0 is checked by formInt.
    if (formInt(q, "cfgPcdiNoConnFallbackTime", 0, INT32_MAX, &fallback))
        p.ncFbTime = static_cast<uint16_t>(std::min(fallback, kMaxFallbackTime_s));
    takeInt(q, "cfgPcdiNoConnFallbackDelay", 0, 0xffff, &p.fallbackDelay);
    takeName(q, "cfgPcdiNoConnFallbackImage", &p.ncFbImg);

    // The record is written first, so pcdiInit sees the new settings, and it is saved last.
    methods_->pcdi_setCfg(&p);
    // Starts the interface, or stops it when it is no longer wanted.
    if (calls_.pcdiInit) calls_.pcdiInit();
    save("web cfg pcdi");
}
