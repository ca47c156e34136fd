#include "core/received_config.h"

namespace ovra {

// Decides whether a received configuration document still names a usable server connection. At the
// first failed check it returns false and, when why is given, stores a short reason there.
bool cfg_keepsServerReachable(tXML& document, tString* why) {
    auto refuse = [why](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (!document.first("/ovra")) return refuse("no <ovra> root");
    const tXMLNode server = document.first("/ovra/serverConnection");
    if (!server) return refuse("no server connection");
    if (server.attrUTF8("server").trim().empty()) return refuse("no server address");
    // Only the exact text "false" switches the connection off; any other ena value leaves it on.
    if (server.hasAttr("ena") && server.attr("ena") == "false") return refuse("server connection switched off");
    // An absent port is the default port; a present one must be usable.
    if (server.hasAttr("port")) {
        const int port = server.attr("port").toIntDef(0);
        if (port < 1 || port > 65535) return refuse("no valid server port");
    }
    return true;
}

} // namespace ovra
