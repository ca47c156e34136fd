/*
 * Keeps the server's session table and the failure tables that ration log-ins in one process-wide
 * state, all guarded by one mutex. mg_session_authorize checks the lock-outs, then calls the
 * registered auth and stamp functions outside the lock. It then either notes a failure in both
 * tables, or clears them and stores a fresh random token with the user and stamp.
 * mg_session_getUserId and mg_session_is_authorized read the cookie and go through live(), which
 * ends idle or outdated sessions and refreshes the rest. Register the callbacks first: without a
 * stamp function no log-in succeeds and no session stays live.
 */
#include "web/mg_session.h"

#include <arpa/inet.h>
#include <sys/random.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "web/answer_headers.h"
#include "web/tWebQuery.h"

namespace {

constexpr const char* kCookie = "ovra_session";
// At most this many sessions exist at once; a log-in beyond that ends the session used longest
// ago.
constexpr size_t kMaxSessions = 64;

// One log-in: the user, the stamp taken at log-in, and the clock reading of its last use.
struct tSession {
    int user = 0;
    tString stamp;
    uint32_t lastUse = 0;
};

// Failure record of one address or one account name; lockedUntil stays 0 until the fifth failure,
// and lastFailure picks which unlocked entry a full table drops.
struct tPeer {
    unsigned failures = 0;
    uint32_t lastFailure = 0;
    uint32_t lockedUntil = 0;
};

using tFailures = std::map<tString, tPeer>;

struct tSessions {
    std::mutex lock;
    std::map<tString, tSession> sessions;  // by token
    tFailures peers;                       // by address
    tFailures accounts;                    // by the user name as sent
    mg_session_auth_fn auth = nullptr;
    mg_session_time_fn time = nullptr;
    mg_session_stamp_fn stamp = nullptr;
    uint32_t idle_s = 30 * 60;
};

// A function-local static, so the state is built on first use, whatever the order of static
// initialisation.
tSessions& state() {
    static tSessions s;
    return s;
}

uint32_t now(const tSessions& s) { return s.time ? s.time() : 0; }

// Fills 16 bytes from getrandom, looping until all have come, and writes them as 32 lowercase hex
// characters, the one length tokenOf accepts.
tString newToken() {
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) got += static_cast<size_t>(n);
    }
    static const char kHex[] = "0123456789abcdef";
    tString token;
    for (unsigned char b : bytes) {
        token += kHex[b >> 4];
        token += kHex[b & 15];
    }
    return token;
}

// Empty when there is no Cookie header, no such cookie, or a value whose length (what
// mg_get_cookie returns) is not exactly 32, so a malformed cookie never reaches the session map.
tString tokenOf(const mg_connection* conn) {
    const char* cookies = mg_get_header(conn, "Cookie");
    if (!cookies) return tString();
    char value[64];
    if (mg_get_cookie(cookies, kCookie, value, sizeof value) != 32) return tString();
    return value;
}

// The live session of token, or null; an idle or outdated one is ended.
// Called under the lock.
tSession* live(tSessions& s, const tString& token) {
    auto it = s.sessions.find(token);
    if (it == s.sessions.end()) return nullptr;
    const uint32_t t = now(s);
    // Unsigned subtraction stays right across a wrap of the clock; with idle_s 1800, lastUse 100
    // is still live at 1900 and ended at 1901.
    const bool idle = t - it->second.lastUse > s.idle_s;
    // With no stamp function every session counts as changed; a removed user's empty stamp never
    // matches the stored one, which authorize never stores empty.
    const bool changed = !s.stamp || s.stamp(it->second.user) != it->second.stamp;
    if (idle || changed) {
        s.sessions.erase(it);
        return nullptr;
    }
    // Each check that finds the session refreshes its idle timer, so every authorised request
    // keeps it alive.
    it->second.lastUse = t;
    return &it->second;
}

tString pathOf(const mg_connection* conn) {
    const mg_request_info* ri = mg_get_request_info(conn);
    return ri->local_uri ? ri->local_uri : "";
}

// Secure is added only over HTTPS, since a browser would not send a Secure cookie back on the
// plain port.
void redirectWithCookie(mg_connection* conn, const char* location, const tString& token) {
    const bool https = tWebServer::isHttps(conn);
    mg_printf(conn,
              "HTTP/1.1 302 Found\r\n" OVRA_WEB_ANSWER_HEADERS
              "Set-Cookie: %s=%s; HttpOnly; SameSite=Strict; Path=/%s\r\n"
              "Location: %s\r\nContent-Length: 0\r\n\r\n",
              kCookie, token.c_str(), https ? "; Secure" : "", location);
}

// The seconds the lock-out of key has left; 0 when it has none.  Called
// under the lock.
uint32_t lockedFor(const tSessions& s, const tFailures& table, const tString& key) {
    auto it = table.find(key);
    if (it == table.end()) return 0;
    // Read as signed, a lock-out that has passed gives a negative difference and so 0.
    const int32_t left = static_cast<int32_t>(it->second.lockedUntil - now(s));
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}

// Called under the lock.
void noteFailure(const tSessions& s, tFailures& table, const tString& key) {
    const uint32_t t = now(s);
    // Only a new key in a full table evicts an entry; a known key is updated in place.
    if (table.size() >= kSessionPeerTable && !table.count(key)) {
        // An entry whose lock-out is over makes room first, the one that
        // failed longest ago among them: failures under other names cannot
        // push a locked account out of the table.
        auto victim = std::min_element(table.begin(), table.end(), [&](const auto& a, const auto& b) {
            const bool aLocked = static_cast<int32_t>(a.second.lockedUntil - t) > 0;
            const bool bLocked = static_cast<int32_t>(b.second.lockedUntil - t) > 0;
            // Unlocked entries order first; among them the one that failed longest ago, among
            // locked ones the one ending soonest, so with every entry locked the nearest to expiry
            // is dropped.
            if (aLocked != bLocked) return !aLocked;
            return aLocked ? a.second.lockedUntil < b.second.lockedUntil : a.second.lastFailure < b.second.lastFailure;
        });
        table.erase(victim);
    }
    tPeer& p = table[key];
    p.failures++;
    p.lastFailure = t;
    if (p.failures >= kSessionFreeFailures) {
        // Failures 5, 6 and 7 give 30, 60 and 120 s; the tenth would give 960 s, capped at 900.
        // Capping the shift at 16 keeps it from overflowing however many failures pile up.
        const unsigned doublings = std::min(p.failures - kSessionFreeFailures, 16u);
        const uint32_t lockout = std::min<uint32_t>(kSessionFirstLockout_s << doublings, kSessionMaxLockout_s);
        p.lockedUntil = t + lockout;
    }
}

// The log-in page, telling of a lock-out: "?locked=account&s=<seconds>"
// when the account is locked, "?locked=address&s=..." when only the
// client's address is.  Called under the lock.
tString loginTarget(const tSessions& s, const char* loginPage, const tString& peer, const tString& name) {
    const uint32_t account = lockedFor(s, s.accounts, name);
    const uint32_t address = lockedFor(s, s.peers, peer);
    if (!account && !address) return loginPage;
    // The seconds shown are the longer lock-out; with only the address locked for 40 s the target
    // is loginPage plus ?locked=address&s=40.
    return tString(loginPage) + (account ? "?locked=account&s=" : "?locked=address&s=") +
           tString::fromUInt(std::max(account, address));
}

} // namespace

void mg_session_registerAuthCallback(mg_session_auth_fn fn) {
    std::lock_guard<std::mutex> g(state().lock);
    state().auth = fn;
}

void mg_session_registerGetTimeFunction(mg_session_time_fn fn) {
    std::lock_guard<std::mutex> g(state().lock);
    state().time = fn;
}

void mg_session_registerStampFunction(mg_session_stamp_fn fn) {
    std::lock_guard<std::mutex> g(state().lock);
    state().stamp = fn;
}

void mg_session_setIdleTimeout(uint32_t seconds) {
    std::lock_guard<std::mutex> g(state().lock);
    state().idle_s = seconds;
}

// Also restores the 30-minute idle time-out.
void mg_session_reset() {
    tSessions& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.sessions.clear();
    s.peers.clear();
    s.accounts.clear();
    s.auth = nullptr;
    s.time = nullptr;
    s.stamp = nullptr;
    s.idle_s = 30 * 60;
}

bool mg_session_is_authorized(const mg_connection* conn, const char* const* exemptUris, int count) {
    const tString path = pathOf(conn);
    // An exempt URI must equal the path exactly; there is no prefix matching.
    for (int i = 0; i < count; ++i)
        if (path == exemptUris[i]) return true;
    return mg_session_getUserId(conn) != 0;
}

int mg_session_getUserId(const mg_connection* conn) {
    const tString token = tokenOf(conn);
    if (token.empty()) return 0;
    tSessions& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    const tSession* session = live(s, token);
    return session ? session->user : 0;
}

int mg_session_authorize(mg_connection* conn, const tString& body, const char* loginPage,
                         const char* changePasswordPage, const char* startPage) {
    const tWebQuery form(body.c_str());
    const tString peer = tWebServer::peerAddress(conn);
    in_addr address{};
    // The callback gets the address in host byte order, or 0 when the peer is no IPv4 address.
    const unsigned peerIPv4 = inet_pton(AF_INET, peer.c_str(), &address) == 1 ? ntohl(address.s_addr) : 0;
    const tString name = form.value("user");
    tSessions& s = state();
    mg_session_auth_fn auth;
    mg_session_stamp_fn stamp;
    {
        std::lock_guard<std::mutex> g(s.lock);
        // The callbacks are copied under the lock and called without it, so a slow password check
        // holds up no other session lookup.
        auth = s.auth;
        stamp = s.stamp;
        // A lock-out of the address or of the account refuses even the
        // right password, so that guessing goes no faster from many
        // addresses or at many accounts.
        if (lockedFor(s, s.peers, peer) || lockedFor(s, s.accounts, name)) auth = nullptr;
    }
    unsigned char mustChange = 0;
    const int user = auth ? auth(name.c_str(), form.value("password").c_str(), peerIPv4, &mustChange) : 0;
    const tString userStamp = user && stamp ? stamp(user) : tString();

    std::unique_lock<std::mutex> g(s.lock);
    // A token the request came with is never kept: a planted cookie gains nothing.
    const tString old = tokenOf(conn);
    if (!old.empty()) s.sessions.erase(old);
    if (!user || userStamp.empty()) {
        // Failures count only when the callback was asked, so attempts refused during a lock-out
        // do not lengthen it.
        if (auth) {
            noteFailure(s, s.peers, peer);
            noteFailure(s, s.accounts, name);
        }
        const tString target = loginTarget(s, loginPage, peer, name);
        g.unlock();
        mg_session_redirect(conn, target.c_str());
        return 0;
    }
    // A successful log-in clears the records of both the address and the name.
    s.peers.erase(peer);
    s.accounts.erase(name);
    if (s.sessions.size() >= kMaxSessions) {
        auto oldest = std::min_element(s.sessions.begin(), s.sessions.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        s.sessions.erase(oldest);
    }
    const tString token = newToken();
    // A stamp change between the stamp call and this store ends the session at its first check.
    s.sessions[token] = tSession{user, userStamp, now(s)};
    // The answer is written after the lock is released, so a slow client never holds it.
    g.unlock();
    redirectWithCookie(conn, mustChange ? changePasswordPage : startPage, token);
    return 1;
}

void mg_session_logout(const mg_connection* conn) {
    const tString token = tokenOf(conn);
    if (token.empty()) return;
    std::lock_guard<std::mutex> g(state().lock);
    state().sessions.erase(token);
}

int mg_session_redirect(mg_connection* conn, const char* uri) {
    mg_printf(conn, "HTTP/1.1 302 Found\r\n" OVRA_WEB_ANSWER_HEADERS
                    "Location: %s\r\nContent-Length: 0\r\n\r\n", uri);
    return 1;
}
