#pragma once
// The sign's own certificate for HTTPS: made once, at the first start
// without one, so the web interface is never served in the clear.
#include "kt/tString.h"

namespace web {

// Writes a new self-signed certificate with its private key (PEM, P-256
// key, SHA-256 signature, ten years) to path, mode 0600, creating the
// directory when needed.  hostName joins localhost and the
// loopback addresses in the names the certificate is valid for.  False,
// with *error set, when nothing usable could be written.
bool createSelfSignedCertificate(const tString& path, const tString& hostName, tString* error);

// Whether the PEM file holds a private key and a certificate that belongs
// to it, as HTTPS needs them.
bool certificateUsable(const tString& path);

} // namespace web
