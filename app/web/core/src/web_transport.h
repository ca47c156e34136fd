#pragma once
// How the web interface meets the network: HTTPS with the sign's
// certificate (made at the first start without one) and a plain HTTP port
// that only redirects to it.
#include <memory>

#include "kt/tString.h"
#include "web/tWebServer.h"

namespace webtransport {

// Starts the server with the certificate "security/web_cert.pem" of
// workDir; a missing one is made, a damaged one is moved aside to
// "web_cert.pem.unusable" and made anew.  ports is "https[,http]": the
// HTTPS port and the one that redirects to it (none when not named);
// empty: 443 and 80.  When no certificate can be made, plain HTTP is
// served on the second port, else the first, else 80.
std::unique_ptr<tWebServer> startServer(const tString& workDir, const tString& ports, tWebHook pre, tWebHook post,
                                        tWebUploadHook upload);

} // namespace webtransport
