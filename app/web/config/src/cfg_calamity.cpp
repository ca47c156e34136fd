// The calamity mode section: switch, warning template and the keywords that
// open and close an alarm, sent as the JSON command "setCalModeConfig" by
// its button (the form is never submitted, so Enter in a field saves nothing).
#include "core/cfg_structs.h"
#include "core/pk_lang.h"
#include "webconfig/pk_wp_config.h"
#include "webcore/pk_web_dropDownLists.h"
#include "webcore/pk_web_htmlHelper.h"

using H = pk_web_htmlHelper;

namespace {

// The four member names are what the "setCalModeConfig" command receives. The element ids must
// match the inputs built below.
const char* const kCalamityScript =
    "<script type=\"text/javascript\">\r\n"
    "function submitCalModeCfgConfig() {\r\n"
    "  comm_action('setCalModeConfig', {\r\n"
    "    cfgCalModeUserEna: j('#idCfgCalModeUserEna').is(':checked'),\r\n"
    "    cfgCalModeRefImage: j('#idCfgCalModeRefImage').val(),\r\n"
    "    cfgCalModeStartStr: j('#idCfgCalModeStartStr').val(),\r\n"
    "    cfgCalModeEndStr: j('#idCfgCalModeEndStr').val()\r\n"
    "  }, null);\r\n"
    "}\r\n"
    "</script>\r\n";

} // namespace

// The config is read before the switch test. A missing getter or a failed read falls back to a
// default-constructed config. When the basic calamity switch is off, the section is left out.
tString pk_wp_config::calamityModeConfig(const tCfgViewer& viewer) const {
    tCalamityModeConfig cal;
    if (!methods_->getCalamityModeConfig || !methods_->getCalamityModeConfig(&cal)) cal = tCalamityModeConfig();
    if (!viewer.basic.calamityModeEna) return tString();

    // Lists system images through listSystemImages, is given the ".svg" extension, and preselects
    // the stored reference file.
    pk_web_htmlDropDown_imageList3 images("cfgCalModeRefImage", methods_->listSystemImages, cal.refSvgFile, true,
                                          ".svg");
    images.id = "idCfgCalModeRefImage";

    tString rows;
    rows += H::tr(H::td(pk_lang::get(0) + ":") +
                  H::td(H::inputCheckBox("cfgCalModeUserEnable", cal.userEna, false, "", "idCfgCalModeUserEna")));
    rows += H::tr(H::td(pk_lang::get(615) + ":") + H::td(images.pk_web_htmlHelper(true)) + H::td(pk_lang::get(616)));
    rows += H::tr(H::td(pk_lang::get(618) + ":") +
                  H::td(H::inputText("cfgCalModeStartStr", cal.ewfStartTag, 0, 0, false, "idCfgCalModeStartStr")) +
                  H::td(pk_lang::get(619)));
    rows += H::tr(H::td(pk_lang::get(620) + ":") +
                  H::td(H::inputText("cfgCalModeEndStr", cal.ewfEndTag, 0, 0, false, "idCfgCalModeEndStr")) +
                  H::td(pk_lang::get(621)));
    // onsubmit returns false so Enter does not reload the page. Only the button below sends the
    // values.
    return section("idAncCalModePlus", 605,
                   "<form onsubmit=\"return false;\"><table border=\"1\" cellpadding=\"3\" cellspacing=\"3\">" + rows +
                       "</table><br/></form>\r\n<br/>" + H::button(pk_lang::get(174), "submitCalModeCfgConfig();") +
                       kCalamityScript);
}
