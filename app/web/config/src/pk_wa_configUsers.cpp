/*
 * Handles the user administration forms, which only admins with the configuration right may send.
 * Each POST runs the subclass's handle with the requester's id and query, then always redirects
 * back to the user page. roleOf and rightsOf describe the requester for the removal and change
 * checks, and the change handler only writes rights, name and role once those checks pass.
 */
#include "webconfig/pk_wa_configUsers.h"

#include "core/device_events.h"
#include "core/dfi_ovra_log.h"
#include "web/mg_session.h"
#include "web/tWebQuery.h"
#include "webconfig/user_admin.h"

namespace {

constexpr size_t kMaxNameLength = 64;

} // namespace

// Registered for POST only, with the user page as its target.
pk_wa_configUserBase::pk_wa_configUserBase(const char* path, pk_proxy* owner, tstPkGeneralMethods* methods,
                                           const webconfig::tConfigPageCalls& calls)
    : tWebAction(path, kTarget, POST), pk_generic(owner), methods_(methods), calls_(calls) {}

bool pk_wa_configUserBase::isAllowed(mg_connection* conn) { return allowedFor(mg_session_getUserId(conn)); }

// Both the configuration right and admin status are needed, and a missing callback denies.
bool pk_wa_configUserBase::allowedFor(int user) const {
    return methods_->user_hasRight && methods_->user_hasRight(user, rightConfig) && methods_->user_isAdmin &&
           methods_->user_isAdmin(user);
}

// A request without a query string is handled as "". The redirect follows whether or not the
// handler refused.
void pk_wa_configUserBase::handleActionPost(mg_connection* conn) {
    const mg_request_info* ri = mg_get_request_info(conn);
    handle(mg_session_getUserId(conn), ri && ri->query_string ? ri->query_string : "");
    mg_session_redirect(conn, kTarget);
}

// The first matching check wins in this order. For example, a user for whom both user_isLu and
// user_isAdmin hold gets roleLu.
uint32_t pk_wa_configUserBase::roleOf(int user) const {
    if (methods_->user_isLu && methods_->user_isLu(user)) return roleLu;
    if (calls_.userIsReseller && calls_.userIsReseller(user)) return roleReseller;
    if (methods_->user_isAdmin && methods_->user_isAdmin(user)) return roleAdmin;
    return roleUser;
}

// Collects only the rights that have a column in kRightColumns.
uint32_t pk_wa_configUserBase::rightsOf(int user) const {
    uint32_t rights = 0;
    for (const webconfig::tRightColumn& c : webconfig::kRightColumns)
        if (methods_->user_hasRight && methods_->user_hasRight(user, c.right)) rights |= c.right;
    return rights;
}

void pk_wa_configUserBase::footer(const tString& text) const {
    if (methods_->addDeviceEvent) methods_->addDeviceEvent(PK_EVENT_WEB_FOOTER_MESSAGE, {text});
}

void pk_wa_configUserBase::save(const char* reason) const {
    if (methods_->saveConfig) methods_->saveConfig(reason);
}

// The query is ignored: each add creates an account named "newUser".
void pk_wa_configUserAdd::handle(int, const char*) {
    if (!methods_->user_add) return;
    methods_->user_add("newUser");
    save("user add");
}

void pk_wa_configUserRemove::handle(int requester, const char* query) {
    if (!methods_->user_remove) return;
    // A missing userId targets handle 0, which refuseRemoval then judges.
    const int target = tWebQuery(query).valueIntDef("userId", 0);
    const tString refusal =
        webconfig::refuseRemoval(webconfig::listedAccounts(calls_), requester, roleOf(requester), target);
    if (!refusal.empty()) {
        dfi_ovra_log("wCnf: removing user %d refused: %s", target, refusal.c_str());
        footer("removing user refused: " + refusal);
        return;
    }
    methods_->user_remove(target);
    save("user remove");
}

void pk_wa_configUserChange::handle(int requester, const char* query) {
    if (!methods_->user_ChangeUserName || !methods_->user_setRight || !methods_->user_setRole) return;
    const tWebQuery q(query);
    const int target = q.valueIntDef("userId", 0);
    const tString name = q.value("name").trim();
    const std::vector<webconfig::tAccount> accounts = webconfig::listedAccounts(calls_);
    // Stays roleUser when the target is not among the listed accounts.
    uint32_t storedRole = roleUser;
    for (const webconfig::tAccount& a : accounts)
        if (a.handle == target) storedRole = a.user.role;

    const uint32_t requesterRole = roleOf(requester);
    // The requester's roleLu status is passed to submittedRole along with the stored role.
    const uint32_t newRole = webconfig::submittedRole(q.value("role"), storedRole, requesterRole == roleLu);
    uint32_t newRights = 0;
    // An unticked or missing checkbox clears that column's right.
    for (const webconfig::tRightColumn& c : webconfig::kRightColumns)
        if (q.checkboxChecked(c.field)) newRights |= c.right;
    // Rights outside the table's columns stay as they are.
    for (const webconfig::tAccount& a : accounts)
        if (a.handle == target) newRights |= a.user.rights & ~webconfig::kTableRightsMask;

    tString refusal =
        webconfig::refuseChange(accounts, requester, requesterRole, rightsOf(requester), target, newRole, newRights);
    // The name is checked only after the role and rights checks have passed, so they report first.
    if (refusal.empty() && (name.empty() || name.size() > kMaxNameLength)) refusal = "invalid name";
    if (!refusal.empty()) {
        dfi_ovra_log("wCnf: changing user %d refused: %s", target, refusal.c_str());
        footer("changing user refused: " + refusal);
        return;
    }
    // A false result is reported as a duplicate name. The config is saved, but rights and role are
    // left unchanged.
    if (!methods_->user_ChangeUserName(target, name)) {
        footer("user with this name allready exists");
        save("user cfg");
        return;
    }
    // Every column's right is set, and bits outside the columns are not written here.
    for (const webconfig::tRightColumn& c : webconfig::kRightColumns)
        methods_->user_setRight(target, c.right, (newRights & c.right) != 0);
    footer("user data successful changed");
    // The role is written only when it differs from the stored one.
    if (newRole != storedRole) methods_->user_setRole(target, static_cast<teUserRole>(newRole));
    save("user cfg");
}
