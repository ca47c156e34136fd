#pragma once
// Stored passwords: salted PBKDF2-HMAC-SHA256, written as
//   "pbkdf2-sha256$<iterations>$<salt, 32 hex digits>$<hash, 64 hex digits>".
// Older configuration files hold the bare SHA-1 of the password (40 hex
// digits, either case); such an entry still opens its account and is to be
// replaced by the salted form after a successful log-in.
#include "kt/tString.h"

// Fixed so that a log-in on the sign's processor stays well under a second.
constexpr int PASSWORD_HASH_ITERATIONS = 100000;

// The stored form of password with a fresh random salt; empty when the
// random source or the hash fails (nothing can then match it).
tString passwordHash(const tString& password);

enum class tPasswordMatch { No, Yes, YesLegacy };

// Whether password is the one stored; compares in constant time.  An empty
// or unknown stored form matches nothing, and so does a salted form whose
// round count lies outside half to twice PASSWORD_HASH_ITERATIONS (a damaged
// entry, logged: it would otherwise stall the check).
tPasswordMatch passwordMatches(const tString& password, const tString& stored);
