// The configuration page of the running program as a browser uses it:
// an administrator adds a user, the new user must choose a password
// before anything else, sessions end when their user is removed or
// loses rights, and a user cannot touch another user's password.
#include <gtest/gtest.h>

#include "web_sign.h"

namespace {

constexpr const char* kStrong = "Neu-Passwort1";  // meets every rule

using Answer = e2e::WebAnswer;

class OvraConfig : public e2e::WebSign {
protected:
    void SetUp() override {
        dir_.dir("work/web");
        seed("", {{"op", 2, 16777215, "op-Pass1"}, {"viewer", 1, 16, "view-Pass1"}});
        start();
    }

    Answer curl(const std::string& path, const std::vector<std::string>& extra = {}) { return web_.get(path, extra); }

    static std::string header(const Answer& a, const std::string& name) { return e2e::WebClient::header(a, name); }

    // The session cookie and where the log-in sent the browser.
    std::pair<std::string, std::string> login(const std::string& user, const std::string& password) {
        const Answer a = curl("/sessionauthorize", {"--data-urlencode", "user=" + user, "--data-urlencode",
                                                    "password=" + password});
        const std::string cookie = header(a, "Set-Cookie");
        if (cookie.compare(0, 13, "ovra_session=") != 0) return {};
        return {cookie.substr(0, cookie.find(';')), header(a, "Location")};
    }

    Answer changePassword(const std::string& cookie, const std::string& oldPw, const std::string& newPw,
                          const std::string& userId = "") {
        std::vector<std::string> form = {"-b", cookie, "--data-urlencode", "oldPw=" + oldPw, "--data-urlencode",
                                         "newPw=" + newPw, "--data-urlencode", "newPwConf=" + newPw};
        if (!userId.empty()) form.insert(form.end(), {"--data-urlencode", "userId=" + userId});
        return curl("/config/userChangePassword.act", form);
    }


    bool loggedIn(const std::string& cookie) { return curl("/config.html", {"-b", cookie}).status == 200; }
};

TEST_F(OvraConfig, NewUserChoosesAPasswordFirst) {
    const std::string op = login("op", "op-Pass1").first;
    ASSERT_FALSE(op.empty()) << ovra_->output();
    EXPECT_EQ(header(curl("/config/userAdd.act", {"-b", op}), "Location"), "/config.html#idAncUserMgmt");
    const std::string handle = handleOf(op, "newUser");
    ASSERT_FALSE(handle.empty());

    // The default password opens only the password page.
    auto [fresh, next] = login("newUser", "!tangerin");
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(next, "/chpw.html");
    EXPECT_EQ(header(curl("/config.html", {"-b", fresh}), "Location"), "/chpw.html");
    const Answer page = curl("/chpw.html", {"-b", fresh});
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("/web/js/password.js"), std::string::npos);
    EXPECT_NE(page.body.find("id=\"idPwRuleLen12\""), std::string::npos);
    EXPECT_EQ(curl("/web/js/password.js", {"-b", fresh}).status, 200);

    // A weak password is refused, and the session ends either way.
    Answer a = changePassword(fresh, "!tangerin", "short");
    EXPECT_EQ(header(a, "Location"), "/login.html");
    EXPECT_FALSE(loggedIn(fresh));
    EXPECT_EQ(login("newUser", "!tangerin").second, "/chpw.html");

    fresh = login("newUser", "!tangerin").first;
    a = changePassword(fresh, "!tangerin", kStrong);
    EXPECT_EQ(header(a, "Location"), "/login.html");
    EXPECT_TRUE(login("newUser", "!tangerin").first.empty());
    const auto [again, start] = login("newUser", kStrong);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(start, "/index.html");
    EXPECT_TRUE(loggedIn(again));
    EXPECT_NE(ovra_->output().find("user pw"), std::string::npos);
}

TEST_F(OvraConfig, PasswordChangeNeverReachesAnotherUser) {
    const std::string op = login("op", "op-Pass1").first;
    const std::string opHandle = handleOf(op, "op");
    ASSERT_FALSE(opHandle.empty());
    // The viewer knows op's password and posts op's handle: only the viewer's own check runs.
    const std::string viewer = login("viewer", "view-Pass1").first;
    changePassword(viewer, "op-Pass1", kStrong, opHandle);
    EXPECT_FALSE(login("op", "op-Pass1").first.empty());
    EXPECT_TRUE(login("op", kStrong).first.empty());
    EXPECT_FALSE(login("viewer", "view-Pass1").first.empty());
}

TEST_F(OvraConfig, SessionsEndWithTheirUsersRightsOrAccount) {
    const std::string op = login("op", "op-Pass1").first;
    const std::string viewerHandle = handleOf(op, "viewer");
    ASSERT_FALSE(viewerHandle.empty());
    // A plain user may not use the user table.
    const std::string viewer = login("viewer", "view-Pass1").first;
    EXPECT_EQ(curl("/config/userRemove.act?userId=" + handleOf(op, "op"), {"-b", viewer}).status, 403);

    // Rights changed: the viewer's session ends.
    curl("/config/userChange.act?name=viewer&role=user&rightLog=on&rightImages=on&userId=" + viewerHandle,
         {"-b", op});
    EXPECT_FALSE(loggedIn(viewer));
    const std::string again = login("viewer", "view-Pass1").first;
    EXPECT_TRUE(loggedIn(again));

    // Removed: at once.
    curl("/config/userRemove.act?userId=" + viewerHandle, {"-b", op});
    EXPECT_FALSE(loggedIn(again));
    EXPECT_TRUE(handleOf(op, "viewer").empty());
    // The administrator cannot remove itself.
    curl("/config/userRemove.act?userId=" + handleOf(op, "op"), {"-b", op});
    EXPECT_TRUE(loggedIn(op));
}

} // namespace
