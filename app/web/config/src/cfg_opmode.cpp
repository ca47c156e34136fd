// The operation mode section and the image-update parameter section.
#include "core/pk_lang.h"
#include "core/tFrameList.h"
#include "core/tParam.h"
#include "webcore/pk_web_dropDownLists.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webcore/pk_web_timeInputs.h"
#include "webconfig/pk_wp_config.h"

using H = pk_web_htmlHelper;

namespace {

// Green cell that marks a column as applying to the mode in that row.
const char* const kMarked = "<td style=\"background-color:#00FF00\">";

// With no text the marked cell is empty and only its colour shows.
tString cell(bool marked, const tString& text = "") { return (marked ? tString(kMarked) : tString("<td>")) + text + "</td>"; }

// updateTime is preset to 14400 before the getter runs, so that value stays when the getter is
// missing.
tUpdateParameter updateParameters(tstPkGeneralMethods* m) {
    tUpdateParameter update;
    update.updateTime = 14400;
    if (m->getUpdateParameter) m->getUpdateParameter(&update);
    return update;
}

} // namespace

tString pk_wp_config::operatingModeOptions(const tCfgViewer&) const {
    // Falls back to normal mode, 0 for the slideshow frame and 0 for the interval when the
    // matching getter is missing.
    const tePkDeviceOperationMode mode = methods_->opMode ? methods_->opMode() : PK_OPMODE_NORMAL;
    tFrameList frames;
    if (methods_->getFrameList) methods_->getFrameList(&frames, true);
    const tUpdateParameter update = updateParameters(methods_);
    const int slideFrame = methods_->get_globalInt ? methods_->get_globalInt(CFG_INT_SLIDESHOW_FRAME) : 0;
    pk_web_htmlDropDown_frameSelection frameSelection(frames, static_cast<uint32_t>(slideFrame));
    const uint16_t interval = calls_.slideshowInterval ? calls_.slideshowInterval() : 0;

    // The heating label spans both heatMode rows; exactly one of the two radios is checked,
    // depending on permanentHeating.
    tString rows = H::tr(H::td(pk_lang::get(297) + ":", 0, 2) +
                         H::td(H::inputRadio("heatMode", "permanent", update.permanentHeating) + pk_lang::get(298)) +
                         H::td(pk_lang::get(300), 4));
    rows += H::tr(H::td(H::inputRadio("heatMode", "update", !update.permanentHeating) + pk_lang::get(299)) +
                  H::td(pk_lang::get(301), 4));
    rows += H::tr(H::td(pk_lang::get(117) + ":", 0, 6) + H::td("") + H::td("<b>" + pk_lang::get(309) + "</b>") +
                  H::td("<b>" + pk_lang::get(310) + "</b>") + H::td("<b>" + pk_lang::get(311) + "</b>") +
                  H::td("<b>" + pk_lang::get(312) + "</b>"));
    // The slideshow interval input and frame dropdown sit inside the slideshow radio's label, so
    // they are posted with the same form.
    const tString slideLabel = pk_lang::get(316) + " (" + pk_lang::get(252) + ": " +
                               H::inputTextInt("slideInterval", interval, 3) + " " + pk_lang::get(152) + ", " +
                               pk_lang::get(83) + ". 5" + pk_lang::get(152) + ")<br/>" + pk_lang::get(489) + ": " +
                               frameSelection.pk_web_htmlHelper(true);
    // Each mode row marks its own set of the four columns; a cell that has text adds a note to
    // that column.
    rows += H::tr(H::td(H::inputRadio("opMode", "normal", mode == PK_OPMODE_NORMAL) + pk_lang::get(314)) + cell(true) +
                  cell(false) + cell(false) + cell(true, pk_lang::get(141)));
    rows += H::tr(H::td(H::inputRadio("opMode", "dpi", mode == PK_OPMODE_DPI) + pk_lang::get(313)) + cell(false) +
                  cell(true) + cell(true) + cell(false));
    rows += H::tr(H::td(H::inputRadio("opMode", "dynamic", mode == PK_OPMODE_DYNAMIC) + pk_lang::get(315)) +
                  cell(false) + cell(true) + cell(false) + cell(true, pk_lang::get(135)));
    rows += H::tr(H::td(H::inputRadio("opMode", "slideshow", mode == PK_OPMODE_SLIDESHOW) + slideLabel) +
                  cell(false) + cell(false) + cell(true) + cell(false));
    rows += H::tr(H::td(H::submitDefault(), 6));
    return section("idAncOpmode", 117,
                   "<form action=\"/config/opMode.act\" accept-charset=\"UTF-8\">"
                   "<table border=\"1\" cellpadding=\"3\" cellspacing=\"3\">" +
                       rows + "</table></form>");
}

// The update time dropdown starts at 0 when daylyUpdateTime is missing.
tString pk_wp_config::updateParamTable(const tCfgViewer&) const {
    const tUpdateParameter update = updateParameters(methods_);
    const int updateTime = methods_->daylyUpdateTime ? methods_->daylyUpdateTime() : 0;
    pk_web_htmlDropDown_hourAndMinute time("updTim", static_cast<uint32_t>(updateTime));
    // Each row is label, symbol, input and unit, plus optional extra cells that only the first row
    // uses.
    auto row = [](tePkLangPhrase label, const char* symbol, const tString& input, const tString& unit,
                  const tString& extra = "") {
        return H::tr(H::td(pk_lang::get(label), 0, 0, H::alignRight) + H::td(symbol) + H::td(input) +
                     "<td align=\"left\">" + unit + "</td>" + extra);
    };
    // The diagram cell spans four rows, the first row and the three after it.
    tString rows = row(241, "T<sub>u</sub>", H::inputTextInt("tempUpdate", update.updateTemp, 4, 4),
                       pk_lang::get(182),
                       H::td("<img src=\"/web/diagram.svg\" width=\"600\" alt=\"diagram.svg\"/>", 0, 4));
    rows += row(242, "T<sub>min</sub>", H::inputTextInt("tempMinUpdate", update.minTemp, 4, 4), pk_lang::get(182));
    rows += row(244, "t<sub>u</sub>", time.pk_web_htmlHelper(), "");
    rows += row(3, "t<sub>d</sub>", H::inputTextInt("tempBalancing", update.balanceTime, 4, 4), pk_lang::get(152));
    rows += H::tr(H::td(H::submitDefault(), 8));
    // This form, unlike the others here, declares no accept-charset.
    return section("idAncUpdParam", 240,
                   "<form action=\"/config/updateParam.act\"><table border=\"1\" cellpadding=\"3\" cellspacing=\"3\">" +
                       rows + " </table></form><br>");
}
