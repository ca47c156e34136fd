/*
 * Holds the rules behind the user administration actions. They list the accounts that persist and
 * map roles to their form names. They read a submitted role and decide whether a change or removal
 * is refused. Each refusal function returns an empty string to allow and a short reason otherwise.
 * Both refusals first check, through refuseTarget, that the target is listed and does not outrank
 * the requester.
 */
#include "webconfig/user_admin.h"

#include <algorithm>

namespace webconfig {

// Each entry holds a form field name, its right bit and two phrases.
const tRightColumn kRightColumns[7] = {
    {"rightSched", rightSched, 141, 142},   {"rightUpdate", rightUpdate, 199, 200},
    {"rightConfig", rightConfig, 463, 462}, {"rightLog", rightLog, 465, 464},
    {"rightEvents", rightEvents, 467, 466}, {"rightImages", rightImages, 470, 468},
    {"rightSysImages", rightSysImages, 596, 469},
};

namespace {

// Linear search by handle; the pointer stays valid only while the vector is not changed.
const tAccount* findAccount(const std::vector<tAccount>& accounts, int handle) {
    for (const tAccount& a : accounts)
        if (a.handle == handle) return &a;
    return nullptr;
}

// Counts admin, reseller and lu roles, the ones isAdminRole accepts.
size_t adminCount(const std::vector<tAccount>& accounts) {
    return static_cast<size_t>(
        std::count_if(accounts.begin(), accounts.end(), [](const tAccount& a) { return isAdminRole(a.user.role); }));
}

// The common part of both refusals: the account exists, is listed and does
// not outrank the requester.
tString refuseTarget(const tAccount* target, uint32_t requesterRole) {
    if (!target) return "no such user";
    // Ranks compare as plain numbers: a larger role value outranks a smaller one.
    if (target->user.role > requesterRole) return "user outranks you";
    return tString();
}

} // namespace

// userAt is called with 0, 1, 2 and so on until it returns false; only persisted accounts are
// kept.
std::vector<tAccount> listedAccounts(const tConfigPageCalls& calls) {
    std::vector<tAccount> accounts;
    if (!calls.userAt) return accounts;
    tAccount a;
    for (unsigned i = 0; calls.userAt(i, &a.user, &a.handle); ++i)
        if (a.user.persist) accounts.push_back(a);
    return accounts;
}

const char* roleName(uint32_t role) {
    switch (role) {
    case roleAdmin: return "admin";
    case roleUser: return "user";
    case roleReseller: return "reseller";
    case roleLu: return "lu";
    default: return "";
    }
}

bool isAdminRole(uint32_t role) { return role == roleAdmin || role == roleReseller || role == roleLu; }

// Resubmitting the stored role's name keeps it, even reseller or lu. Any other text, including
// "reseller", keeps the stored role. "lu" is granted only to a maker requester; for example, "lu"
// from a non-maker on a user account stays roleUser.
uint32_t submittedRole(const tString& text, uint32_t storedRole, bool requesterIsMaker) {
    if (text == roleName(storedRole)) return storedRole;
    if (text == "admin") return roleAdmin;
    if (text == "user") return roleUser;
    if (text == "lu" && requesterIsMaker) return roleLu;
    return storedRole;
}

tString refuseChange(const std::vector<tAccount>& accounts, int requester, uint32_t requesterRole,
                     uint32_t requesterRights, int target, uint32_t newRole, uint32_t newRights) {
    const tAccount* account = findAccount(accounts, target);
    const tString refusal = refuseTarget(account, requesterRole);
    if (!refusal.empty()) return refusal;
    const bool changesAccess = newRole != account->user.role || newRights != account->user.rights;
    // The own account may be resubmitted unchanged, but not with a different role or rights.
    if (target == requester && changesAccess) return "own role and rights cannot be changed";
    if (newRole > requesterRole) return "role above your own";
    // Bits the account already holds may stay. Added bits must be held by the requester: account
    // 0b01, requester 0b10, new 0b11 gives 0b11 & ~0b01 & ~0b10 = 0 and passes, while new 0b100 is
    // refused.
    if (newRights & ~account->user.rights & ~requesterRights) return "a right you do not hold";
    // Demoting an admin-level account is refused when it is the only one listed.
    if (isAdminRole(account->user.role) && !isAdminRole(newRole) && adminCount(accounts) == 1)
        return "the last administrator cannot be demoted";
    return tString();
}

tString refuseRemoval(const std::vector<tAccount>& accounts, int requester, uint32_t requesterRole, int target) {
    const tAccount* account = findAccount(accounts, target);
    const tString refusal = refuseTarget(account, requesterRole);
    if (!refusal.empty()) return refusal;
    if (target == requester) return "own account cannot be removed";
    // The same last-administrator rule as for a change, counted over the listed accounts.
    if (isAdminRole(account->user.role) && adminCount(accounts) == 1) return "the last administrator cannot be removed";
    return tString();
}

} // namespace webconfig
