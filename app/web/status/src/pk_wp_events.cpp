/*
 * Renders the events page for users passing isAllowed. It shows a form with one checkbox per event
 * type 1 to 6 and level 0 to 2, each checked as selected_ reports, then the journal fetched
 * through journal_. The journal is sorted by the choice checkSorting took from a link's "sort"
 * query; that choice is an atomic shared by all requests, stored by page() before getPageContent
 * reads it. Each event row shows its times, id, count, type and escaped text, optional unfoldable
 * sub-events, and an image link when a matching file exists under workDir_'s "events/" folder.
 */
#include "pk_wp_events.h"

#include "core/pk_lang.h"
#include "file_texts.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"
#include "protocol/pk_messageEvents.h"
#include "web/tWebQuery.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webcore/pk_web_pages.h"

using H = pk_web_htmlHelper;

namespace {

tString phrase(unsigned n) { return pk_lang::get(n); }

constexpr unsigned kLevels = 3;  // error, warning, notification
// The type range shown in the form, inclusive. Checkboxes are named evntCfgT<type>C<level>, for
// example evntCfgT3C1 for type 3 at level 1.
constexpr unsigned kFirstType = 1, kLastType = 6;

// Each key gets two arrow links; the key plus "Top" or "Bottom" forms one of the six values
// checkSorting accepts, for example idTop and idBottom.
tString sortLinks(const char* key) {
    const tString k(key);
    return "&nbsp;<a href=\"/events.html?sort=" + k + "Top\">&uArr;</a>&nbsp;<a href=\"/events.html?sort=" + k +
           "Bottom\">&dArr;</a>";
}

// j is the one-based row number that makes the ids unique. "+" shows list idEvnt<j> and the "-"
// button and hides itself; "-" does the reverse. Sub-event texts are escaped.
tString subEventButtons(unsigned j, const tStringList& subEvents) {
    const tString n = tString::fromUInt(j);
    tString out = "<button style=\"display:block\" id=\"idEvntBtnMax" + n +
                  "\" onclick=\"document.getElementById('idEvnt'+" + n +
                  ").style.display='block'; document.getElementById('idEvntBtnMin'+" + n +
                  ").style.display='block'; this.style.display='none';\">+</button>"
                  "<button style=\"display:none\" id=\"idEvntBtnMin" + n +
                  "\" onclick=\"document.getElementById('idEvnt'+" + n +
                  ").style.display='none'; document.getElementById('idEvntBtnMax'+" + n +
                  ").style.display='block'; this.style.display='none';\">-</button><ul id= \"idEvnt" + n +
                  "\" style=\"display:none\">";
    for (const tString& s : subEvents) out += "<li>" + H::htmlText(s) + "</li>";
    return out + "</ul>";
}

} // namespace

pk_wp_events::pk_wp_events(tstPkGeneralMethods* methods, tJournal journal, tSelected selected, const tString& workDir)
    : tWebPage("/events.html"), methods_(methods), journal_(journal), selected_(selected), workDir_(workDir) {
    // The trailing slash lets workDir_ + "events/" form a path; an empty directory stays empty,
    // giving the relative "events/".
    if (!workDir_.empty() && workDir_.back() != '/') workDir_ += "/";
}

bool pk_wp_events::isAllowed(mg_connection* conn) { return webstatus::userHasRight(methods_, conn, 32); }

tString pk_wp_events::page(mg_connection* conn, const char* query) {
    // The sort choice is stored first, so the link the user clicked already applies to this
    // answer.
    checkSorting(query);
    return pk_web_pages::responseHead_(conn, pk_web_pages::hlEvents, {}, {}, true, true) + getPageContent() +
           pk_web_pages::responseTail(methods_, false, conn);
}

// A null query or an unknown or missing value leaves the stored choice; the six accepted values
// map to 1 through 6 in array order.
void pk_wp_events::checkSorting(const char* query) {
    if (!query) return;
    static const char* const values[] = {"firstOccurenceTop", "firstOccurenceBottom", "lastOccurenceTop",
                                         "lastOccurenceBottom", "idTop", "idBottom"};
    const tString value = tWebQuery(query).value("sort");
    for (int i = 0; i < 6; ++i)
        if (value == values[i]) sorting_.store(i + 1);
}

// The id links sort by last occurrence, as they always did: ids grow with
// each new event, so the newest events still come first.
int pk_wp_events::criterion(int selection) {
    // For example, idTop (5) gives the same criterion as lastOccurenceTop (3), namely 2; 0,
    // meaning nothing chosen yet, gives -1.
    switch (selection) {
    case 1: return 0;
    case 2: return 1;
    case 3:
    case 5: return 2;
    case 4:
    case 6: return 3;
    default: return -1;
    }
}

tString pk_wp_events::getPageContent() const {
    tString out = "<h1>" + phrase(40) + "</h1>";
    // Without both callbacks, only the heading is shown.
    if (!journal_ || !selected_) return out;
    pk_messageEventsRsp journal(4);
    journal_(&journal);
    // With no valid choice yet, the journal keeps the order it arrived in.
    const int by = criterion(sorting_.load());
    if (by >= 0) journal.sort(by);

    out += "<h3>" + phrase(119) + "</h3><form action=\"/event/configEvents.act\"><table border=\"1\"><tr><th>" +
           phrase(190);
    // Phrase ids for the three levels in level order; each header cell is coloured by
    // categoryColor of the same index.
    static const unsigned levelPhrases[kLevels] = {35, 203, 114};
    for (unsigned l = 0; l < kLevels; ++l)
        out += tString("</th><th bgcolor=\"") + pk_messageEventsRsp::categoryColor(l) + "\">" +
               phrase(levelPhrases[l]);
    out += "</th></tr>";
    for (unsigned t = kFirstType; t <= kLastType; ++t) {
        out += tString("<tr><td>") + pk_messageEvent::typeName(t) + "</td>";
        for (unsigned l = 0; l < kLevels; ++l)
            out += "<td>" +
                   H::inputCheckBox("evntCfgT" + tString::fromUInt(t) + "C" + tString::fromUInt(l),
                                    selected_(static_cast<uint16_t>(t), static_cast<uint8_t>(l))) +
                   "</td>";
        out += "</tr>";
    }
    // The header closes the selection table and the form before opening the journal table.
    out += eventTableHeader();

    // Stops at the first index for which getEvent returns null; i + 1 numbers the sub-event ids.
    for (unsigned i = 0; const pk_messageEvent* e = journal.getEvent(i); ++i) {
        const tString color = pk_messageEventsRsp::categoryColor(e->cat);
        // A category without a colour gets no bgcolor on its two time cells.
        const tString bg = color.empty() ? tString() : " bgcolor=\"" + color + "\"";
        out += "<tr><td" + bg + ">" + webstatus::timeText(e->first) + "</td><td" + bg + ">" +
               webstatus::timeText(e->last) + "</td><td>" + tString::fromUInt(e->id) + "</td><td>" +
               tString::fromUInt(e->occ) + "</td><td>" + pk_messageEvent::typeName(e->type) + "</td><td>" +
               H::htmlText(e->text) + "</td><td>";
        if (!e->subEvents.empty()) out += subEventButtons(i + 1, e->subEvents);
        out += "</td><td>";
        if (!e->refImage.empty()) {
            // The link is written only when the name passes isSafeBaseName and the file exists
            // under events/. The name is made a JS string and then attribute-escaped, because it
            // sits inside an onclick attribute.
            const tString name = tString("evtId" + tString::fromUInt(e->id) + "_" + e->refImage).fileName();
            if (kt::isSafeBaseName(name) && tFileInfo::exists((workDir_ + "events/" + name).c_str()))
                out += "<a href=\"#\" onclick=\"window.open('/file/events/" + H::htmlAttr(H::jsString(name)) +
                       "', '', 'scrollbars=0, width=600, height=800');\">IMG</a>";
        }
        out += "</td></tr>";
    }
    return out + "</table>";
}

// Eight header columns matching the row cells, with sort links on the first three. The clear
// button posts clearEvents and then reloads the page.
tString pk_wp_events::eventTableHeader() {
    return "</table>" + H::submitDefault() +
           "</form><br><button type=\"button\" onclick=\"comm_action( 'clearEvents', {evtType: 'all' }, function( "
           "data ) { location.href = '/events.html'; } );\">" +
           phrase(38) + "</button><h3>" + phrase(39) +
           "</h3><table border=\"1\" cellpadding=\"3\" cellspacing=\"3\"><tr><th>" + phrase(41) +
           sortLinks("firstOccurence") + "</th><th>" + phrase(42) + sortLinks("lastOccurence") + "</th><th>" +
           phrase(59) + sortLinks("id") + "</th><th>&Sigma;</th><th>" + phrase(190) + "</th><th>" + phrase(37) +
           "</th><th>" + phrase(173) + "</th><th>" + phrase(131) + "</th></tr>";
}
