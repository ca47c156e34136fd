/*
 * Two form handlers: one for the operating mode, heating and slideshow settings, and one for the
 * daily update temperatures and time. Each returns early when a required callback is missing and
 * otherwise saves the configuration once at the end.
 */
#include "webconfig/pk_wa_configOpMode.h"

#include <algorithm>

#include "core/dfi_ovra_log.h"
#include "core/tParam.h"

void pk_wa_configOperationMode::handleAction(const char* query) {
    if (!query || !calls_.setOperatingMode || !methods_->getUpdateParameter || !methods_->setUpdateParameter) return;
    const tWebQuery q(query);
    const tString mode = q.value("opMode");
    // Any other or missing value selects the normal mode.
    calls_.setOperatingMode(mode == "dpi"         ? PK_OPMODE_DPI
                            : mode == "slideshow" ? PK_OPMODE_SLIDESHOW
                            : mode == "dynamic"   ? PK_OPMODE_DYNAMIC
                                                  : PK_OPMODE_NORMAL);
    tUpdateParameter update;
    methods_->getUpdateParameter(&update);
    // A missing heatMode field also clears permanent heating.
    update.permanentHeating = q.value("heatMode") == "permanent";
    methods_->setUpdateParameter(&update);

    if (q.valuePresent("slideInterval")) {
        const int interval = q.valueIntDef("slideInterval", -1);
        // A refused interval, or a missing setter, is reported in the footer, but the other
        // settings of this request are still saved.
        if (interval >= kMinInterval_s && interval <= kMaxInterval_s && calls_.setSlideshowInterval) {
            calls_.setSlideshowInterval(static_cast<uint16_t>(interval));
        } else {
            dfi_ovra_log("wCnf: slide interval %s refused", q.value("slideInterval").c_str());
            footer("slide interval out of range (5 .. 999 s)");
        }
    }
    if (methods_->set_globalInt)
        methods_->set_globalInt(CFG_INT_SLIDESHOW_FRAME, q.valueIntDef("drpDwnFrameSelection", 0));
    save("op mode cfg");
}

void pk_wa_configUpdateParameter::handleAction(const char* query) {
    if (!query || !calls_.updateValues) return;
    const tWebQuery q(query);
    // When no getter exists, 0 is passed as the stored daily time.
    const uint32_t stored = methods_->daylyUpdateTime ? static_cast<uint32_t>(methods_->daylyUpdateTime()) : 0;
    // Each temperature is clamped to kMinTemp ... kMaxTemp before the narrowing cast. The balance
    // is clamped to 0 ... 255, so 300 stores 255.
    const int minTemp = std::clamp(q.valueIntDef("tempMinUpdate", -20), kMinTemp, kMaxTemp);
    const int updateTemp = std::clamp(q.valueIntDef("tempUpdate", 5), kMinTemp, kMaxTemp);
    const int balance = std::clamp(q.valueIntDef("tempBalancing", 3), 0, 255);
    calls_.updateValues(static_cast<int8_t>(minTemp), webconfig::submittedDayTime(q, "updTim", stored),
                        static_cast<uint8_t>(balance), static_cast<int8_t>(updateTemp));
    save("update cfg");
}
