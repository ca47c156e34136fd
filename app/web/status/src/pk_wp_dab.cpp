/*
 * Builds the DAB page as a table of metric rows, the configured service's id cells, a checkbox for
 * refreshing the list and a service table filled once from calls_.serviceList when the page is
 * built. The embedded script then polls "/ajaxDAB" every ten seconds. Each poll sends any pending
 * rescan or service choice once and then clears it, and writes the answer's metrics into cells
 * found by id. When an answer carries services, the script rebuilds the table body from text
 * nodes. The cell ids in the markup and in kDabScript must match, and the service columns follow
 * the same order in the header, in serviceList and in the script.
 */
#include "pk_wp_dab.h"

#include "core/pk_lang.h"
#include "dab/dab_service.h"
#include "dab_codes.h"
#include "kt/html_escape.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webcore/pk_web_pages.h"

namespace {

using H = pk_web_htmlHelper;

// Every unsigned number passed here is a phrase id, cast to the phrase enum and looked up in the
// current language.
tString dabPhrase(unsigned n) { return pk_lang::get(static_cast<tePkLangPhrase>(n)); }

// Every value cell starts with this phrase. The script reads it back once from idDabCurSid, before
// it overwrites that cell, and shows it for any metric equal to its "no value" marker, so all
// value cells must start with this same text.
const unsigned kInvalid = 68;

// A metrics row filled by the page script: label, value cell, unit and
// description (empty cells where there is none).
struct tMetricRow {
    // Phrase id of the bold label in the first cell, printed with a trailing colon.
    unsigned label;
    // Id of the value cell that dab_rsp writes; it must match an id used in the script.
    const char* id;
    unsigned unit;         // 0: none
    unsigned description;  // 0: none
    // Appended only after a description phrase; a row without a description ignores it.
    const char* range;
};
// Rows in display order after RSSI, whose row is built separately in getPageContent. For example,
// the FIB error row has no unit, so its unit cell becomes "<td/>".
const tMetricRow kMetricRows[] = {
    {159, "idDabSnr", 160, 161, " (0-20)"},
    {46, "idDabFicQ", 47, 48, " (0-100)"},
    {355, "idDabCnr", 357, 358, " (0-54)"},
    {44, "idDabFibErrCnt", 0, 45, ""},
    {52, "idDabCurFreq", 55, 56, ""},
    {53, "idDabCurFreqIdx", 0, 54, " (0-47)"},
    {359, "idDabFftOffset", 0, 360, "."},
    {361, "idDabAntCap", 0, 0, ""},
    {362, "idDabCuLevel", 0, 0, ""},
};

// Empty text gives a self-closed empty cell, so every metric row keeps four columns.
tString optionalCell(const tString& text) { return text.empty() ? tString("    <td/>") : "    <td>" + text + "</td>"; }

// For the SNR entry this gives label 159 with a colon, the cell idDabSnr holding the kInvalid
// phrase, unit 160, and description 161 followed by " (0-20)".
tString metricRow(const tMetricRow& r) {
    return "  <tr>    <td><b>" + dabPhrase(r.label) + ":</b></td>    <td id=\"" + r.id + "\" align=\"left\">" +
           dabPhrase(kInvalid) + "</td>" + optionalCell(r.unit ? dabPhrase(r.unit) : tString()) +
           optionalCell(r.description ? dabPhrase(r.description) + r.range : tString()) + "  </tr>";
}

// extra goes raw into the opening tag, so a caller's text must begin with a space; the default
// adds nothing.
tString valueCell(const char* id, const char* extra = "") {
    return tString("<td id=\"") + id + "\" align=\"left\"" + extra + ">" + dabPhrase(kInvalid) + "</td>";
}

// Polls "/ajaxDAB"; what comes back from the broadcast (labels) becomes
// text nodes, never markup.
const char* const kDabScript =
    "<script type=\"text/javascript\">\r\n"
    "var boRefreshListCyclic=false;var req_dab=null;var selServiceId=0;var selComponentId=0;"
    "var selFrequency=0;var boRescan=false;\r\n"
    "function dab_rescan(){boRescan=true;}\r\n"
    "function selectService(serviceId,componentId,frequency){selServiceId=Number(serviceId);"
    "selComponentId=Number(componentId);selFrequency=Number(frequency);}\r\n"
    "function run_page(){var url='/ajaxDAB?run=1';if(boRefreshListCyclic){url+='&listCyclic=1';}"
    "if(selServiceId&&selComponentId){url+='&sid='+selServiceId+'&cid='+selComponentId+'&freq='+selFrequency;}"
    "if(boRescan){url+='&scan=1';boRescan=false;}"
    "selServiceId=0;selComponentId=0;selFrequency=0;req_dab=comm_requestCallback(url,dab_rsp);}\r\n"
    // Without a receiver the metrics carry their "no value" markers; a cell
    // shows those as the text it was built with ("invalid").
    "var dab_sInvalid=null;\r\n"
    "function dab_set(id,v,bad){var o=document.getElementById(id);"
    "if(dab_sInvalid===null){dab_sInvalid=document.getElementById('idDabCurSid').textContent;}"
    "if(bad!==undefined&&Number(v)===bad){o.textContent=dab_sInvalid;}else if(v){o.textContent=v;}}\r\n"
    "function dab_cell(tr,v){var td=document.createElement('td');var parts=String(v).split('<br>');"
    "for(var i=0;i<parts.length;i++){if(i){td.appendChild(document.createElement('br'));}"
    "td.appendChild(document.createTextNode(parts[i]));}tr.appendChild(td);}\r\n"
    "function dab_rsp(){var d=comm_get_result(req_dab);if(!d){return;}"
    "dab_set('idDabRssi',d.rssi_dBuV,127);dab_set('idDabSnr',d.snr_dB,255);dab_set('idDabFicQ',d.ficq,255);"
    "dab_set('idDabCnr',d.cnr_dB,255);dab_set('idDabFibErrCnt',d.fibErrCnt,255);dab_set('idDabCurFreq',d.curFreq);"
    "dab_set('idDabCurFreqIdx',d.curFreqIdx,255);dab_set('idDabFftOffset',d.fftOffset,127);"
    "dab_set('idDabAntCap',d.antCap);dab_set('idDabCuLevel',d.cuLevel,65535);dab_set('idDabState',d.state);"
    "document.getElementById('idDabCurSid').textContent=d.currentSid?d.currentSid:'invalid';"
    "document.getElementById('idDabCurCid').textContent=d.currentCid?d.currentCid:'invalid';"
    "if(d.services&&d.services.length){var body=document.getElementById('idTblServices');"
    "while(body.firstChild){body.removeChild(body.firstChild);}"
    "d.services.forEach(function(s){if(!(s.serviceId&&s.componentId&&s.ensambleId&&s.freqIndex&&s.frequency&&"
    "s.name)){return;}var tr=document.createElement('tr');"
    "[s.serviceId,s.componentId,s.ensambleId,s.freqIndex,s.frequency,s.name,s.uat,s.spt,s.ASCTy,s.DSCTy]"
    ".forEach(function(v){dab_cell(tr,v);});var td=document.createElement('td');"
    "var b=document.createElement('button');b.innerHTML='ausw&auml;hlen';"
    "b.onclick=function(){selectService(s.serviceId,s.componentId,s.frequency);};td.appendChild(b);"
    "tr.appendChild(td);body.appendChild(tr);});}"
    "setTimeout(run_page,10000);}\r\n"
    "</script>\r\n";

} // namespace

pk_wp_dab::pk_wp_dab(tstPkGeneralMethods* methods, pk_proxy* proxy, const webstatus::tDabCalls& calls)
    : tWebPage("/dab.html"), pk_generic(proxy), methods_(methods), calls_(calls) {}

// The query is ignored: scan and selection reach the receiver only through the script's poll to
// "/ajaxDAB".
tString pk_wp_dab::page(mg_connection* conn, const char*) {
    return pk_web_pages::responseHead_(conn, pk_web_pages::hlDab, tStringList{}, tStringList{}, true, true) +
           getPageContent() + pk_web_pages::responseTail(methods_, false, conn);
}

tString pk_wp_dab::getPageContent() const {
    tString html = "<h1>" + dabPhrase(317) + "</h1><button onclick=\"dab_rescan();\">" + dabPhrase(139) +
                   "</button><br/><table border=\"1\">";
    // The state cell spans two columns. dab_set replaces its starting phrase only when the
    // answer's state is non-empty.
    html += H::tr(H::td("<b>" + dabPhrase(172) + ":</b>") + "<td id=\"idDabState\" align=\"left\" colspan=\"2\">" +
                  dabPhrase(196) + "</td>");
    // The script maps an RSSI of 127 to the invalid text; the range in the description is signed.
    html += H::tr(H::td("<b>" + dabPhrase(136) + ":</b>") + valueCell("idDabRssi") + H::td(dabPhrase(137)) +
                  H::td(dabPhrase(138) + "(-128 - 63)"));
    for (const tMetricRow& r : kMetricRows) html += metricRow(r);
    // One label spans two rows, so this row holds the label, the service-id caption and
    // idDabCurSid, and the next row only the component caption and idDabCurCid. The script writes
    // a literal 'invalid' into either cell when its id is 0.
    html += "<tr><td rowspan=\"2\"><b>" + dabPhrase(363) + ":</b></td>" + H::td(dabPhrase(364)) + valueCell("idDabCurSid") +
            "</tr>";
    html += H::tr(H::td(dabPhrase(365)) + valueCell("idDabCurCid"));
    // The checkbox sets boRefreshListCyclic, which adds listCyclic=1 to each poll so that the
    // answer includes the service list.
    html += H::tr(H::td(dabPhrase(230), 2) +
                  H::td("<input type=\"checkbox\" onclick=\"boRefreshListCyclic = this.checked;\"/>"));
    html += "  <tr>    <td colspan=\"4\">      <table border=\"1\">        <thead>";
    // Ten header cells in the order of serviceList's cells and of the script's per-service array;
    // the trailing button column in each row has no header.
    html += H::tr(H::td(dabPhrase(364)) + H::td(dabPhrase(365)) + H::td(dabPhrase(366)) + H::td(dabPhrase(53)) +
                  H::td(dabPhrase(52) + " [" + dabPhrase(55) + "]") + H::td(dabPhrase(92)) + H::td("UAType") + H::td("Pty") +
                  H::td("ASCTy") + H::td("DSCTy"));
    // These rows reflect the list when the page is built. The script replaces the body only when
    // an answer carries a non-empty list, and it skips any service with a zero id, index or
    // frequency or an empty name, which serviceList does not.
    html += "        </thead>        <tbody id=\"idTblServices\">" + serviceList() +
            "        </tbody>      </table>    </td>  </tr></table>";
    return html + kDabScript;
}

// No rows when no service-list callback is set; null entries in the list are skipped.
tString pk_wp_dab::serviceList() const {
    tDabServiceList list;
    if (!calls_.serviceList) return tString();
    calls_.serviceList(&list);
    tString rows;
    for (const tDabService* s : list.services) {
        if (!s) continue;
        // Only the broadcast name is HTML-escaped. The button hands sid, cid and frequency to the
        // script's selectService, which just stores them until the next poll sends them.
        rows += H::tr(H::td(tString::fromUInt(s->sid)) + H::td(tString::fromUInt(s->cid)) +
                      H::td(tString::fromUInt(s->eid)) + H::td(tString::fromUInt(s->fIdx)) +
                      H::td(tString::fromUInt(s->frequency)) + H::td(kt::htmlEscape(s->name)) +
                      H::td(webstatus::dabUserApplications(*s)) + H::td(webstatus::dabProgrammeTypeText(s->pty)) +
                      H::td(webstatus::dabAudioComponentText(s->componentFlags)) +
                      H::td(webstatus::dabDataComponentText(s->componentFlags)) +
                      H::td("<button onclick=\"selectService(" + tString::fromUInt(s->sid) + "," +
                            tString::fromUInt(s->cid) + "," + tString::fromUInt(s->frequency) +
                            ");\">ausw&auml;hlen</button>"));
    }
    return rows;
}
