/*
 * Starts the web server from a port text, an optional IPv4 listen address and the work directory.
 * Ports and address are checked first; on either failure the refusal is logged and a server is
 * built from the hooks alone. Otherwise the certificate under security/ is set aside if unusable
 * and created if missing. If the certificate then exists, the server runs HTTPS with an optional
 * HTTP port; plain HTTP is served only when there is no certificate.
 */
#include "web_transport.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>

#include "core/dfi_ovra_log.h"
#include "kt/tFile.h"
#include "web/web_certificate.h"

namespace webtransport {
namespace {

// A port number: digits only, 0 to 65535; -1 for anything else.
int portOf(const tString& text) {
    // At most five digits and no sign or space, so toIntDef sees at most 99999 and only the 65535
    // bound is left to test.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != tString::npos) return -1;
    const int p = text.toIntDef(-1);
    return p <= 65535 ? p : -1;
}

void createCertificate(const tString& path) {
    char host[256] = "";
    // host starts zeroed and gethostname gets one byte less than the buffer, so even a truncated
    // name still ends in a zero.
    if (gethostname(host, sizeof host - 1) != 0) host[0] = 0;
    tString error;
    if (web::createSelfSignedCertificate(path, host, &error))
        dfi_ovra_log("web : self-signed certificate created (%s)", path.c_str());
    else
        dfi_ovra_log("web : no certificate created (%s)", error.c_str());
}

} // namespace

bool parsePorts(const tString& text, int* https, int* http) {
    if (text.empty()) {
        *https = 443;
        *http = 80;
        return true;
    }
    // "8443" gives 8443 with -1 for HTTP. "8443,8080" gives both ports. "8443," and "443,80,1"
    // fail, because the part after the comma is empty or not all digits.
    const size_t comma = text.find(',');
    *https = portOf(text.substr(0, comma));
    *http = comma == tString::npos ? -1 : portOf(text.substr(comma + 1));
    return *https >= 0 && (comma == tString::npos || *http >= 0);
}

std::unique_ptr<tWebServer> startServer(const tString& workDir, const tString& ports, const tString& address,
                                        tWebHook pre, tWebHook post, tWebUploadHook upload) {
    int https = 0;
    int http = 0;
    in_addr parsed{};
    if (!parsePorts(ports, &https, &http)) {
        dfi_ovra_log("web : ports \"%s\" refused: give \"https[,http]\", each a port from 0 to 65535",
                     tString(ports.substr(0, 64)).c_str());
        return std::make_unique<tWebServer>(pre, post, upload);
    }
    if (!address.empty() && inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
        dfi_ovra_log("web : listen address \"%s\" refused: give an IPv4 address such as 127.0.0.1",
                     tString(address.substr(0, 64)).c_str());
        return std::make_unique<tWebServer>(pre, post, upload);
    }
    const tString where = address.empty() ? tString("every address") : address;
    const tString certificate = workDir + "security/web_cert.pem";
    // A damaged certificate would leave the sign without its interface:
    // it is kept aside and replaced like a missing one.
    if (tFileInfo::exists(certificate.c_str()) && !web::certificateUsable(certificate)) {
        const tString aside = certificate + ".unusable";
        dfi_ovra_log("web : certificate not usable, kept as %s", aside.c_str());
        // If the rename fails the file is removed, so the missing-certificate step below applies
        // either way.
        if (rename(certificate.c_str(), aside.c_str()) != 0) unlink(certificate.c_str());
    }
    // The interface is never served in the clear while the sign can keep
    // a certificate of its own.
    if (!tFileInfo::exists(certificate.c_str())) createCertificate(certificate);
    if (tFileInfo::exists(certificate.c_str())) {
        auto server = std::make_unique<tWebServer>(pre, post, upload, certificate, https, http, address);
        // A server that failed to start is returned without the port message.
        if (!server->serverRunning()) return server;
        if (server->httpPort())
            dfi_ovra_log("web : use https on port %d of %s, redirect from http port %d", server->port(),
                         where.c_str(), server->httpPort());
        else
            dfi_ovra_log("web : use https on port %d of %s", server->port(), where.c_str());
        return server;
    }
    // Plain HTTP uses the HTTP port when one was given and otherwise the HTTPS number, so "8443"
    // alone serves HTTP on 8443.
    auto server = std::make_unique<tWebServer>(pre, post, upload, http >= 0 ? http : https, address);
    if (server->serverRunning()) dfi_ovra_log("web : use http on port %d of %s", server->port(), where.c_str());
    return server;
}

} // namespace webtransport
