/*
 * Cleans names and text that come from clients: upload file names, the temporary names uploads are
 * written under, values put into header lines, and the host of a Host header.
 */
#include "web/web_names.h"

#include <cstring>

#include "kt/safe_name.h"

namespace web {

namespace {

bool plainChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

constexpr size_t kMaxName = 128;
constexpr char kUploadTemporary[] = ".~up";

} // namespace

// A client name is cut to its last path part, each character other than letters, digits, '.', '_'
// and '-' becomes '_', and leading dots are dropped. "C:\docs\my report.pdf" becomes
// "my_report.pdf" and "..env" becomes "env" before the final check.
tString uploadName(const tString& clientName) {
    // Browsers on Windows send the whole path with backslashes.
    const size_t cut = clientName.find_last_of("/\\");
    const tString base = cut == tString::npos ? clientName : tString(clientName.substr(cut + 1));
    tString name;
    for (char c : base) name += plainChar(c) ? c : '_';
    const size_t start = name.find_first_not_of('.');
    name = start == tString::npos ? tString() : tString(name.substr(start));
    if (name.size() > kMaxName) {
        const size_t dot = name.rfind('.');
        // Names over 128 characters keep an extension of up to 16 characters with its dot: a
        // 200-character name ending ".jpeg" keeps its first 123 characters plus ".jpeg".
        const size_t extension = dot == tString::npos || name.size() - dot > 16 ? 0 : name.size() - dot;
        name = name.substr(0, kMaxName - extension) + name.substr(name.size() - extension);
    }
    return kt::isSafeBaseName(name) ? name : tString();
}

// For "/d/a.txt" and number 7 this gives "/d/a.txt.~up7".
tString uploadTemporaryName(const tString& path, unsigned number) {
    return path + kUploadTemporary + tString::fromUInt(number);
}

bool isUploadTemporary(const tString& fileName) {
    const size_t at = fileName.rfind(kUploadTemporary);
    if (at == tString::npos || at == 0) return false;
    // sizeof counts the terminator, so the digits start 4 characters past the marker:
    // "a.txt.~up12" passes, while ".~up3" and "a.txt.~up" do not.
    const size_t number = at + sizeof kUploadTemporary - 1;
    return number < fileName.size() && fileName.find_first_not_of("0123456789", number) == tString::npos;
}

tString headerValueEncode(const tString& text) {
    static const char kHex[] = "0123456789ABCDEF";
    tString out;
    for (unsigned char c : text) {
        // CR, LF and space are percent-encoded, so the value cannot break the header line.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || strchr("-._~/:?=&#", c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

tString hostWithoutPort(const tString& hostHeader) {
    if (hostHeader.empty() || hostHeader.size() > 255) return tString();
    tString host = hostHeader;
    tString port;
    if (host[0] == '[') {
        const size_t close = host.find(']');
        if (close == tString::npos) return tString();
        port = host.substr(close + 1);
        host = host.substr(0, close + 1);
        // The bracketed form needs at least one character between the brackets, and only hex
        // digits, ':' and '.'.
        if (host.size() < 3 || host.find_first_not_of("0123456789abcdefABCDEF:.", 1) != host.size() - 1) return tString();
    } else {
        const size_t colon = host.find(':');
        if (colon != tString::npos) {
            port = host.substr(colon);
            host = host.substr(0, colon);
        }
        if (host.empty() || host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") !=
                                tString::npos)
            return tString();
    }
    // A port must be ':' with at most five digits: "[::1]:8443" gives "[::1]", and "box:x" gives
    // empty.
    if (!port.empty() && (port[0] != ':' || port.size() > 6 || port.find_first_not_of("0123456789", 1) != tString::npos))
        return tString();
    return host;
}

} // namespace web
