#pragma once
// The web accounts of the configuration store: the two built-in accounts,
// then the accounts of cfg.xml in file order, then those added at run time.
//
// An account is named by a handle: a non-zero number given once per program
// run, so the handle of a removed account never names another one.  0 means
// "no user"; every operation on a handle that names no account returns
// false, 0 or an empty name and changes nothing.
//
// Passwords are taken as typed and kept only as salted hashes
// (password_hash.h).  Every operation takes the lock "_u" itself.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/pk_user.h"
#include "kt/tCriticalSection.h"
#include "kt/tString.h"

class tXML;
class tXMLNode;

class tUserStore {
public:
    // The password of an account added at run time, and of a built-in
    // account until its owner changes it.
    static constexpr const char* ADDED_DEFAULT_PASSWORD = "!tangerin";
    static constexpr const char* BUILTIN_DEFAULT_PASSWORD = "!coRvidale@7081";

    tUserStore();
    ~tUserStore();
    tUserStore(const tUserStore&) = delete;
    tUserStore& operator=(const tUserStore&) = delete;

    // Appends the built-in accounts "lu" and "ry".
    void setUsersInitialValues_ts();
    // The "users" section and the built-in accounts' changed passwords.
    void readUserSettings(tXML* xml);
    void writeUserSettings(const tXMLNode& root);
    void users_clear_ts();

    // Account number index copied into copy, its handle into handle (may be null).
    bool users_get_ts(unsigned int index, pk_user* copy, int* handle);
    // The handle of the first account, in list order, with this name whose
    // password is password; 0 when none.  An account still holding a stored
    // SHA-1 is moved to the salted form here.
    int users_authorize_ts(const tString& name, const tString& password);
    tString users_getUserName_ts(int handle);
    bool users_hasRight_ts(int handle, teUserRight mask);
    bool users_pwIsSafe_ts(int handle);
    // A text that changes with the account's rights, role or password;
    // empty for a handle that names no account.  A web session ends when
    // it changes.
    tString users_sessionStamp_ts(int handle);
    bool users_userIsAdmin_ts(int handle);
    bool users_userIsReseller_ts(int handle);
    bool users_userIsLu_ts(int handle);
    // False when newPassword is empty or oldPassword is not the account's.
    bool users_changePassword_ts(int handle, const tString& oldPassword, const tString& newPassword);
    bool users_setRight_ts(int handle, teUserRight right, bool grant);
    bool users_setRole_ts(int handle, teUserRole role);
    // False when another account already has newName.
    bool users_changeUser_ts(int handle, const tString& newName);
    // Adds name, or name followed by 1, 2, ... when it is taken.
    bool users_addUser_ts(const tString& name);
    bool users_removeUser_ts(int handle);

    // True once after a change that only a save keeps (a password change or
    // an upgraded stored hash).
    bool users_takeSaveRequired_ts();

private:
    struct Account {
        pk_user user;
        int handle = 0;
        const char* builtIn = nullptr;  // the built-in account's own name, kept across renames
        bool builtInChanged = false;    // its password was changed and is kept in cfg.xml
    };
    Account* find(int handle);
    bool nameTaken(const tString& name, const Account* except) const;
    bool passwordOpens(Account& a, const tString& password);
    void append(pk_user user, const char* builtIn);

    tCriticalSection lock_{"_u"};
    std::vector<std::unique_ptr<Account>> accounts_;
    int lastHandle_ = 0;
    bool saveRequired_ = false;
};
