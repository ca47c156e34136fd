// The tiles of the images page, three to a row.
#include "webstatus/pk_wp_images.h"

#include "core/cfg_values.h"
#include "core/pk_lang.h"
#include "core/pk_user.h"
#include "core/tFrameList.h"
#include "core/tImageInfo.h"
#include "core/tParam.h"
#include "file_types.h"
#include "images_markup.h"
#include "tImagePng.h"
#include "webcore/pk_web.h"
#include "webcore/pk_web_dropDownLists.h"
#include "webcore/pk_web_htmlHelper.h"

using namespace imagesmarkup;
using H = pk_web_htmlHelper;

namespace {

tString tileText(unsigned phrase) { return pk_lang::get(phrase); }

tString tiled(const tString& labelText, const tString& input) {
    return "<tr><td>" + labelText + "</td><td>" + input + "</td></tr>";
}

} // namespace

// If the name already has a reference image assigned, the form shows that image and offers to
// remove the assignment. Otherwise it offers a drop-down of the page's files, preselected to the
// image currently assigned, to assign one. A missing getter counts as no assignment.
tString pk_wp_images::vhcmForm(const tString& name, const tStringList& fileList) {
    tstPkGeneralMethods* m = methods_;
    const tString reference = m->getAssignedReferenceImage ? m->getAssignedReferenceImage(name) : tString();
    if (!reference.empty())
        return "<br/>" + tileText(497) + "<br/><b>" + H::htmlText(reference) +
               "</b><br/><form action=\"/img/removeVhcmAssignement.act\" method=\"GET\" accept-charset=\"utf-8\">" +
               H::inputHidden("vhcmName", name) + H::inputHidden("refName", reference) + H::submitByLangIdx(499) +
               "</form>";
    const tString assigned = m->getAssignedVhcmImage ? m->getAssignedVhcmImage(name) : tString();
    pk_web_htmlDropDown_filesFromList choice("vhcmImg", fileList, assigned, name, true);
    return "<br/><form action=\"/img/assignVhcmImg.act\" method=\"GET\" accept-charset=\"utf-8\">" + tileText(498) +
           choice.pk_web_htmlHelper(true) + H::inputHidden("refName", name) + H::submitDefault() + "</form>";
}

// Builds one tile per non-empty file name, three tiles to a table row. System images show only a
// thumbnail, size and buttons. Work files also get a configuration table, and when the VHCM column
// is on, the VHCM form.
tString pk_wp_images::getWorkFiles(mg_connection* conn, const tFrameList& frameList, const tBasicConfig& basicConfig,
                                   const tVhcm& vhcm, const tStringList& fileList, bool systemFlag) {
    tstPkGeneralMethods* m = methods_;
    // The VHCM row needs all four conditions; when the global-int getter is absent, the row is
    // off.
    const bool vhcmColumn = basicConfig.vhcmEna && m->get_globalInt &&
                            m->get_globalInt(CFG_INT_VHCM_KEY_STROKE_ACTIVATION_TIME) != 0 && vhcm.opMode == 2;
    // Offering promotion to a system image needs the system-images right and only applies to work
    // files.
    const bool mayPromote = !systemFlag && pk_web::userHasRight(conn, rightSysImages);
    // A system image's size is that of the system image itself, not of a
    // work file that happens to have its name.
    const tString directory = systemFlag ? (m->sysImgDir ? m->sysImgDir() : tString())
                                         : (m->workDir ? m->workDir() : tString());
    // A single drop-down is reused for every tile; only its id changes at each tile before it
    // renders.
    pk_web_htmlDropDown_frameSelection frames(frameList, m->getDefaultLogicalDisplay ? m->getDefaultLogicalDisplay() : 0);

    tString out = "<table border=\"1\" class=\"clsImgTiles\">\r\n<tr><th colspan=\"3\">" + tileText(61) + "</th></tr><tr>";
    // Empty names are skipped but still use up their index, both in the element ids and in the row
    // break below.
    for (size_t i = 0; i < fileList.size(); ++i) {
        const tString& name = fileList[i];
        if (name.empty()) continue;
        const tString index = tString::fromUInt(i);
        // The size is read from the file in the chosen directory; when it cannot be read, the
        // dimension line is left out.
        const quickImageInfo size(directory + name);
        tImageInfo info;
        info.name = name;
        // Only work files read their configuration; system tiles keep a default info carrying just
        // the name.
        if (!systemFlag && m->getFileConfig) m->getFileConfig(name, &info);
        const tString link = urlSegment(systemFlag ? tString("Images/" + name) : name);
        const tString linkName = systemFlag ? tString("Images/" + name) : name;
        const tString arg = jsArg(name);

        // For work files the picture cell spans the button row and the configuration row, plus the
        // VHCM row when that column is on.
        out += "<td><table><tr><td";
        if (!systemFlag) out += vhcmColumn ? " rowspan=\"3\"" : " rowspan=\"2\"";
        out += "><a href=\"#\"" +
               attr("onclick", "window.open('/file/" + jsArg(link) + "', '', 'scrollbars=0, width=600, height=800');") +
               "><div class=\"clsCtxMenu\"" + attr("id", name) + "><img width=\"200\"" +
               attr("src", "/fileThumb/" + link) + attr("alt", linkName) + "/></div></a></td><td>" + H::htmlText(name) +
               "&nbsp;";
        if (!systemFlag)
            out += info.buffered ? "<div class=\"clsImgBuffered\"></div>" : "<div class=\"clsImgNotBuffered\"></div>";
        if (size.valid)
            out += "<br/>(" + tString::fromUInt(size.width) + " x " + tString::fromUInt(size.height) + ")";
        frames.id = "showImg" + index;
        out += "<br/>" + tileText(115) + "&nbsp;" + frames.pk_web_htmlHelper(true) + "&nbsp;" +
               inlineButton(tileText(158), "showImage( '" + arg + "', document.getElementById( '" + frames.id + "' ).value );") +
               "<br/>" + inlineButton(tileText(132), "removeImage( '" + arg + "', " + (systemFlag ? "true" : "false") + ");");
        // The rotate button is offered only for PNG files.
        if (ovra::file_isPng(name)) out += inlineButton(tileText(133), "rotateImage( '" + arg + "' );");
        if (mayPromote) out += inlineButton(tileText(597), "toSysImage( '" + arg + "' );");
        out += "</td></tr>";

        if (!systemFlag) {
            const tString tts = "idImg" + index + "TtsTxt";
            const tString slideshow = "idSlideshow" + index;
            const tString fallback = "idRemoveOnPcdiFallback" + index;
            const tString ttsFallback = "idRemoveTtsOnPcdiFallback" + index;
            out += "<tr><td><table><tr><th colspan=\"2\">" + tileText(517) + "</th></tr>" +
                   tiled(tileText(580), "<input type=\"text\"" + attr("id", tts) + attr("value", info.ttsText) + "/>" +
                                     "<img src=\"/web/img/8264-200.png\" width=\"16px\" style=\"display: inline;\"" +
                                     attr("onclick", "ttsPlay( document.getElementById( '" + tts + "' ).value,'" +
                                                         arg + "' );") +
                                     "/>") +
                   tiled(tileText(519), H::inputCheckBox("", info.slideshow, false, "", slideshow)) +
                   tiled(tileText(520), H::inputCheckBox("", info.removeOnPcdiFallback, false, "", fallback)) +
                   tiled(tileText(592), H::inputCheckBox("", info.removeTtsOnPcdiFallback, false, "", ttsFallback)) +
                   "<tr><td colspan=\"2\"><button type=\"button\"" +
                   attr("onclick", "comitImgConfig( document.getElementById( '" + tts + "' ).value, '" + arg +
                                       "', document.getElementById('" + slideshow +
                                       "' ).checked, document.getElementById('" + fallback +
                                       "' ).checked, document.getElementById('" + ttsFallback + "' ).checked );") +
                   ">" + tileText(174) + "</button></td></tr></table></td></tr>";
            // The VHCM form is passed the whole file list, which becomes its drop-down of images
            // to assign.
            if (vhcmColumn) out += "<tr><td>" + vhcmForm(name, fileList) + "</td></tr>";
        }
        out += "</table></td>\r\n";
        // Closes a table row after every third list position, not every third shown tile. For
        // example, with ["a","","b","c"] the row closes after "b" at i=2, holding two tiles.
        if ((i + 1) % 3 == 0) out += "</tr><tr>\r\n";
    }
    return out + "</tr></table>";
}
