#include "web_transport.h"

#include <unistd.h>

#include <cstdio>

#include "core/dfi_ovra_log.h"
#include "kt/tFile.h"
#include "web/web_certificate.h"

namespace webtransport {
namespace {

int portOr(const tString& text, int def) {
    const int p = text.trim().toIntDef(-1);
    return p >= 0 && p <= 65535 ? p : def;
}

void createCertificate(const tString& path) {
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) != 0) host[0] = 0;
    tString error;
    if (web::createSelfSignedCertificate(path, host, &error))
        dfi_ovra_log("web : self-signed certificate created (%s)", path.c_str());
    else
        dfi_ovra_log("web : no certificate created (%s)", error.c_str());
}

} // namespace

std::unique_ptr<tWebServer> startServer(const tString& workDir, const tString& ports, tWebHook pre, tWebHook post,
                                        tWebUploadHook upload) {
    const tString certificate = workDir + "security/web_cert.pem";
    // A damaged certificate would leave the sign without its interface:
    // it is kept aside and replaced like a missing one.
    if (tFileInfo::exists(certificate.c_str()) && !web::certificateUsable(certificate)) {
        const tString aside = certificate + ".unusable";
        dfi_ovra_log("web : certificate not usable, kept as %s", aside.c_str());
        if (rename(certificate.c_str(), aside.c_str()) != 0) unlink(certificate.c_str());
    }
    // The interface is never served in the clear while the sign can keep
    // a certificate of its own.
    if (!tFileInfo::exists(certificate.c_str())) createCertificate(certificate);
    const tString https = ports.strBefor(",");
    const tString http = ports.strAfter(",");
    if (tFileInfo::exists(certificate.c_str())) {
        dfi_ovra_log("web : use https on port 443");
        return std::make_unique<tWebServer>(pre, post, upload, certificate, portOr(https, 443),
                                            ports.empty() ? 80 : portOr(http, -1));
    }
    dfi_ovra_log("web : use http on port 80");
    return std::make_unique<tWebServer>(pre, post, upload, portOr(http.empty() ? https : http, 80));
}

} // namespace webtransport
