// The user section: the password dialog for everyone and, for
// administrators, the table of web users with its three actions.
#include "core/pk_lang.h"
#include "webcore/pk_web_htmlDropDown.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webconfig/pk_wp_config.h"
#include "webconfig/pk_wp_configPassword.h"
#include "webconfig/user_admin.h"

using H = pk_web_htmlHelper;

namespace {

// Options without values: the form submits the text.  A reseller or maker
// service row keeps its own role shown, so saving the row keeps it.
tString roleSelection(uint32_t role, bool viewerIsMaker) {
    pk_web_htmlDropDown d("role", 1);
    d.addOption("admin", role == roleAdmin);
    d.addOption("user", role == roleUser);
    // The "lu" option is offered to maker viewers, or when the row's user already has that role so
    // the current role stays selectable.
    if (viewerIsMaker || role == roleLu) d.addOption("lu", role == roleLu);
    // "reseller" is never offered as a new choice; it appears only, preselected, on a row that
    // already has it.
    if (role == roleReseller) d.addOption("reseller", true);
    return d.pk_web_htmlHelper(true);
}

// The form to "/config/userChange.act" opens in the returned row and closes after the submit cell.
// The remove cell therefore holds a separate form, and both forms carry the account handle as
// hidden "userId".
tString userRow(const webconfig::tAccount& a, bool viewerIsMaker) {
    tString cells = H::td(H::inputText("name", a.user.name) + H::inputHiddenInt("userId", a.handle));
    cells += H::td(roleSelection(a.user.role, viewerIsMaker));
    for (const webconfig::tRightColumn& c : webconfig::kRightColumns)
        cells += H::td(H::inputCheckBox(c.field, (a.user.rights & c.right) == c.right));
    cells += H::td(H::submitImage("/web/submit.svg", 16, 16, pk_lang::get(459))) + "</form>";
    cells += H::td("<form action=\"/config/userRemove.act\" accept-charset=\"UTF-8\">" +
                   H::submitImage("/web/remove.svg", 16, 16, pk_lang::get(460)) +
                   H::inputHiddenInt("userId", a.handle) + "</form>");
    return "<tr><form action=\"/config/userChange.act\" accept-charset=\"UTF-8\">" + cells + "</tr>";
}

} // namespace

tString pk_wp_config::userManagement(const tCfgViewer& viewer) const {
    // Every viewer gets the password dialog; only administrators also get the user table.
    tString content = userManagementChPwDialog(viewer.conn);
    if (viewer.admin) {
        tString header = H::th(pk_lang::get(92)) + H::th(pk_lang::get(19));
        // Builds one header per entry of kRightColumns, in the same order userRow uses for its
        // checkboxes, with the tooltip phrase in the title attribute.
        for (const webconfig::tRightColumn& c : webconfig::kRightColumns)
            header += "<th title=\"" + H::htmlAttr(pk_lang::get(c.tooltip)) + "\">" + pk_lang::get(c.header) + "</th>";
        tString rows = H::tr(header);
        // The maker flag decides whether each row offers the "lu" role.
        for (const webconfig::tAccount& a : webconfig::listedAccounts(calls_)) rows += userRow(a, viewer.makerService);
        rows += "<tr><form action=\"/config/userAdd.act\" accept-charset=\"UTF-8\">" +
                H::td(H::submitImage("/web/add.svg", 16, 16, pk_lang::get(461))) + "</form></tr>";
        content += "<h3>" + pk_lang::get(308) + "</h3><table>" + rows + "</table>";
    }
    return section("idAncUserMgmt", 303, content);
}
