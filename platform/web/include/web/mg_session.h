#pragma once
// The session layer of the web server: log-in, a session cookie and the
// user id behind it.
//
// A session is a 128-bit random token in the cookie "ovra_session"
// (HttpOnly, SameSite=Strict, Path=/, Secure under HTTPS) mapped on the
// server to the user id and the time of its last use.  It ends at log-out,
// after the idle time-out, and when the user's stamp (rights, role,
// password; empty for a removed user) differs from the one taken at log-in.
//
// Log-ins are rationed per peer and per account (the user name as sent):
// after kSessionFreeFailures failures of either, a log-in is refused at
// once, whatever the password, for a lock-out that doubles with each
// further failure, up to kSessionMaxLockout_s.  No thread waits.
#include <cstdint>

#include "kt/tString.h"
#include "web/tWebServer.h"

// The user id for name and password, or 0; *mustChangePassword is set to 1
// when the user has to choose a new password first.
using mg_session_auth_fn = int (*)(const char* user, const char* password, unsigned peerIPv4,
                                   unsigned char* mustChangePassword);
// Seconds of a monotonic clock.
using mg_session_time_fn = uint32_t (*)();
// A text that changes whenever the user's rights, role or password change;
// empty when the user does not exist.
using mg_session_stamp_fn = tString (*)(int user);

constexpr unsigned kSessionFreeFailures = 5;
constexpr uint32_t kSessionFirstLockout_s = 30;
constexpr uint32_t kSessionMaxLockout_s = 15 * 60;
constexpr size_t kSessionPeerTable = 256;

void mg_session_registerAuthCallback(mg_session_auth_fn fn);
void mg_session_registerGetTimeFunction(mg_session_time_fn fn);
void mg_session_registerStampFunction(mg_session_stamp_fn fn);
void mg_session_setIdleTimeout(uint32_t seconds);  // 30 minutes until set
// Forgets every session and peer (the owner of the callbacks ends).
void mg_session_reset();

// True for a request with a live session, or for a URI path among the
// exempt ones.
bool mg_session_is_authorized(const mg_connection* conn, const char* const* exemptUris, int count);
// Log-in from the form fields "user" and "password" of the urlencoded body.
// Answers the request itself: on success a new session (any session the
// request came with is ended) and a redirect to startPage, or to
// changePasswordPage when the user must change the password first (returns
// 1); otherwise a redirect to loginPage (returns 0), with the query
// "locked=account&s=<seconds>" while the account is locked out, or
// "locked=address&s=<seconds>" while only the client's address is.
int mg_session_authorize(mg_connection* conn, const tString& body, const char* loginPage,
                         const char* changePasswordPage, const char* startPage);
// The session's user id; 0 without a live session.
int mg_session_getUserId(const mg_connection* conn);
void mg_session_logout(const mg_connection* conn);
int mg_session_redirect(mg_connection* conn, const char* uri);
