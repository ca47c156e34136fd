// Facades of the web accounts (lock "_c").  Passwords are handed to the
// store exactly as typed: hashing is the store's business alone.
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "facade.h"

// Each facade here hands its arguments to the matching users_*_ts method of the configuration and
// returns its answer unchanged.
bool pk_proxy::userPwIsSafe(int user) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.users_pwIsSafe_ts(user); });
}

tString pk_proxy::user_sessionStamp(int user) {
    return reach(&pk_proxy::config_, tString(), [&](pk_config& c) { return c.users_sessionStamp_ts(user); });
}

tString pk_proxy::user_name(int user) {
    return reach(&pk_proxy::config_, tString(), [&](pk_config& c) { return c.users_getUserName_ts(user); });
}

// Answers the user number, 0 when the name or password is wrong. The test also expects 0 for the
// password's digest and without a controller.
int pk_proxy::cfg_authorizeUser(const tString& name, const tString& password) {
    return reach(&pk_proxy::config_, 0, [&](pk_config& c) { return c.users_authorize_ts(name, password); });
}

// The outcome is journalled both ways with the user number, never with the passwords.
bool pk_proxy::user_changePassword(int user, const tString& oldPassword, const tString& newPassword) {
    const bool done = reach(&pk_proxy::config_, false,
                            [&](pk_config& c) { return c.users_changePassword_ts(user, oldPassword, newPassword); });
    if (done)
        dfi_ovra_log("prxy: successful changed password for user %d", user);
    else
        dfi_ovra_log("prxy: changing password for user %d failed", user);
    return done;
}

bool pk_proxy::user_ChangeUserName(int user, const tString& newName) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.users_changeUser_ts(user, newName); });
}

bool pk_proxy::user_add(const tString& name) {
    // Neither journal line carries the name.
    const bool done = reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.users_addUser_ts(name); });
    if (done)
        dfi_ovra_log("prxy: successful added new user");
    else
        dfi_ovra_log("prxy: adding new user failed");
    return done;
}

bool pk_proxy::user_remove(int user) {
    // Success and failure are journalled with the user number. The test expects a second removal
    // of the same user to fail.
    const bool done = reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.users_removeUser_ts(user); });
    if (done)
        dfi_ovra_log("prxy: successful removed user %d", user);
    else
        dfi_ovra_log("prxy: removing new user %d failed", user);
    return done;
}

bool pk_proxy::user_setRight(int user, teUserRight right, bool grant) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.users_setRight_ts(user, right, grant); });
}

bool pk_proxy::user_setRole(int user, teUserRole role) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.users_setRole_ts(user, role); });
}

bool pk_proxy::user_hasRight(int user, teUserRight right) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.users_hasRight_ts(user, right); });
}

// Same answer as user_hasRight; mask is passed on as a single right.
bool pk_proxy::userHasRight_ts(int user, teUserRight mask) { return user_hasRight(user, mask); }

bool pk_proxy::user_isAdmin(int user) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.users_userIsAdmin_ts(user); });
}

bool pk_proxy::user_isLu(int user) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.users_userIsLu_ts(user); });
}
