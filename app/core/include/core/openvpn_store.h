#pragma once
// The OpenVPN tunnels of the configuration store, in order.  The position in
// the list is the index the operations take; the id, the lowest one free when
// the tunnel was added, stays with the tunnel and names its configuration
// file and process for the mobile modem.
//
// A tunnel's CA, certificate, key and ovpn files are named as plain names or
// paths below the work directory; anything else is refused with a log line.
// The store never opens those files, and never logs what they are named.
// The server is a host name or address without blanks, and neither it nor
// the name holds control characters: both end up in the tunnel's
// configuration file.
//
// Every operation takes the lock "_ov" itself and hands out copies.
#include <vector>

#include "core/cfg_structs.h"
#include "kt/tCriticalSection.h"
#include "kt/tString.h"

class tXML;
class tXMLNode;

class tOpenVpnStore {
public:
    tOpenVpnStore() = default;
    tOpenVpnStore(const tOpenVpnStore&) = delete;
    tOpenVpnStore& operator=(const tOpenVpnStore&) = delete;

    // Appends a tunnel with the creation values and the lowest free id;
    // gives its index.
    unsigned int openVpn_add_ts();
    // Every field of tunnel index, run state included; false for null or no such tunnel.
    bool openVpn_get_ts(unsigned int index, tOpenVpn* copy);
    // The settings of tunnel index (id, error count and run state stay).
    // False, changing nothing, for no such tunnel, a file name that leaves
    // the work directory, or a server or name the rules above refuse.
    bool openVpn_changeEntry_ts(unsigned int index, const tString& name, bool enabled, const tString& server,
                                unsigned short port, bool tcp, bool compression, bool tun, const tString& caFile,
                                const tString& certFile, const tString& keyFile, const tString& ovpnFile,
                                bool keepAliveEna, unsigned short keepAliveInterval, unsigned short keepAliveTimeout,
                                bool singleFile);
    // Closes the gap; an index past the end is ignored.
    void openVpn_remove_ts(unsigned int index);
    void openVpn_clear_ts();
    unsigned int openVpn_count_ts();
    // Each false when there is no such tunnel.
    bool openVpn_incrementErrCnt_ts(unsigned int index);
    bool openVpn_resetErrorCount_ts(unsigned int index);
    bool openVpn_setState_ts(unsigned int index, bool processRunning, bool interfacePresent, int process);
    bool openVpn_clearState_ts(unsigned int index);

    // The "openVpn" section: the reader appends the file's tunnels.
    void readOpenVpn_ts(tXML* xml);
    void writeOpenVpn_ts(const tXMLNode& root);

private:
    unsigned int appendLocked(tOpenVpn tunnel);
    tOpenVpn* findLocked(unsigned int index);

    tCriticalSection lock_{"_ov"};
    std::vector<tOpenVpn> tunnels_;  // guarded by lock_
};
