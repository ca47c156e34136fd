/*
 * Reads a peer's display synchronisation message: a request is recognised by its action and type
 * strings, and each port's framebuffer bytes sit under their own binary member.
 */
#include "sync_content.h"

#include "json/tJson.h"

namespace ovra {

const char* syncPortMember(unsigned port) {
    static const char* const kMembers[] = {"fb0", "fb1", "fb2", "fb3"};
    // Port numbers of 4 or more get an empty member name.
    return port < 4 ? kMembers[port] : "";
}

bool isSyncRequest(const tJson& message) {
    return message.getString("action") == "sync" && message.getString("type") == "request";
}

bool syncPortContent(const tJson& message, unsigned port, size_t byteCount, std::vector<uint8_t>& out) {
    out.clear();
    if (port >= 4 || !message.getBinary(syncPortMember(port), out)) return false;
    if (out.size() == byteCount) return true;
    out.clear();
    return false;
}

} // namespace ovra
