/*
 * Lists the sockets a process is listening on by reading /proc. socketInodes collects the inode
 * numbers behind the process's socket descriptors. listeningSockets then walks the TCP and UDP
 * tables of the process's network, keeps rows whose inode is in that set and whose state is
 * listening (TCP) or unconnected (UDP), and renders each local address with endpoint. onLoopback
 * classifies those rendered strings.
 */
#include "listening_sockets.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace e2e {

namespace {

// The kernel's states of a listening TCP socket and of an unconnected UDP one.
constexpr const char* kTcpListen = "0A";
constexpr const char* kUdpUnconnected = "07";

// Each descriptor link reads "socket:[12345]"; the digits between the brackets are kept as text so
// they compare directly with the table's inode column. If the process is gone, the directory
// iterator fails through error and the set stays empty. Links that cannot be read are skipped.
std::set<std::string> socketInodes(pid_t pid) {
    std::set<std::string> inodes;
    std::error_code error;
    const std::string prefix = "socket:[";
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        if (!error && target.compare(0, prefix.size(), prefix) == 0 && target.back() == ']')
            inodes.insert(target.substr(prefix.size(), target.size() - prefix.size() - 1));
    }
    return inodes;
}

// "0100007F:20FB" as the table has it: each 32-bit word of the address in
// the host's order, the port in hexadecimal.
std::string endpoint(const std::string& field) {
    const size_t colon = field.find(':');
    // A field without a colon is returned unchanged.
    if (colon == std::string::npos) return field;
    const std::string hex = field.substr(0, colon);
    uint8_t bytes[16] = {};
    for (size_t word = 0; word < hex.size() / 8 && word < 4; ++word) {
        const uint32_t value = uint32_t(std::strtoul(hex.substr(8 * word, 8).c_str(), nullptr, 16));
        std::memcpy(bytes + 4 * word, &value, 4);
    }
    char text[INET6_ADDRSTRLEN] = {};
    // Eight hex digits mean one 32-bit word, so IPv4; otherwise all four words form an IPv6
    // address. Missing words stay zero from the initialiser.
    const bool v4 = hex.size() == 8;
    inet_ntop(v4 ? AF_INET : AF_INET6, bytes, text, sizeof text);
    const std::string port = std::to_string(std::strtoul(field.substr(colon + 1).c_str(), nullptr, 16));
    return v4 ? std::string(text) + ":" + port : "[" + std::string(text) + "]:" + port;
}

} // namespace

std::vector<std::string> listeningSockets(pid_t pid) {
    const std::set<std::string> mine = socketInodes(pid);
    std::vector<std::string> found;
    // The first letter tells which state counts: "0A" for the TCP tables, "07" for the UDP ones.
    for (const char* table : {"tcp", "tcp6", "udp", "udp6"}) {
        const bool tcp = table[0] == 't';
        // When the process has exited the stream fails, both getline calls return false, and that
        // table adds nothing.
        std::ifstream in("/proc/" + std::to_string(pid) + "/net/" + table);
        std::string line;
        std::getline(in, line);  // the heading
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            // Columns in table order: slot, local, remote, state, queues, timer, retransmits, uid,
            // timeout, inode. Only local, state and inode are used.
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            if (mine.count(inode) && state == (tcp ? kTcpListen : kUdpUnconnected))
                found.push_back(std::string(tcp ? "tcp " : "udp ") + endpoint(local));
        }
    }
    // Sorting makes the result independent of table and row order, so tests can compare whole
    // vectors.
    std::sort(found.begin(), found.end());
    return found;
}

bool onLoopback(const std::string& socket) {
    const size_t space = socket.find(' ');
    // Drops the "tcp " or "udp " tag; an entry without a space is matched as a bare address.
    const std::string address = space == std::string::npos ? socket : socket.substr(space + 1);
    // inet_ntop writes IPv4-mapped IPv6 as "::ffff:127.x.x.x", so that form is matched by its own
    // bracketed prefix.
    for (const char* loopback : {"127.", "[::1]:", "[::ffff:127."})
        if (address.compare(0, std::strlen(loopback), loopback) == 0) return true;
    return false;
}

} // namespace e2e
