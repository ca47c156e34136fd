#pragma once
// The sign's own HTTPS certificate: made once, at the first start without
// one, so the web interface never travels in the clear.
#include "kt/tString.h"

namespace web {

// Creates a self-signed certificate with its private key (P-256, valid ten
// years, names "localhost" and 127.0.0.1 besides commonName) as one PEM
// file at path, mode 0600, when none is there.  False when it is missing
// and cannot be made; error says why.
bool ensureCertificate(const tString& path, const tString& commonName, tString& error);

} // namespace web
