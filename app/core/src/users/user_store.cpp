/*
 * Keeps the user accounts in memory behind lock_ and gives each a handle from an increasing
 * counter, which callers use in place of the account; handle 0 never names one. Built-in accounts
 * come from kBuiltIns via setUsersInitialValues_ts and accept BUILTIN_DEFAULT_PASSWORD until
 * changed. readUserSettings appends stored users and applies changed passwords only to built-ins
 * already present, so it must run after setUsersInitialValues_ts for those to take effect;
 * writeUserSettings writes both sections back. Methods ending in _ts take lock_ themselves, and a
 * changed or upgraded password sets saveRequired_, which users_takeSaveRequired_ts reads and
 * clears.
 */
#include "core/user_store.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

#include "core/dfi_ovra_log.h"
#include "core/password_hash.h"
#include "kt/tXML.h"

namespace {

// The name doubles as the account's builtIn marker and as the name attribute in the built-in
// section.
struct BuiltIn {
    const char* name;
    uint32_t role;
    uint32_t rights;
};
const BuiltIn kBuiltIns[] = {
    {"lu", roleLu, rightAll},
    {"ry", roleReseller, 0x1fff},
};

// The element that keeps a built-in account's changed password: not a "user"
// element, which an older program would read as a second account.
constexpr const char* BUILTIN_SECTION = "builtinUsers";

bool parseBool(const tString& text) {
    const tString l = text.trim().toLower();
    return l == "true" || l == "1";
}

} // namespace

tUserStore::tUserStore() = default;
tUserStore::~tUserStore() = default;

// Callers hold lock_. The counter is not reset by users_clear_ts, so a handle from before a clear
// matches no later account.
void tUserStore::append(pk_user user, const char* builtIn) {
    auto a = std::make_unique<Account>();
    a->user = std::move(user);
    a->handle = ++lastHandle_;
    a->builtIn = builtIn;
    accounts_.push_back(std::move(a));
}

void tUserStore::setUsersInitialValues_ts() {
    tLockGuard lock(lock_, "setUsersInitialValues_ts");
    for (const BuiltIn& b : kBuiltIns) {
        pk_user u;
        u.name = b.name;
        u.role = b.role;
        u.rights = b.rights;
        // Until its owner chooses a password the first log-in leads to the password page.
        u.pwMatchRules = false;
        append(u, b.name);
    }
}

tUserStore::Account* tUserStore::find(int handle) {
    if (handle == 0) return nullptr;
    for (auto& a : accounts_)
        if (a->handle == handle) return a.get();
    return nullptr;
}

bool tUserStore::nameTaken(const tString& name, const Account* except) const {
    for (const auto& a : accounts_)
        if (a.get() != except && a->user.name == name) return true;
    return false;
}

// Called with lock_ held, since it may rewrite the account. An unchanged built-in opens only with
// BUILTIN_DEFAULT_PASSWORD; every other account is checked against its stored hash.
bool tUserStore::passwordOpens(Account& a, const tString& password) {
    if (a.builtIn && !a.builtInChanged) {
        const size_t n = std::strlen(BUILTIN_DEFAULT_PASSWORD);
        return password.size() == n && CRYPTO_memcmp(password.data(), BUILTIN_DEFAULT_PASSWORD, n) == 0;
    }
    switch (passwordMatches(password, a.user.passphraseCipher)) {
    case tPasswordMatch::No: return false;
    case tPasswordMatch::Yes: return true;
    // A legacy match is rehashed and marked for saving; if hashing fails the old text stays and
    // the log-in still succeeds.
    case tPasswordMatch::YesLegacy: {
        const tString upgraded = passwordHash(password);
        if (!upgraded.empty()) {
            a.user.passphraseCipher = upgraded;
            saveRequired_ = true;
        }
        return true;
    }
    }
    return false;
}

void tUserStore::readUserSettings(tXML* xml) {
    if (!xml) return;
    // The queries run before lock_ is taken, which guards only the accounts.
    const std::vector<tXMLNode> users = xml->select("/ovra/users/user");
    const std::vector<tXMLNode> builtIns = xml->select("/ovra/%s/account", BUILTIN_SECTION);
    tLockGuard lock(lock_, "readUserSettings");
    for (const tXMLNode& n : users) {
        pk_user u;
        u.name = n.attrUTF8("name");
        u.role = static_cast<uint32_t>(n.attrIntDef("role", roleUser));
        u.rights = static_cast<uint32_t>(n.attrIntDef("rights", 0));
        u.passphraseCipher = n.attr("passphraseCipher");
        // Only "true" or "1", ignoring case and surrounding spaces, count as true; a missing
        // attribute gives false.
        u.pwMatchRules = parseBool(n.attr("pwMatchRules"));
        u.persist = true;
        append(u, nullptr);
    }
    for (const tXMLNode& n : builtIns) {
        const tString name = n.attrUTF8("name");
        const tString cipher = n.attr("passphraseCipher");
        Account* target = nullptr;
        for (auto& a : accounts_)
            if (a->builtIn && name == a->builtIn) target = a.get();
        if (!target || cipher.empty()) {
            dfi_ovra_log("cfg: stored password for unknown built-in account ignored");
            continue;
        }
        target->user.passphraseCipher = cipher;
        // A stored built-in password is treated like one its owner chose.
        target->user.pwMatchRules = true;
        target->builtInChanged = true;
    }
}

void tUserStore::writeUserSettings(const tXMLNode& root) {
    if (!root) return;
    const tXMLNode users = root.addChildUTF8("users");
    tXMLNode builtIns;
    pk_user u;
    // lock_ is held only while one account is copied and the size is re-read each round, so the
    // XML is built unlocked.
    for (unsigned i = 0;; ++i) {
        const char* builtIn = nullptr;
        bool builtInChanged = false;
        {
            tLockGuard lock(lock_, "writeUserSettings");
            if (i >= accounts_.size()) break;
            u = accounts_[i]->user;
            builtIn = accounts_[i]->builtIn;
            builtInChanged = accounts_[i]->builtInChanged;
        }
        // Persisted accounts are written whole; a non-persisted built-in is written, as name and
        // hash only, once its password has changed.
        if (u.persist) {
            const tXMLNode e = users.addChildUTF8("user");
            e.setAttrUTF8("name", u.name.c_str());
            e.setAttrUTF8("passphraseCipher", u.passphraseCipher.c_str());
            e.setAttrUTF8("role", std::to_string(u.role).c_str());
            e.setAttrUTF8("rights", std::to_string(u.rights).c_str());
            e.setAttrUTF8("pwMatchRules", u.pwMatchRules ? "true" : "false");
        } else if (builtIn && builtInChanged) {
            if (!builtIns) builtIns = root.addChildUTF8(BUILTIN_SECTION);
            const tXMLNode e = builtIns.addChildUTF8("account");
            e.setAttrUTF8("name", builtIn);
            e.setAttrUTF8("passphraseCipher", u.passphraseCipher.c_str());
        }
    }
}

void tUserStore::users_clear_ts() {
    tLockGuard lock(lock_, "users_clear_ts");
    accounts_.clear();
}

bool tUserStore::users_get_ts(unsigned int index, pk_user* copy, int* handle) {
    if (!copy) return false;
    tLockGuard lock(lock_, "users_get_ts");
    if (index >= accounts_.size()) return false;
    *copy = accounts_[index]->user;
    if (handle) *handle = accounts_[index]->handle;
    return true;
}

// Hashing runs under lock_. Accounts sharing a name are tried in order and the first the password
// opens wins; 0 means no match.
int tUserStore::users_authorize_ts(const tString& name, const tString& password) {
    tLockGuard lock(lock_, "users_authorize_ts");
    for (auto& a : accounts_)
        if (a->user.name == name && passwordOpens(*a, password)) return a->handle;
    return 0;
}

tString tUserStore::users_getUserName_ts(int handle) {
    tLockGuard lock(lock_, "users_getUserName_ts");
    const Account* a = find(handle);
    return a ? a->user.name : tString();
}

bool tUserStore::users_hasRight_ts(int handle, teUserRight mask) {
    tLockGuard lock(lock_, "users_hasRight_ts");
    const Account* a = find(handle);
    // Every bit of mask must be set. Example: rights 0b100 with mask 0b101 give false.
    return a && (a->user.rights & mask) == mask;
}

bool tUserStore::users_pwIsSafe_ts(int handle) {
    tLockGuard lock(lock_, "users_pwIsSafe_ts");
    const Account* a = find(handle);
    return a && a->user.pwMatchRules;
}

// Role and rights in decimal, then the digest of the stored hash. Example: role 2 and rights 5
// give "2:5:" plus the digest, so a change of role, rights or password changes the stamp.
tString tUserStore::users_sessionStamp_ts(int handle) {
    tLockGuard lock(lock_, "users_sessionStamp_ts");
    const Account* a = find(handle);
    if (!a) return tString();
    // The digest of the stored hash: the session table never holds the hash itself.
    return tString::sprintfmt("%u:%u:", static_cast<unsigned>(a->user.role), static_cast<unsigned>(a->user.rights)) +
           a->user.passphraseCipher.sha1();
}

bool tUserStore::users_userIsAdmin_ts(int handle) {
    tLockGuard lock(lock_, "users_userIsAdmin_ts");
    const Account* a = find(handle);
    // Roles rank upward: the admin check also accepts reseller and lu, and the reseller check
    // accepts lu.
    return a && (a->user.role == roleAdmin || a->user.role == roleReseller || a->user.role == roleLu);
}

bool tUserStore::users_userIsReseller_ts(int handle) {
    tLockGuard lock(lock_, "users_userIsReseller_ts");
    const Account* a = find(handle);
    return a && (a->user.role == roleReseller || a->user.role == roleLu);
}

bool tUserStore::users_userIsLu_ts(int handle) {
    tLockGuard lock(lock_, "users_userIsLu_ts");
    const Account* a = find(handle);
    return a && a->user.role == roleLu;
}

bool tUserStore::users_changePassword_ts(int handle, const tString& oldPassword, const tString& newPassword) {
    if (newPassword.empty()) return false;
    // Hashed before the lock: it is the slow part.
    const tString cipher = passwordHash(newPassword);
    if (cipher.empty()) {
        dfi_ovra_log("cfg: password hash failed, password not changed");
        return false;
    }
    tLockGuard lock(lock_, "users_changePassword_ts");
    Account* a = find(handle);
    // A failed check discards the hash made above. A built-in marked changed stops accepting the
    // default password and is written to the built-in section.
    if (!a || !passwordOpens(*a, oldPassword)) return false;
    a->user.passphraseCipher = cipher;
    a->user.pwMatchRules = true;
    if (a->builtIn) a->builtInChanged = true;
    saveRequired_ = true;
    return true;
}

bool tUserStore::users_setRight_ts(int handle, teUserRight right, bool grant) {
    tLockGuard lock(lock_, "users_setRight_ts");
    Account* a = find(handle);
    if (!a) return false;
    // grant sets the bits of right, otherwise they are cleared; saveRequired_ is left as it was.
    if (grant)
        a->user.rights |= right;
    else
        a->user.rights &= ~static_cast<uint32_t>(right);
    return true;
}

bool tUserStore::users_setRole_ts(int handle, teUserRole role) {
    tLockGuard lock(lock_, "users_setRole_ts");
    Account* a = find(handle);
    if (!a) return false;
    a->user.role = role;
    return true;
}

bool tUserStore::users_changeUser_ts(int handle, const tString& newName) {
    tLockGuard lock(lock_, "users_changeUser_ts");
    Account* a = find(handle);
    // nameTaken skips this account, so renaming it to its own name succeeds.
    if (!a || nameTaken(newName, a)) return false;
    a->user.name = newName;
    return true;
}

bool tUserStore::users_addUser_ts(const tString& name) {
    pk_user u;
    // Every added account starts with ADDED_DEFAULT_PASSWORD, hashed before the lock, and
    // pwMatchRules false.
    u.passphraseCipher = passwordHash(ADDED_DEFAULT_PASSWORD);
    if (u.passphraseCipher.empty()) {
        dfi_ovra_log("cfg: password hash failed, account not added");
        return false;
    }
    u.persist = true;
    u.pwMatchRules = false;
    u.role = roleUser;
    u.rights = 0;
    tLockGuard lock(lock_, "users_addUser_ts");
    tString candidate = name;
    // Example: if "op" and "op1" exist, the new account becomes "op2".
    for (unsigned counter = 1; nameTaken(candidate, nullptr); ++counter)
        candidate = name + std::to_string(counter);
    u.name = candidate;
    append(u, nullptr);
    return true;
}

bool tUserStore::users_removeUser_ts(int handle) {
    tLockGuard lock(lock_, "users_removeUser_ts");
    auto it = std::find_if(accounts_.begin(), accounts_.end(),
                           [handle](const std::unique_ptr<Account>& a) { return handle != 0 && a->handle == handle; });
    if (it == accounts_.end()) return false;
    accounts_.erase(it);
    return true;
}

// Read and clear happen under one lock, so a change made between them can't be lost.
bool tUserStore::users_takeSaveRequired_ts() {
    tLockGuard lock(lock_, "users_takeSaveRequired_ts");
    const bool r = saveRequired_;
    saveRequired_ = false;
    return r;
}
