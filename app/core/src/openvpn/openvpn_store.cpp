/*
 * Keeps the configured tunnels in a vector guarded by lock_ and addressed by position; each tunnel
 * also carries an id, the smallest value no other tunnel holds. The _ts methods take the lock
 * themselves, while the Locked helpers run under a lock their callers hold. Tunnels are read from
 * and written back to the "openVpn" element of the configuration XML. Both that read and
 * openVpn_changeEntry_ts check server, name and file names before storing them. kFiles lets
 * checking, copying, reading and writing handle the four file attributes in one loop each.
 */
#include "core/openvpn_store.h"

#include <algorithm>
#include <limits>

#include "core/dfi_ovra_log.h"
#include "kt/safe_name.h"
#include "kt/tXML.h"

namespace {

// Pairs an XML attribute name with the tOpenVpn member it fills, so the loops below cover every
// file field listed here.
struct FileField {
    const char* attr;
    tString tOpenVpn::*field;
};
const FileField kFiles[] = {
    {"caFile", &tOpenVpn::caFile},
    {"certFile", &tOpenVpn::certFile},
    {"keyFile", &tOpenVpn::keyFile},
    {"ovpnFile", &tOpenVpn::ovpnFile},
};

// Empty names no file; anything else must stay below the work directory.
bool fileNameOk(const tString& name) { return name.empty() || kt::isSafeRelativePath(name); }

// The modem writes these into the tunnel's configuration file, one
// directive per line: a line break would add directives of the sender's.
bool serverOk(const tString& server) {
    // Rejects spaces as well as control characters and DEL; nameOk below lets spaces through.
    return std::none_of(server.begin(), server.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}
bool nameOk(const tString& name) {
    return std::none_of(name.begin(), name.end(), [](unsigned char c) { return c < ' ' || c == 0x7f; });
}

// Only "true" or "1", after trimming, count as on; "yes" or an absent attribute is off.
bool isOn(const tString& text) {
    const tString t = text.trim();
    return t == "true" || t == "1";
}

// Stored text is converted from Latin-1 to UTF-8 before it is written as an attribute.
tString plain(const tString& latin1) { return kt::latin1ToUtf8(latin1); }

} // namespace

// Gives the tunnel the smallest id not in use (2 when 0, 1 and 3 are taken) and returns its index,
// which is the last position. Both callers hold lock_.
unsigned int tOpenVpnStore::appendLocked(tOpenVpn tunnel) {
    int32_t id = 0;
    while (std::any_of(tunnels_.begin(), tunnels_.end(), [id](const tOpenVpn& t) { return t.id == id; })) ++id;
    tunnel.id = id;
    tunnels_.push_back(tunnel);
    return static_cast<unsigned int>(tunnels_.size() - 1);
}

// A null result means the index is past the end.
tOpenVpn* tOpenVpnStore::findLocked(unsigned int index) {
    return index < tunnels_.size() ? &tunnels_[index] : nullptr;
}

unsigned int tOpenVpnStore::openVpn_add_ts() {
    tLockGuard lock(lock_, "openVpn_add_ts");
    return appendLocked(tOpenVpn());
}

// A null copy or a bad index returns false and leaves copy untouched.
bool tOpenVpnStore::openVpn_get_ts(unsigned int index, tOpenVpn* copy) {
    if (!copy) return false;
    tLockGuard lock(lock_, "openVpn_get_ts");
    const tOpenVpn* t = findLocked(index);
    if (!t) return false;
    *copy = *t;
    return true;
}

bool tOpenVpnStore::openVpn_changeEntry_ts(unsigned int index, const tString& name, bool enabled,
                                           const tString& server, unsigned short port, bool tcp, bool compression,
                                           bool tun, const tString& caFile, const tString& certFile,
                                           const tString& keyFile, const tString& ovpnFile, bool keepAliveEna,
                                           unsigned short keepAliveInterval, unsigned short keepAliveTimeout,
                                           bool singleFile) {
    // Everything is checked before the lock is taken, so a refused change alters no field. id,
    // errorCount and the running state are never touched here.
    if (!serverOk(server) || !nameOk(name)) {
        dfi_ovra_log("openVpn: server or name of tunnel %u holds blanks or control characters, refused", index);
        return false;
    }
    tOpenVpn changed;
    changed.caFile = caFile;
    changed.certFile = certFile;
    changed.keyFile = keyFile;
    changed.ovpnFile = ovpnFile;
    for (const FileField& f : kFiles)
        if (!fileNameOk(changed.*f.field)) {
            dfi_ovra_log("openVpn: %s of tunnel %u is no file below the work directory, refused", f.attr, index);
            return false;
        }
    tLockGuard lock(lock_, "openVpn_changeEntry_ts");
    tOpenVpn* t = findLocked(index);
    if (!t) return false;
    t->name = name;
    t->enabled = enabled;
    t->server = server;
    t->port = port;
    t->tcp = tcp;
    t->compression = compression;
    t->tun = tun;
    for (const FileField& f : kFiles) (*t).*f.field = changed.*f.field;
    t->keepAliveEna = keepAliveEna;
    t->keepAliveInterval = keepAliveInterval;
    t->keepAliveTimeout = keepAliveTimeout;
    t->singleFile = singleFile;
    return true;
}

// Removing shifts every later tunnel down one position, so an index held elsewhere then points at
// the next tunnel; ids stay as they were.
void tOpenVpnStore::openVpn_remove_ts(unsigned int index) {
    tLockGuard lock(lock_, "openVpn_remove_ts");
    if (index < tunnels_.size()) tunnels_.erase(tunnels_.begin() + index);
}

void tOpenVpnStore::openVpn_clear_ts() {
    tLockGuard lock(lock_, "openVpn_clear_ts");
    tunnels_.clear();
}

unsigned int tOpenVpnStore::openVpn_count_ts() {
    tLockGuard lock(lock_, "openVpn_count_ts");
    return static_cast<unsigned int>(tunnels_.size());
}

bool tOpenVpnStore::openVpn_incrementErrCnt_ts(unsigned int index) {
    tLockGuard lock(lock_, "openVpn_incrementErrCnt_ts");
    tOpenVpn* t = findLocked(index);
    if (!t) return false;
    // Held at its largest value instead of wrapping to "no errors".
    if (t->errorCount < std::numeric_limits<uint16_t>::max()) ++t->errorCount;
    return true;
}

bool tOpenVpnStore::openVpn_resetErrorCount_ts(unsigned int index) {
    tLockGuard lock(lock_, "openVpn_resetErrorCount_ts");
    tOpenVpn* t = findLocked(index);
    if (!t) return false;
    t->errorCount = 0;
    return true;
}

bool tOpenVpnStore::openVpn_setState_ts(unsigned int index, bool processRunning, bool interfacePresent,
                                        int process) {
    tLockGuard lock(lock_, "openVpn_setState_ts");
    tOpenVpn* t = findLocked(index);
    if (!t) return false;
    t->processRunning = processRunning;
    t->interfacePresent = interfacePresent;
    t->process = process;
    return true;
}

// Clears the running state, with -1 as the process value.
bool tOpenVpnStore::openVpn_clearState_ts(unsigned int index) { return openVpn_setState_ts(index, false, false, -1); }

// Appends to the tunnels already stored instead of replacing them; a null xml does nothing.
void tOpenVpnStore::readOpenVpn_ts(tXML* xml) {
    if (!xml) return;
    unsigned int position = 0;
    for (const tXMLNode& n : xml->select("/ovra/openVpn/connection")) {
        ++position;
        tOpenVpn t;
        t.enabled = isOn(n.attr("enabled"));
        t.server = n.attr("server");
        t.name = n.attr("name");
        // A bad server or name is cleared, and the tunnel is still added, so it keeps its place in
        // the list.
        if (!serverOk(t.server) || !nameOk(t.name)) {
            dfi_ovra_log("cfg: openVpn connection %u: server or name holds blanks or control characters, ignored",
                         position);
            if (!serverOk(t.server)) t.server.clear();
            if (!nameOk(t.name)) t.name.clear();
        }
        // Cast to 16 bits: 70000 becomes 4464.
        t.port = static_cast<uint16_t>(n.attrIntDef("port", 0));
        // Anything but "tcp" reads as udp, and anything but "tun" as tap.
        t.tcp = n.attr("protocol") == "tcp";
        t.compression = isOn(n.attr("compression"));
        t.singleFile = isOn(n.attr("singleFile"));
        t.tun = n.attr("interface") == "tun";
        for (const FileField& f : kFiles) {
            tString name = n.attr(f.attr);
            if (!fileNameOk(name)) {
                dfi_ovra_log("cfg: openVpn connection %u: %s is no file below the work directory, ignored", position,
                             f.attr);
                name.clear();
            }
            t.*f.field = name;
        }
        t.keepAliveEna = isOn(n.attr("keepAliveEna"));
        // 10 and 120 are passed as the defaults.
        t.keepAliveInterval = static_cast<uint16_t>(n.attrIntDef("keepAliveInterval", 10));
        t.keepAliveTimeout = static_cast<uint16_t>(n.attrIntDef("keepAliveTimeout", 120));
        // The lock is taken per entry, so other callers may run between entries of one read.
        tLockGuard lock(lock_, "readOpenVpn_ts");
        appendLocked(t);
    }
}

// Copies the list under the lock and builds the XML from the copy without it. id, errorCount and
// the running state are not written, so a later read starts them over.
void tOpenVpnStore::writeOpenVpn_ts(const tXMLNode& root) {
    if (!root) return;
    std::vector<tOpenVpn> tunnels;
    {
        tLockGuard lock(lock_, "writeOpenVpn_ts");
        tunnels = tunnels_;
    }
    const tXMLNode list = root.addChildUTF8("openVpn");
    for (const tOpenVpn& t : tunnels) {
        const tXMLNode n = list.addChildUTF8("connection");
        n.setAttrUTF8("enabled", t.enabled ? "true" : "false");
        n.setAttrUTF8("server", plain(t.server).c_str());
        n.setAttrUTF8("name", plain(t.name).c_str());
        n.setAttrUTF8("port", tString::fromInt(t.port).c_str());
        n.setAttrUTF8("protocol", t.tcp ? "tcp" : "udp");
        n.setAttrUTF8("compression", t.compression ? "true" : "false");
        n.setAttrUTF8("singleFile", t.singleFile ? "true" : "false");
        n.setAttrUTF8("interface", t.tun ? "tun" : "tap");
        for (const FileField& f : kFiles) n.setAttrUTF8(f.attr, plain(t.*f.field).c_str());
        n.setAttrUTF8("keepAliveEna", t.keepAliveEna ? "true" : "false");
        n.setAttrUTF8("keepAliveInterval", tString::fromInt(t.keepAliveInterval).c_str());
        n.setAttrUTF8("keepAliveTimeout", tString::fromInt(t.keepAliveTimeout).c_str());
    }
}
