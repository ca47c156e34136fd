// The DAB+ section: reception switches, service, frequency and the external
// rendering engine, sent to "/config/dabPlus.act"; a second form starts a
// rendering test.
#include "core/pk_lang.h"
#include "core/tParam.h"
#include "webconfig/dab_form.h"
#include "webconfig/pk_wa_configDabPlus.h"
#include "webconfig/pk_wp_config.h"
#include "webcore/pk_web_htmlDropDown.h"
#include "webcore/pk_web_htmlHelper.h"

using H = pk_web_htmlHelper;

namespace {

// Plain "phrase:" label cell.
tString label(tePkLangPhrase phrase) { return H::td(pk_lang::get(phrase) + ":"); }

// Label cell in the form "phrase [unit]:".
tString labelWithUnit(tePkLangPhrase phrase, tePkLangPhrase unit) {
    return H::td(pk_lang::get(phrase) + " [" + pk_lang::get(unit) + "]:");
}

// Text field 64 wide with its hint underneath, spanning three columns so it lines up with the
// four-column rows.
tString pathRow(tePkLangPhrase phrase, const char* name, const tString& value, tePkLangPhrase hint) {
    return H::tr(label(phrase) + H::td(H::inputText(name, value, 64) + "<br/>" + pk_lang::get(hint), 3));
}

} // namespace

// Like the other sections, a failed or missing read gives a default config, and the section is
// left out when the basic DAB switch is off.
tString pk_wp_config::dabPlusConfig(const tCfgViewer& viewer) const {
    tDabConfig dab;
    if (!methods_->getDabConfig || !methods_->getDabConfig(&dab)) dab = tDabConfig();
    if (!viewer.basic.dabEna) return tString();

    // Channel helper list. The option whose kHz equals the stored frequency is preselected, and a
    // frequency matching no channel leaves none selected. Picking one copies its value into the
    // idDabFreq field, which is the value submitted as cfgDabFreq.
    pk_web_htmlDropDown channels("dabFreqs", 1);
    for (const webconfig::tDabChannel& c : webconfig::kDabChannels)
        channels.addOptionIntValue(c.text, c.kHz == dab.freq, c.kHz);
    channels.onchange = "document.getElementById('idDabFreq').value = this.value;";

    tString rows;
    rows += H::tr(H::td(pk_lang::get(317) + " " + pk_lang::get(0) + ":") +
                  H::td(H::inputCheckBox("cfgDabUserEnable", dab.userEnabled), 3));
    rows += H::tr(label(318) + H::td(H::inputCheckBox("cfgDabTimeSync", dab.timeSync), 3));
    rows += H::tr(label(617) + H::td("MOT:&nbsp;" + H::inputCheckBox("cfgDabRecvMotEna", dab.recvMot) +
                                         "&nbsp;|&nbsp;Journaline:&nbsp;" +
                                         H::inputCheckBox("cfgDabRecvJrnlnEna", dab.recvJournaline) +
                                         "&nbsp;|&nbsp;DLS:&nbsp;" + H::inputCheckBox("cfgDabRecvDlsEna", dab.recvDLS),
                                     3));
    rows += H::tr(label(319) + H::td(H::inputTextInt("cfgDabSid", dab.sid, 5, 12)) + H::td(pk_lang::get(320), 2));
    rows += H::tr(label(321) + H::td(H::inputTextInt("cfgDabCid", dab.cid, 5, 12)) + H::td(pk_lang::get(322), 2));
    rows += H::tr(labelWithUnit(52, 55) + H::td(H::inputTextInt("cfgDabFreq", dab.freq, 5, 12, false, "idDabFreq")) +
                  H::td(channels.pk_web_htmlHelper(true) + pk_lang::get(348)) + H::td(pk_lang::get(323)));
    rows += pathRow(324, "cfgDabRenderScript", dab.script, 325);
    rows += H::tr(labelWithUnit(326, 152) + H::td(H::inputTextInt("cfgDabRenderingTimeout", dab.timeout, 5, 5)) +
                  H::td(pk_lang::get(327), 2));
    rows += H::tr(labelWithUnit(328, 152) + H::td(H::inputTextInt("cfgDabRenderingInterval", dab.interval, 6, 6)) +
                  H::td(pk_lang::get(329), 2));
    rows += pathRow(330, "cfgDabOutputDir", dab.directory, 331);
    rows += pathRow(332, "cfgDabRenderingOuputFile", dab.outFile, 333);
    rows += H::tr(label(346) + H::td(H::inputText("cfgDabTestFile", dab.test, 64) + "<br/>" + pk_lang::get(347) + ".", 3));
    // The submit button spans all four columns of the table.
    rows += H::tr(H::td(H::submitDefault(), 4));

    // The first form posts the settings to the DAB action. The second form holds only the test
    // button and sends to "/dab/test.act".
    return section("idAncDabPlus", 317,
                   tString("<form action=\"") + pk_wa_configDabPlus::kPath +
                       "\" accept-charset=\"UTF-8\"><table border=\"1\" cellpadding=\"3\" cellspacing=\"3\">" + rows +
                       "</form><form action=\"/dab/test.act\" accept-charset=\"UTF-8\">" +
                       H::tr(H::td(H::submit("DAB-Test"), 3)) + "</form></table>");
}
