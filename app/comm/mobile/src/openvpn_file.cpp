/*
 * Builds the text of an OpenVPN client configuration, either generated from a tunnel's settings or
 * taken from a user file after refusing directives that run programs. It also splits process-list
 * lines for the tunnel supervision. Both builders return false with a reason in why instead of
 * text. generatedOpenVpnText checks every value before writing any line, and singleOpenVpnText
 * checks every line before it numbers the interface. One whitespace splitter serves both the
 * directive check and the process lines.
 */
#include "mobile/openvpn_file.h"

#include <cctype>

namespace mobile {

namespace {

// Refuses control characters, quotes, blanks and backslashes, so a value cannot add a line or an
// argument to the generated file. An empty value is refused too.
bool plainValue(const tString& v) {
    for (char c : v)
        if (std::iscntrl(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == ' ' || c == '\\') return false;
    return !v.empty();
}

// Directives that make openvpn start programs or load code.
bool runsPrograms(const tString& directive, const tString& argument) {
    static const char* const kDirectives[] = {"up", "down", "plugin", "route-up", "route-pre-down", "ipchange",
                                             "client-connect", "client-disconnect", "learn-address",
                                             "auth-user-pass-verify", "tls-verify", "tls-crypt-v2-verify",
                                             "iproute", "config"};
    for (const char* d : kDirectives)
        if (directive == d) return true;
    // A script-security level above 1 allows scripts. A missing or non-numeric level is taken as 2
    // and refused.
    return directive == "script-security" && argument.toIntDef(2) > 1;
}

// Splits on any run of whitespace, with no quoting: "  up  x" gives up and x.
tStringList words(const tString& line) {
    tStringList out;
    tString w;
    for (char c : line) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!w.empty()) out.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty()) out.push_back(w);
    return out;
}

} // namespace

bool generatedOpenVpnText(const tOpenVpn& t, const tString& workDir, tString* text, tString* why) {
    const struct {
        const char* name;
        const tString& value;
    } values[] = {{"server", t.server}, {"CA file", t.caFile}, {"certificate file", t.certFile}, {"key file", t.keyFile}};
    for (const auto& v : values) {
        // Besides using only plain characters, no value may hold "..". Every file name must be
        // relative; only the server may start with /.
        if (plainValue(v.value) && !v.value.contains("..") && (v.value == t.server || v.value[0] != '/')) continue;
        *why = tString("the ") + v.name + " is empty or holds blanks, quotes, line breaks or leaves the work directory";
        return false;
    }
    const tString dev = t.tun ? "tun" : "tap";
    tString out = "client\n";
    // The tunnel id numbers the interface: tun with id 3 gives dev tun3, the name the supervision
    // looks for.
    out += "dev " + dev + tString::fromInt(t.id) + "\n";
    out += t.tcp ? "proto tcp\n" : "proto udp\n";
    out += "remote " + t.server + " " + tString::fromUInt(t.port) + "\n";
    out += "resolv-retry infinite\nnobind\npersist-key\npersist-tun\n";
    out += "ca " + workDir + t.caFile + "\n";
    out += "cert " + workDir + t.certFile + "\n";
    out += "key " + workDir + t.keyFile + "\n";
    // Written only for a sensible pair: 10 and 60 gives keepalive 10 60. A zero, or an interval
    // not below the timeout, drops the line.
    if (t.keepAliveEna && t.keepAliveInterval != 0 && t.keepAliveTimeout != 0 && t.keepAliveInterval < t.keepAliveTimeout)
        out += "keepalive " + tString::fromUInt(t.keepAliveInterval) + " " + tString::fromUInt(t.keepAliveTimeout) + "\n";
    if (t.compression) out += "comp-lzo\n";
    out += "verb 3\n";
    *text = out;
    return true;
}

bool singleOpenVpnText(const tString& file, int id, tString* text, tString* why) {
    tStringList lines;
    lines.separateString(file, "\n", true);
    for (const tString& line : lines) {
        tStringList w = words(line);
        // Blank lines and lines starting with # or ; are comments and are skipped.
        if (w.empty() || w[0][0] == '#' || w[0][0] == ';') continue;
        tString directive = w[0];
        // The -- form of a command-line option is checked as the plain directive.
        if (directive.startsWith("--")) directive = directive.substr(2);
        if (runsPrograms(directive, w.size() > 1 ? w[1] : tString())) {
            *why = "it holds the directive '" + directive + "', which runs programs";
            return false;
        }
    }
    tString out = file;
    // The id goes straight after the first dev tun or, failing that, the first dev tap: id 2 turns
    // dev tun into dev tun2.
    for (const char* dev : {"dev tun", "dev tap"}) {
        const size_t at = out.find(dev);
        if (at == tString::npos) continue;
        out.insert(at + 7, tString::fromInt(id));
        *text = out;
        return true;
    }
    *why = "it holds no interface line";
    return false;
}

// Fewer than two words, or a pid that is not positive, returns the default-built result. The
// program's file name must be exactly openvpn, as with /usr/sbin/openvpn.
tProcessLine parseProcessLine(const tString& line) {
    tProcessLine p;
    const tStringList w = words(line);
    if (w.size() < 2) return p;
    p.pid = w[0].toIntDef(-1);
    if (p.pid <= 0) return p;
    const tString program = w[1].fileName();
    p.openvpn = program == "openvpn";
    p.args.assign(w.begin() + 2, w.end());
    return p;
}

} // namespace mobile
