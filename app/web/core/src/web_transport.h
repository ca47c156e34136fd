#pragma once
// How the web interface meets the network: HTTPS with the sign's
// certificate (made at the first start without one) and a plain HTTP port
// that only redirects to it.
#include <memory>

#include "kt/tString.h"
#include "web/tWebServer.h"

namespace webtransport {

// The ports of "https[,http]": each a number from 0 to 65535 (0: a free
// one); empty: 443 and 80; http is -1 when not named.  False for any other
// text.
bool parsePorts(const tString& text, int* https, int* http);

// Starts the server with the certificate "security/web_cert.pem" of
// workDir; a missing one is made, a damaged one is moved aside to
// "web_cert.pem.unusable" and made anew.  ports is "https[,http]" (see
// parsePorts): the HTTPS port and the one that redirects to it; address
// the IPv4 address they listen on (empty: all).  When no certificate can
// be made, plain HTTP is served on the second port, else the first, else
// 80.  Bad ports or a bad address are refused with a log line, and the
// server then serves nothing.  The ports served are logged.
std::unique_ptr<tWebServer> startServer(const tString& workDir, const tString& ports, const tString& address,
                                        tWebHook pre, tWebHook post, tWebUploadHook upload);

} // namespace webtransport
