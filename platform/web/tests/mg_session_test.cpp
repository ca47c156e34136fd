/*
 * Runs the session layer on a plain HTTP server with a test user store and a clock the tests move.
 * Logging in posts a form to /login. /who and /logout answer the user id that the session cookie
 * resolves to, or 0 when there is none. Globals control the clock, the rights stamp and the
 * must-change flag, so tests can expire sessions, invalidate them or steer the redirect. authCalls
 * shows whether a lockout stopped the password check from running at all. SetUp resets the session
 * state and registers every callback before it starts the server.
 */
#include "web/mg_session.h"

#include <gtest/gtest.h>

#include <atomic>

#include "http_client.h"

namespace {

// The user store of the test: user 7 is "op" with password "pw".
std::atomic<uint32_t> clock_s{1000};
// Counts how often the password check actually ran, so lockouts can be shown to skip it.
std::atomic<int> authCalls{0};
// The stamp for user 7. Changing it after a login changes the stamp that the session was opened
// with, and a negative value makes the stamp empty.
std::atomic<int> rightsOf7{2};
std::atomic<bool> mustChange{false};

int sessionAuth(const char* user, const char* password, unsigned, unsigned char* change) {
    ++authCalls;
    // The form sends "p+w%26%3D", so this password matches only if the server decodes '+' to a
    // space and the percent escapes to '&' and '='.
    if (tString(user) != "op" || tString(password) != "p w&=") return 0;
    *change = mustChange ? 1 : 0;
    return 7;
}
uint32_t testClock() { return clock_s.load(); }
// Only user 7 has a non-empty stamp, and only while rightsOf7 is not negative.
tString sessionStamp(int user) { return user == 7 && rightsOf7 >= 0 ? tString::fromInt(rightsOf7) : tString(); }

// /login posts the form; /who answers the session's user id.
int sessionPre(mg_connection* conn) {
    const tString path = mg_get_request_info(conn)->local_uri;
    if (path == "/login") {
        mg_session_authorize(conn, tWebServer::getPostContent(conn, 1024), "/login.html", "/chpw.html", "/index.html");
        return 1;
    }
    // Logout ends the session and then falls through. The answer therefore shows the user id as it
    // stands after logout, which should be 0.
    if (path == "/logout") mg_session_logout(conn);
    const tString id = tString::fromInt(mg_session_getUserId(conn));
    mg_printf(conn, "HTTP/1.1 200 OK\r\nContent-Length: %u\r\n\r\n%s", static_cast<unsigned>(id.size()), id.c_str());
    return 1;
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        mg_session_reset();
        mg_session_registerAuthCallback(&sessionAuth);
        mg_session_registerGetTimeFunction(&testClock);
        mg_session_registerStampFunction(&sessionStamp);
        rightsOf7 = 2;
        mustChange = false;
        server = std::make_unique<tWebServer>(&sessionPre, nullptr, nullptr, 0);
        server->setReady();
    }
    void TearDown() override {
        server.reset();
        mg_session_reset();
    }
    std::string login(const std::string& form, const std::string& cookie = "", const char* source = "127.0.0.1") {
        // An optional existing session cookie is sent with the login, so tests can plant a token.
        const std::string extra = cookie.empty() ? "" : "Cookie: ovra_session=" + cookie + "\r\n";
        return webtest::exchange(server->port(),
                                 "POST /login HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(form.size()) +
                                     "\r\n" + extra + "\r\n" + form,
                                 source);
    }
    std::string who(const std::string& token, const char* path = "/who") {
        return webtest::body(webtest::exchange(
            server->port(), std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\nCookie: a=b; ovra_session=" + token +
                                "\r\n\r\n"));
    }
    std::unique_ptr<tWebServer> server;
};

TEST_F(SessionTest, LogInOpensASessionWithAHardenedCookie) {
    const std::string answer = login("user=op&password=p+w%26%3D");
    EXPECT_EQ(webtest::status(answer), 302);
    EXPECT_EQ(webtest::headerValue(answer, "Location"), "/index.html");
    EXPECT_NE(webtest::headerValue(answer, "Set-Cookie").find("; HttpOnly; SameSite=Strict; Path=/"),
              std::string::npos);
    const std::string token = webtest::sessionCookie(answer);
    // A session token is 32 characters long.
    ASSERT_EQ(token.size(), 32u);
    EXPECT_EQ(who(token), "7");
    // An unknown token of the right length resolves to no user.
    EXPECT_EQ(who("0123456789abcdef0123456789abcdef"), "0");
    // Logging in again gives a different token.
    EXPECT_NE(webtest::sessionCookie(login("user=op&password=p+w%26%3D")), token);
}

TEST_F(SessionTest, WrongPasswordAndUnsafePasswordRedirect) {
    const std::string denied = login("user=op&password=x");
    EXPECT_EQ(webtest::headerValue(denied, "Location"), "/login.html");
    EXPECT_EQ(webtest::sessionCookie(denied), "");
    // When the store demands a password change, the login redirects to /chpw.html. The session is
    // still open for user 7.
    mustChange = true;
    const std::string change = login("user=op&password=p+w%26%3D");
    EXPECT_EQ(webtest::headerValue(change, "Location"), "/chpw.html");
    EXPECT_EQ(who(webtest::sessionCookie(change)), "7");
}

TEST_F(SessionTest, SessionEndsAtLogoutIdleTimeRightsChangeAndRemoval) {
    std::string t = webtest::sessionCookie(login("user=op&password=p+w%26%3D"));
    EXPECT_EQ(who(t, "/logout"), "0");
    EXPECT_EQ(who(t), "0");

    t = webtest::sessionCookie(login("user=op&password=p+w%26%3D"));
    // Exactly 1800 s after the last use the session is still valid, and that use restarts the idle
    // time. 1801 s after it, the session has ended.
    clock_s += 30 * 60;
    EXPECT_EQ(who(t), "7");  // used again just in time: the idle time starts anew
    clock_s += 30 * 60 + 1;
    EXPECT_EQ(who(t), "0");

    // With the idle limit lowered to 60 s, 61 s of inactivity end a new session.
    mg_session_setIdleTimeout(60);
    t = webtest::sessionCookie(login("user=op&password=p+w%26%3D"));
    clock_s += 61;
    EXPECT_EQ(who(t), "0");

    t = webtest::sessionCookie(login("user=op&password=p+w%26%3D"));
    // A change of the user's rights changes the stamp, and a session whose stamp no longer matches
    // is ended.
    rightsOf7 = 3;
    EXPECT_EQ(who(t), "0");

    t = webtest::sessionCookie(login("user=op&password=p+w%26%3D"));
    rightsOf7 = -1;
    EXPECT_EQ(who(t), "0");
}

TEST_F(SessionTest, ALogInNeverKeepsThePlantedToken) {
    const std::string planted = webtest::sessionCookie(login("user=op&password=p+w%26%3D"));
    // Presenting an old token while logging in still yields a new token, and the old one stops
    // working.
    const std::string fresh = webtest::sessionCookie(login("user=op&password=p+w%26%3D", planted));
    EXPECT_NE(fresh, planted);
    EXPECT_EQ(who(planted), "0");
    EXPECT_EQ(who(fresh), "7");
}

TEST_F(SessionTest, RepeatedFailuresLockThePeerOutForADoublingTime) {
    authCalls = 0;
    // The first failures, five by the check below, all reach the password check.
    for (unsigned i = 0; i < kSessionFreeFailures; ++i) login("user=op&password=bad");
    EXPECT_EQ(authCalls.load(), 5);
    // Locked: even the right password is not tried.
    EXPECT_EQ(webtest::headerValue(login("user=op&password=p+w%26%3D"), "Location"),
              "/login.html?locked=account&s=" + std::to_string(kSessionFirstLockout_s));
    EXPECT_EQ(authCalls.load(), 5);
    clock_s += kSessionFirstLockout_s;
    // Trace: after the first lockout ends, one more failure locks for twice as long. One period
    // later the right password is still refused without a check. After the second period it
    // succeeds.
    login("user=op&password=bad");  // the sixth failure: locked twice as long
    clock_s += kSessionFirstLockout_s;
    login("user=op&password=p+w%26%3D");
    // Six checks: the five failures and the sixth bad try. The right password during the doubled
    // lock was never checked.
    EXPECT_EQ(authCalls.load(), 6);
    clock_s += kSessionFirstLockout_s;
    EXPECT_EQ(webtest::headerValue(login("user=op&password=p+w%26%3D"), "Location"), "/index.html");
    // Success forgets the peer's failures.
    login("user=op&password=bad");
    EXPECT_EQ(webtest::headerValue(login("user=op&password=p+w%26%3D"), "Location"), "/index.html");
}

TEST_F(SessionTest, TheAccountIsLockedOutForEveryAddress) {
    authCalls = 0;
    // Five failures at op from five addresses: no address is locked, the account is.
    const char* sources[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"};
    std::string last;
    for (const char* source : sources) last = login("user=op&password=bad", "", source);
    // Five failures for one name lock the account for 30 s, even though each address failed only
    // once.
    EXPECT_EQ(webtest::headerValue(last, "Location"), "/login.html?locked=account&s=30");
    clock_s += 10;
    const std::string refused = login("user=op&password=p+w%26%3D", "", "127.0.0.7");
    // 10 s later the lock refuses a new address with 20 s left.
    EXPECT_EQ(webtest::headerValue(refused, "Location"), "/login.html?locked=account&s=20");
    EXPECT_EQ(authCalls.load(), 5);
    // Other accounts and the addresses themselves are not locked.
    EXPECT_EQ(webtest::headerValue(login("user=ann&password=bad", "", "127.0.0.2"), "Location"), "/login.html");
    EXPECT_EQ(authCalls.load(), 6);
    clock_s += 20;
    EXPECT_EQ(webtest::headerValue(login("user=op&password=p+w%26%3D", "", "127.0.0.7"), "Location"), "/index.html");
}

TEST_F(SessionTest, AnAddressLockOutTellsItIsTheAddress) {
    const char* names[] = {"a", "b", "c", "d", "e"};
    for (const char* name : names) login(std::string("user=") + name + "&password=bad");
    EXPECT_EQ(webtest::headerValue(login("user=op&password=p+w%26%3D"), "Location"), "/login.html?locked=address&s=30");
    // Five names failing from one address lock that address, and the same user logs in from
    // another address.
    EXPECT_EQ(webtest::headerValue(login("user=op&password=p+w%26%3D", "", "127.0.0.2"), "Location"), "/index.html");
}

TEST_F(SessionTest, FailuresUnderOtherNamesDoNotPushALockedAccountOut) {
    for (int i = 0; i < 5; ++i) login("user=op&password=bad", "", "127.0.0.2");
    // A full table of other names, each from an address of its own.
    for (size_t i = 0; i < kSessionPeerTable + 10; ++i)
        login("user=n" + std::to_string(i) + "&password=bad", "", ("127.0.1." + std::to_string(i % 250 + 1)).c_str());
    // rfind with position 0 checks that the Location starts with the account-lock page.
    EXPECT_EQ(webtest::headerValue(login("user=op&password=p+w%26%3D", "", "127.0.0.3"), "Location").rfind(
                  "/login.html?locked=account", 0),
              0u);
}

} // namespace
