#pragma once
// Secrets (the SIM PIN, the APN password) never leave the sign; whether one
// is set may.  A peer sees "****" for a set secret and "" for none, and a
// configuration that sends "****" back keeps the stored secret (a PIN is
// digits only, so the mask is never a real one).
#include "kt/tString.h"

namespace ovra {

inline tString maskedSecret(const tString& secret) { return secret.empty() ? tString() : tString("****"); }

// The secret to store when a peer sends value in place of stored.
inline tString receivedSecret(const tString& value, const tString& stored) {
    return value == "****" ? stored : value;
}

} // namespace ovra
