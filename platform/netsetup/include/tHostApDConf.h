#pragma once
// The access point's settings file (hostapd's "name=value" lines):
// constructing it reads the file; saveContent writes it anew, atomically.
// Every line but the SSID's is written back as it was read.  A missing
// file starts from a plain access point on wlan0.
#include "kt/tString.h"

#include <vector>

class tHostApDConf {
public:
    static constexpr size_t kMaxFileBytes = 256u << 10;
    static constexpr size_t kMaxSsidBytes = 32;  // what IEEE 802.11 allows

    // The default file (netsetup_files.h), or the file at path.  One that
    // exists but cannot be read (or is larger than kMaxFileBytes) is logged
    // and never overwritten.
    tHostApDConf();
    explicit tHostApDConf(const tString& path);

    const tString& path() const { return path_; }
    bool readable() const { return readable_; }

    tString getSsid() const;
    // 1 to 32 bytes without control characters; anything else is refused
    // with a log line (hostapd would not start, or a line break would add
    // settings of its own).
    bool setSsid(const tString& ssid);

    // Writes the file it was read from (readable by its owner only when it
    // holds a WPA passphrase or key); false, with a log line, when it was
    // not readable or the write failed.
    bool saveContent();
    // The file as saveContent would write it.
    tString content() const;

private:
    tString path_;
    bool readable_ = true;
    std::vector<tString> lines_;
};
