// The display configuration section and its action "/config/display.act".
// The frame editor below the form is filled by the page's script from
// "/ajaxFrames".
#include <memory>

#include "core/dfi_ovra_log.h"
#include "core/pk_lang.h"
#include "core/tDisplayConfig.h"
#include "core/tDisplayUnitArray.h"
#include "core/tFrameList.h"
#include "form_values.h"
#include "webconfig/pk_wa_configDevice.h"
#include "webconfig/pk_wp_config.h"
#include "webcore/pk_web_dropDownLists.h"
#include "webcore/pk_web_htmlHelper.h"

using H = pk_web_htmlHelper;

namespace {

// The grid of one logical display: the ports of its units, 1-based.
tString unitGrid(const tDisplayUnitArray& array) {
    // Builds an HTML table with one row per unit row and one cell per column. A filled position
    // shows its port counted from 1, so port 0 appears as "D_1". A position where get returns null
    // gives an empty cell.
    tString t = "<table border=\"1\" cellpadding=\"3\" cellspacing=\"3\">";
    for (uint32_t row = 0; row < array.height(); ++row) {
        t += "<tr>";
        for (uint32_t column = 0; column < array.width(); ++column) {
            // get takes the column first and then the row.
            const tDisplayUnit* unit = array.get(column, row);
            t += "<td>" + (unit ? "D_" + tString::fromInt(unit->port() + 1) : tString()) + "</td>";
        }
        t += "</tr>";
    }
    return t + "</table>";
}

} // namespace

// The frame dropdown always gets built. It uses the frame list fetched with false and the default
// logical display, which is 0 when there is no getter. The form is only emitted when a copy of the
// display configuration succeeds and has a selected hardware configuration. The frame container
// and its button come after it in every case.
tString pk_wp_config::deviceDisplayConfig(const tCfgViewer&) const {
    tFrameList displays;
    if (methods_->getFrameList) methods_->getFrameList(&displays, false);
    const uint16_t defaultDisplay = methods_->getDefaultLogicalDisplay ? methods_->getDefaultLogicalDisplay() : 0;
    pk_web_htmlDropDown_frameSelection frame(displays, defaultDisplay);

    tString t;
    auto model = std::make_unique<tDisplayConfig>();
    // hw points into model, so it is only valid while model lives. It stays null when the copy
    // call is missing or fails, or when no hardware configuration is selected.
    tDisplayHardwareConfiguration* hw =
        methods_->dispCfg_getCopy && methods_->dispCfg_getCopy(model.get()) ? model->selectedHwConfig() : nullptr;
    if (hw) {
        // This rotation only decides whether width and height swap below. The rotation dropdown is
        // preselected from the model's own device rotation instead.
        const int rotation = tDisplayUnitArray::correctRotation(calls_.deviceRotation ? calls_.deviceRotation() : 0);
        t += pk_lang::get(130) + ":&nbsp;<b>" + H::htmlText(hw->name()) + "</b><br/>" +
             "<form action=\"/config/display.act\" accept-charset=\"UTF-8\">" + pk_lang::get(28) +
             H::rotation_selection("cfgDisplayRotation", model->_getDeviceRotation()) + "<br/>" + pk_lang::get(166) +
             ": " + frame.pk_web_htmlHelper(true) + "<br/><table>";
        for (uint16_t s = 0; s < hw->count(); ++s) {
            const tDisplaySoftwareConfiguration* sw = hw->get(s);
            // The radio value is the index plus one, so the first software configuration posts
            // "1". The handler subtracts one again.
            t += "<tr><td><input type=\"radio\" name=\"cfgDisplaySw\" value=\"" + tString::fromInt(s + 1) + "\"" +
                 (s == hw->selectedSwConfig_Idx() ? " checked=\"checked\"" : "") + ">" + H::htmlText(sw->name()) +
                 "</input></td>";
            for (uint16_t a = 0; a < sw->count(); ++a) {
                const tDisplayUnitArray* array = sw->get(a);
                // An odd rotation swaps the axes, so a 1920 by 1080 array is shown as "1080 x
                // 1920".
                const bool turned = rotation % 2 != 0;
                const uint16_t w = turned ? array->resolutionY() : array->resolutionX();
                const uint16_t h = turned ? array->resolutionX() : array->resolutionY();
                t += "<td>" + unitGrid(*array) + tString::fromInt(w) + " x " + tString::fromInt(h) + "</td>";
            }
            t += "</tr>";
        }
        t += "</table>" + H::submitDefault() + "</form><br>";
    }
    t += "<div id=\"idFrameContainer\"></div><br/><button onclick=\"loadFrames(g_frm?g_frm.get():null);\" "
         "type=\"button\">" +
         pk_lang::get(174) + "</button>";
    return section("idAncDisplayConfig", 27, t);
}

// Nothing changes and nothing gets saved unless the setter exists and cfgDisplaySw holds an
// integer from 1 to 65535.
void pk_wa_configDisplay::handle(const tWebQuery& q) {
    int64_t number = 0;
    if (!methods_->selectSwConfigAndDeviceRotation || !webconfig::formInt(q, "cfgDisplaySw", 1, 0xffff, &number))
        return;
    int64_t defaultDisplay = 0;
    // The result is not checked, so a missing or invalid selection keeps display 0.
    webconfig::formInt(q, "drpDwnFrameSelection", 0, 0xffff, &defaultDisplay);
    dfi_ovra_log("webA: change display config");
    // Frames are placed on the turned displays: a new rotation removes them.
    const int rotation = H::rotation_resolveSelection(q.value("cfgDisplayRotation"));
    // The 1-based radio value is turned back into an index. A posted "1" selects software
    // configuration 0.
    methods_->selectSwConfigAndDeviceRotation(static_cast<uint16_t>(defaultDisplay), static_cast<uint16_t>(number - 1),
                                              static_cast<int8_t>(rotation), true);
    // Saving happens after the setter has applied the change. Only after that is the image
    // configuration change signalled, if a callback is set.
    save("display cfg");
    if (calls_.imgConfigChanged) calls_.imgConfigChanged();
}
