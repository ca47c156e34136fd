/*
 * Serves the forced password change page and handles the change form posted from it. The page
 * explains why the change is required and embeds the dialog. The dialog lists the password rules
 * so that password.js can mark each one as met while the user types. The action reads the posted
 * form and calls change(), then always logs the session out and redirects, whatever the result.
 * change() checks the length and the rules, asks the device to change the password, reports the
 * outcome as a footer event and saves the configuration only on success.
 */
#include "webconfig/pk_wp_configPassword.h"

#include "core/device_events.h"
#include "core/dfi_ovra_log.h"
#include "web/mg_session.h"
#include "web/tWebQuery.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webcore/pk_web_pages.h"
#include "webconfig/password_rules.h"

using H = pk_web_htmlHelper;

namespace {

// The base message; a failed rule appends its phrase after a colon.
const char* const kFailed = "changing user password FAILED";
// Every page leads here while the account's password is unsafe.
const char* const kWhy =
    "The password of this account is the initial one or does not meet the rules below. "
    "Choose a new password to go on; you then log in again with it.";

// One item per rule, each starting as clsPwFalse under the rule's element id; checkPw() in
// password.js flips the class by those ids.
tString ruleList() {
    tString items;
    for (const webconfig::tPasswordRule& r : webconfig::kPasswordRules)
        items += "<li id=\"" + tString(r.elementId) + "\" class=\"clsPwFalse\">" + pk_lang::get(r.phrase) + "</li>";
    return "<ul>" + items + "</ul>";
}

} // namespace

// The hidden userId carries the session's user, or 0 without a connection; change() does not read
// it. The new password fields run checkPw(), and submitting goes through completePwSubmit().
tString userManagementChPwDialog(const mg_connection* conn) {
    const int user = conn ? mg_session_getUserId(conn) : 0;
    return "<h3>" + pk_lang::get(304) +
           "</h3><form action=\"/config/userChangePassword.act\" accept-charset=\"UTF-8\" "
           "onsubmit=\"return completePwSubmit();\" method=\"post\" autocomplete=\"off\">"
           "<table border=\"0\" cellpadding=\"3\" cellspacing=\"3\">" +
           H::tr(H::td(pk_lang::get(305)) + H::td(H::inputPassword("oldPw")) + H::td(ruleList(), 0, 3)) +
           H::tr(H::td(pk_lang::get(306)) + H::td(H::inputPassword("newPw", "idNewPw", "checkPw();", "checkPw();", true))) +
           H::tr(H::td(pk_lang::get(307)) +
                 H::td(H::inputPassword("newPwConf", "idNewPwConf", "checkPw();", "checkPw();", true))) +
           H::tr(H::td(H::inputHiddenInt("userId", user) + H::submitDefault())) + "</table></form><br>";
}

tString pk_wp_configPassword::page(mg_connection* conn, const char*) {
    return pk_web_pages::responseHead_(conn, pk_web_pages::hlNone, {"password.js"},
                                       {"jquery-ui.css", "style.css", "pk_framing.css"}, false, false) +
           "<h1>" + pk_lang::get(304) + "</h1><p>" + kWhy + "</p>" + userManagementChPwDialog(conn) + pk_web_pages::responseTail(methods_, true, conn);
}

// The body is read up to kBodyLimit. Logout follows every attempt, so the user logs in again
// whether or not the change worked.
void pk_wa_configUserChangePassword::handleActionPost(mg_connection* conn) {
    bool tooLong = false;
    const tString body = tWebServer::getPostContent(conn, kBodyLimit, &tooLong);
    change(mg_session_getUserId(conn), body, tooLong);
    mg_session_logout(conn);
    mg_session_redirect(conn, target().c_str());
}

// Returns the message it reports. An oversized body is refused before it is parsed. User 0 or a
// missing change callback leaves the plain failure message.
tString pk_wa_configUserChangePassword::change(int user, const tString& body, bool bodyTooLong) {
    tString message = kFailed;
    bool changed = false;
    if (bodyTooLong) {
        dfi_ovra_log("wCnf: password change refused: form longer than %u bytes", static_cast<unsigned>(kBodyLimit));
    } else if (user != 0 && methods_->user_changePassword) {
        // The posted userId is ignored: a user changes only their own password.
        const tWebQuery q(body.c_str());
        const tString newPw = q.value("newPw");
        // Returns 0 when the new password and its repetition pass the rules; any other value is
        // the phrase of a rule that failed.
        const tePkLangPhrase failed = webconfig::failedPasswordRule(newPw, q.value("newPwConf"));
        if (failed != 0)
            message += ": " + pk_lang::get(failed);
        else
            changed = methods_->user_changePassword(user, q.value("oldPw"), newPw);
    }
    if (changed) message = "changing user password successful";
    // The footer event is sent on failure as well as on success.
    if (methods_->addDeviceEvent) methods_->addDeviceEvent(PK_EVENT_WEB_FOOTER_MESSAGE, {message});
    // The configuration is saved only after a successful change.
    if (changed && methods_->saveConfig) methods_->saveConfig("user pw");
    return message;
}
