#pragma once
// Who may do what to a web account from the user table.  The table's
// actions ask here before they call the controller, so the rules hold
// whatever a crafted request sends:
//  - only listed accounts (never the built-in service accounts) are changed;
//  - nobody changes an account whose role ranks above their own
//    (user 1 < administrator 2 < reseller 64 < maker service 73);
//  - nobody changes their own role or rights, nor removes their own account;
//  - nobody grants a right they do not hold themselves (a right the account
//    holds already may stay or go);
//  - the last listed administrator is neither removed nor demoted;
//  - a submitted role text names a role only as "admin", "user" and, from a
//    maker service user, "lu"; any other text, the stored role's own name
//    included, keeps the stored role.
#include <cstdint>
#include <vector>

#include "core/pk_lang.h"
#include "core/pk_user.h"
#include "kt/tString.h"
#include "webconfig/config_page_calls.h"

namespace webconfig {

struct tAccount {
    int handle = 0;
    pk_user user;
};

// The right columns of the user table, in the order they are shown and set.
struct tRightColumn {
    const char* field;
    teUserRight right;
    tePkLangPhrase tooltip;
    tePkLangPhrase header;
};
extern const tRightColumn kRightColumns[7];
constexpr uint32_t kTableRightsMask =
    rightSched | rightUpdate | rightConfig | rightLog | rightEvents | rightImages | rightSysImages;

// The listed accounts in the store's order.
std::vector<tAccount> listedAccounts(const tConfigPageCalls& calls);

// The role the table's drop-down shows for role.
const char* roleName(uint32_t role);
bool isAdminRole(uint32_t role);

// The role a submitted text leaves the account with.
uint32_t submittedRole(const tString& text, uint32_t storedRole, bool requesterIsMaker);

// Why a change is refused; empty when it is allowed.  requesterRole is the
// rank of the session's user (roleUser for none), requesterRights the
// rights it holds.
tString refuseChange(const std::vector<tAccount>& accounts, int requester, uint32_t requesterRole,
                     uint32_t requesterRights, int target, uint32_t newRole, uint32_t newRights);
tString refuseRemoval(const std::vector<tAccount>& accounts, int requester, uint32_t requesterRole, int target);

} // namespace webconfig
