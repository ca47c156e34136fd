#pragma once
// The model of the system's interfaces file (the Debian ifupdown format):
// constructing it reads the file; getInterface hands out its stanzas to
// change; save writes the whole file anew, atomically.
//
// What the model does not know (comments, "auto" and "source" lines,
// mappings, options it has no field for) is written back as it was read.
// A line it cannot make sense of is logged and kept as it stands.  The
// access-point method is written as a static stanza with the option
// "access-point yes", so ifupdown brings the address up and the stanza
// reads back as an access point.
#include <cstdint>
#include <memory>
#include <vector>

#include "kt/tString.h"
#include "tNetworkInterface.h"

class pk_networkConfig {
public:
    static constexpr size_t kMaxFileBytes = 1u << 20;

    // The default file (netsetup_files.h), or the file at path.  A missing
    // file is an empty model; one that exists but cannot be read (or is
    // larger than kMaxFileBytes) is logged and never overwritten.
    pk_networkConfig();
    explicit pk_networkConfig(const tString& path);
    ~pk_networkConfig();
    pk_networkConfig(const pk_networkConfig&) = delete;
    pk_networkConfig& operator=(const pk_networkConfig&) = delete;

    static long version();
    // "192.168.10.1" from an address whose first byte is the most
    // significant.
    static tString getIpDotted(uint32_t address);
    // "00:1a:2b:3c:4d:5e" from the low 48 bits, the first byte most
    // significant.
    static tString getMacDotted(uint64_t address);

    const tString& path() const { return path_; }
    bool readable() const { return readable_; }

    // The IPv4 stanza of the interface (another one of that name when it has
    // none); with create, a new DHCP stanza at the end of the file when
    // there is none at all; else null.  Valid while the model lives.
    tNetworkInterface* getInterface(const tString& name, bool create);

    // Writes the file (path empty: the file this model was read from),
    // readable by its owner only while a stanza holds a WPA key.  False,
    // with a log line, when the write failed or the model's own file could
    // not be read.
    bool save(const tString& path);

    // The file as save would write it.
    tString content() const;

private:
    struct Block;
    void parse(const tString& text);
    tNetworkInterface* newStanza(const tString& name);

    tString path_;
    bool readable_ = true;
    std::vector<std::unique_ptr<Block>> blocks_;
    std::vector<std::unique_ptr<tNetworkInterface>> stanzas_;  // in file order
};
