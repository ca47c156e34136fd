#pragma once
// Every web user changes their own password with one dialog, shown in the
// user section of the configuration page and alone on "/chpw.html" (where
// the web front sends a user whose password is not yet safe).  The action
// changes the password of the session's own user only, checks the rules of
// password_rules.h, and always ends the session and returns to the log-in.
#include "core/pk_generic.h"
#include "core/system_state.h"
#include "web/tWebServer.h"

tString userManagementChPwDialog(const mg_connection* conn);

class pk_wp_configPassword : public tWebPage {
public:
    explicit pk_wp_configPassword(tstPkGeneralMethods* methods) : tWebPage("/chpw.html"), methods_(methods) {}
    tString page(mg_connection* conn, const char* query) override;

private:
    tstPkGeneralMethods* methods_;  // the controller's table; outlives the page
};

class pk_wa_configUserChangePassword : public tWebAction, public pk_generic {
public:
    static constexpr const char* kPath = "/config/userChangePassword.act";
    // Longer bodies are refused, not cut: a cut field would fail unseen.
    static constexpr size_t kBodyLimit = 4096;

    pk_wa_configUserChangePassword(pk_proxy* owner, tstPkGeneralMethods* methods)
        : tWebAction(kPath, "/login.html", POST), pk_generic(owner), methods_(methods) {}
    bool isAllowed(mg_connection*) override { return true; }
    void handleActionPost(mg_connection* conn) override;

    // The change for user from the form body; the footer message it raised.
    tString change(int user, const tString& body, bool bodyTooLong);

private:
    tstPkGeneralMethods* methods_;  // the controller's table; outlives the action
};
