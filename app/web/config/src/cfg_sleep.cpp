// The sleep section: timed sleep, the images shown before sleeping and
// the table of awake time slots.
#include "core/cfg_structs.h"
#include "core/pk_lang.h"
#include "core/tFrameList.h"
#include "webcore/pk_web_dropDownLists.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webcore/pk_web_timeInputs.h"
#include "webconfig/pk_wp_config.h"

using H = pk_web_htmlHelper;

namespace {

// Header cell whose text is wrapped in class clsTxtVert, used for the narrow checkbox columns of
// the slot table.
tString vertical(tePkLangPhrase phrase) { return "<th><span class=\"clsTxtVert\">" + pk_lang::get(phrase) + "</span></th>"; }

// Each slot row is its own GET form to "/config/timSlot.act". It carries the hidden index and the
// slot's current name, so the handler receives both next to the edited "name". The start and stop
// drop-downs are given pointers to each other, start as the first argument and stop as the second.
// A second form for removal sends the same hidden index to "/config/removeTimSlot.act".
tString slotRow(unsigned j, const tTimeSlot& slot, bool dabEna) {
    const tString idx = H::inputHiddenInt("idx", j) + H::inputHidden("slotName", slot.name());
    pk_web_htmlDropDown_hourAndMinute start("STA", slot.start());
    pk_web_htmlDropDown_hourAndMinute stop("STO", slot.stop());
    tString row = "<form action=\"/config/timSlot.act\" accept-charset=\"UTF-8\" method=\"GET\"><tr class=\"clsTs\"><td>" +
                  idx + H::inputText("name", slot.name()) + "</td><td>" + start.pk_web_htmlHelper(&stop) + "</td><td>" +
                  stop.pk_web_htmlHelper(nullptr, &start) + "</td>";
    // The DAB column appears only when dabEna is set. The header built in sleepOptions tests the
    // same flag, so the columns stay aligned.
    if (dabEna) row += H::td(H::inputCheckBox("dab", (slot.activity() & tTimeSlot::ACT_DAB) != 0));
    row += H::td(H::inputCheckBox("mobile", (slot.activity() & tTimeSlot::ACT_MOBILE) != 0));
    row += "<td>" + H::submitImage("/web/submit.svg", 16, 16, pk_lang::get(474)) + "</td></form>";
    row += "<td><form action=\"/config/removeTimSlot.act\" accept-charset=\"UTF-8\">" + idx +
           H::submitImage("/web/remove.svg", 16, 16, pk_lang::get(473)) + "</td></tr></form>";
    return row;
}

} // namespace

// Returns an empty string when energy saving is off, which leaves the whole sleep section out of
// the page.
tString pk_wp_config::sleepOptions(const tCfgViewer& viewer) const {
    if (!viewer.basic.saveEnergyEna) return tString();
    tFrameList frames;
    if (methods_->getFrameList) methods_->getFrameList(&frames, true);
    tFallbackConfig fallback;
    if (methods_->getFallbackConfig) methods_->getFallbackConfig(&fallback);
    // sleepOn is false when the options callback is missing; the callback is only called when it
    // exists.
    const bool sleepOn = methods_->sleep_getOptions && methods_->sleep_getOptions().userEnabled;

    tString rows = H::tr(H::td(pk_lang::get(289) + ":") + H::td(H::inputCheckBox("cfgSleepUserEna", sleepOn)));
    rows += H::tr(H::th(pk_lang::get(291), 2));
    // This checkbox toggles class clsCfgSlFbDd, the class given to the image drop-downs below, so
    // they follow it in the browser.
    rows += H::tr(H::td(pk_lang::get(433) + " " + pk_lang::get(0) + ":") +
                  H::td(H::inputCheckBox("cfgSleepFbEna", fallback.sleepFbEna, false,
                                         "j('.clsCfgSlFbDd').prop('disabled',!this.checked);")));
    // Uses the same "dua" plus index field names as the power-fail section but posts to
    // "/config/sleep.act". Each drop-down is passed sleepFbEna, matching the checkbox's initial
    // state.
    for (unsigned j = 0; j < frames.count(); ++j) {
        const tString selected = j < fallback.sleepImages.size() ? fallback.sleepImages[j] : tString();
        pk_web_htmlDropDown_imageList images("dua" + tString::fromUInt(j), methods_->listAvailableImages, selected,
                                             true);
        images.addClass("clsCfgSlFbDd");
        rows += H::tr(H::td(pk_lang::get(489) + "&nbsp;<b>" + H::htmlText(frames.get(j)->name) + "</b>") +
                      H::td(images.pk_web_htmlHelper(fallback.sleepFbEna)));
    }
    rows += H::tr(H::td(H::submitDefault(), 2));

    // The header's optional DAB column follows viewer.basic.dabEna, the same flag slotRow uses for
    // its cells.
    tString slots = H::tr(H::th(pk_lang::get(92)) + H::th(pk_lang::get(168)) + H::th(pk_lang::get(167)) +
                          (viewer.basic.dabEna ? vertical(317) : tString()) + vertical(86));
    tTimeSlot slot;
    // Asks for slots 0, 1, 2, … until timeSlotGet refuses an index; a missing callback gives an
    // empty table. The same slot object is refilled on each call.
    for (unsigned j = 0; calls_.timeSlotGet && calls_.timeSlotGet(j, &slot); ++j)
        slots += slotRow(j, slot, viewer.basic.dabEna);
    // The add button is a form of its own that sends no fields to "/config/addTimSlot.act".
    slots += "<tr><td><form action=\"/config/addTimSlot.act\" accept-charset=\"UTF-8\">" +
             H::submitImage("/web/add.svg", 16, 16, pk_lang::get(472)) + "</form></td></tr>";

    // The slot table sits after the closing tag of the settings form because every slot row
    // carries its own forms.
    return section("idAncSleep", 288,
                   pk_lang::get(122) + ":<br/><img src=\"/svg_timingConfig\"/><div id=\"idTsOverview\"></div>"
                                       "<form action=\"/config/sleep.act\" accept-charset=\"UTF-8\">"
                                       "<table border=\"1\" cellpadding=\"3\" cellspacing=\"3\">" +
                       rows + "</table></form><h3>" + pk_lang::get(246) +
                       "</h3><table border=\"1\" cellpadding=\"3\" cellspacing=\"3\">" + slots + "</table>");
}
