/*
 * Models a hostapd configuration as its list of lines in file order, so saving reproduces every
 * line that was not changed. The constructor reads through readSettingsFile. A missing file starts
 * from a plain open access point, while an unreadable or oversize one clears readable_, after
 * which saveContent refuses to write. getSsid and setSsid act on the first line starting with
 * "ssid=", and setSsid appends one when none exists. saveContent joins the lines with newlines and
 * writes them atomically, with a file mode chosen by whether a WPA key line is present.
 */
#include "tHostApDConf.h"


#include "kt/log.h"
#include "kt/tFile.h"
#include "netsetup_files.h"
#include "settings_file.h"

namespace {

const char* const kSsidKey = "ssid=";

// What hostapd needs for an open access point on the wireless interface;
// the SSID is added by the caller.
const char* const kPlainAccessPoint[] = {"interface=wlan0", "driver=nl80211", "hw_mode=g", "channel=6"};

} // namespace

tHostApDConf::tHostApDConf() : tHostApDConf(netsetup::hostApdFile()) {}

tHostApDConf::tHostApDConf(const tString& path) : path_(path) {
    tString text;
    const netsetup::tSettingsRead read = netsetup::readSettingsFile(path_, kMaxFileBytes, text);
    if (read == netsetup::tSettingsRead::MISSING) {
        // These lines carry no ssid line, so getSsid returns empty text until setSsid is called.
        lines_.assign(std::begin(kPlainAccessPoint), std::end(kPlainAccessPoint));
        return;
    }
    if (read == netsetup::tSettingsRead::UNREADABLE) {
        readable_ = false;
        return;
    }
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == tString::npos) end = text.size();
        tString line = text.substr(pos, end - pos);
        // Drops a carriage return, so a CRLF file is read as plain lines and written back with LF
        // endings only.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(line);
        // A final "\n" adds no empty last line, because pos then reaches text.size(). "a\n\nb"
        // still keeps its empty middle line.
        pos = end + 1;
    }
}

tString tHostApDConf::getSsid() const {
    for (const tString& line : lines_) {
        // Only the first matching line counts: "ssid=depot" gives "depot".
        if (line.startsWith(kSsidKey)) return line.substr(std::char_traits<char>::length(kSsidKey));
    }
    return tString();
}

bool tHostApDConf::setSsid(const tString& ssid) {
    bool control = false;
    // Refuses every byte below 0x20, tab included, and DEL; a newline would otherwise start a line
    // of its own in the file.
    for (unsigned char c : ssid) control = control || c < 0x20 || c == 0x7f;
    if (ssid.empty() || ssid.size() > kMaxSsidBytes || control) {
        kt::logf("netsetup: access point name refused (1 to %u bytes without control characters)",
                 unsigned(kMaxSsidBytes));
        return false;
    }
    for (tString& line : lines_) {
        if (line.startsWith(kSsidKey)) {
            line = kSsidKey + ssid;
            return true;
        }
    }
    lines_.push_back(kSsidKey + ssid);
    return true;
}

tString tHostApDConf::content() const {
    tString out;
    for (const tString& line : lines_) out += line + "\n";
    return out;
}

bool tHostApDConf::saveContent() {
    if (!readable_) {
        kt::logf("netsetup: %s was not read, so it is not written", path_.c_str());
        return false;
    }
    const tString text = content();
    // Keys of a protected access point are for root only.
    bool secret = false;
    for (const tString& line : lines_) secret = secret || line.startsWith("wpa_passphrase=") || line.startsWith("wpa_psk=");
    // Uses 0600 while a passphrase or PSK line is present and 0644 otherwise, so removing the key
    // line and saving relaxes the mode.
    if (!tFile::writeFileAtomic(path_.c_str(), text.data(), text.size(), secret ? 0600 : 0644)) {
        kt::logf("netsetup: %s cannot be written", path_.c_str());
        return false;
    }
    return true;
}
