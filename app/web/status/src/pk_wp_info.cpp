/*
 * Serves "/info.html" by joining the page head, the content and the page tail into one string. The
 * content shows the version table, with each text HTML-escaped, links to the release notes, and
 * the serial number from the function pointer given at construction. The self-information link
 * appears only when page() finds that the user has rightImages.
 */
#include "pk_wp_info.h"

#include "core/pk_lang.h"
#include "core/pk_user.h"
#include "webstatus/status_calls.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webcore/pk_web_pages.h"

using H = pk_web_htmlHelper;

namespace {
tString infoPhrase(unsigned n) { return pk_lang::get(n); }
} // namespace

tString pk_wp_info::page(mg_connection* conn, const char*) {
    return pk_web_pages::responseHead_(conn, pk_web_pages::hlInfo, {}, {}, true, true) +
           getPageContent(webstatus::userHasRight(methods_, conn, rightImages)) +
           pk_web_pages::responseTail(methods_, false, conn);
}

tString pk_wp_info::getPageContent(bool offerSelfInfo) const {
    tVersionTable versions;
    // Without the method table or its version getter, the table has only its header row.
    if (methods_ && methods_->versionInformation) versions = methods_->versionInformation(false);
    // The self-information link sends 'ajxSlfInfo' and returns false, so the browser does not
    // follow its "/" href.
    tString out = "<h1>" + infoPhrase(66) + "</h1>\r\n" +
                  (offerSelfInfo ? "<h2><a href=\"/\" onclick=\"comm_action( 'ajxSlfInfo', {task:'show'}, null ); "
                                   "return false;\" >self info</a></h2>"
                                 : "") +
                  "<h2>" + infoPhrase(51) + "</h2><a href=\"/web/doc/luvorn.core.release_de.pdf\">" + infoPhrase(487) +
                  "</a><br/><a href=\"/web/doc/luvorn.core.release_en.pdf\">" + infoPhrase(488) +
                  "</a><br/><table>\r\n<tr>\r\n <th>" + infoPhrase(4) + "</th>\r\n <th>" + infoPhrase(190) +
                  "</th>\r\n <th>" + infoPhrase(202) + "</th>\r\n</tr>\r\n<tr>\r\n";
    // Version texts come from files and devices (the radio firmware, the kernel).
    for (const tVersionRow& row : versions)
        out += "<tr>" + H::td(H::htmlText(row.category)) + H::td(H::htmlText(row.component)) +
               H::td(H::htmlText(row.version)) + "</tr>";
    out += "</table>\r\n";
    // Without a serial function, the serial shows as 0.
    const uint32_t serial = serial_ ? serial_() : 0;
    out += H::h(infoPhrase(6), 2) +
           H::table(H::tr(H::td(infoPhrase(155)) + H::td(infoPhrase(5) + ":") + H::td(tString::fromUInt(serial))));
    return out;
}
