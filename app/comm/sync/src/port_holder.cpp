/*
 * Finds which process holds a listening TCP socket on a port. holderOf collects the socket inodes
 * listed for the port in procRoot/net/tcp and tcp6. It then scans each numeric process directory
 * for a file descriptor linking to one of them, and names the first match by its comm file. If any
 * step cannot be read, the result is "an unknown program".
 */
#include "port_holder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <set>
#include <string>
#include <unistd.h>

namespace sync_port {
namespace {

// The inodes of the listening sockets on port in one of the kernel's
// tables ("tcp" or "tcp6"): lines of "sl local rem st ... inode".
void listeningInodes(const tString& table, uint16_t port, std::set<std::string>* inodes) {
    FILE* f = std::fopen(table.c_str(), "r");
    if (!f) return;
    char line[512];
    // The first line holds column names and is skipped.
    if (std::fgets(line, sizeof line, f)) {  // the header
        while (std::fgets(line, sizeof line, f)) {
            char local[128], state[8];
            unsigned long long inode = 0;
            // sl local remote st tx:rx tr:when retrnsmt uid timeout inode
            if (std::sscanf(line, " %*s %127s %*s %7s %*s %*s %*s %*s %*s %llu", local, state, &inode) != 3) continue;
            // The port follows the last colon in hex, which also works for the long tcp6
            // addresses: "0100007F:1F90" gives 8080. Only rows in state 0A with a nonzero inode
            // are kept.
            const char* colon = std::strrchr(local, ':');
            if (!colon || std::strtoul(colon + 1, nullptr, 16) != port || std::string(state) != "0A" || !inode)
                continue;
            // Stored in the form readlink shows for a socket descriptor, so holdsOneOf can compare
            // the strings directly.
            inodes->insert("socket:[" + std::to_string(inode) + "]");
        }
    }
    std::fclose(f);
}

bool isNumber(const char* text) {
    if (!*text) return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

bool holdsOneOf(const tString& fdDir, const std::set<std::string>& inodes) {
    DIR* d = opendir(fdDir.c_str());
    if (!d) return false;
    bool found = false;
    while (const dirent* e = readdir(d)) {
        if (!isNumber(e->d_name)) continue;
        char target[64];
        // One byte is kept free for the terminator added below.
        const ssize_t n = readlink((fdDir + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = '\0';
        if (inodes.count(target)) {
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}

// Kernel files report no size: read like a stream.
tString commandName(const tString& processDir) {
    tString name;
    if (FILE* f = std::fopen((processDir + "/comm").c_str(), "r")) {
        char line[64];
        if (std::fgets(line, sizeof line, f)) name = line;
        std::fclose(f);
    }
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name.empty() ? tString("?") : name;
}

} // namespace

tString holderOf(uint16_t port, const tString& procRoot) {
    std::set<std::string> inodes;
    listeningInodes(procRoot + "/net/tcp", port, &inodes);
    listeningInodes(procRoot + "/net/tcp6", port, &inodes);
    if (inodes.empty()) return "an unknown program";
    DIR* d = opendir(procRoot.c_str());
    if (!d) return "an unknown program";
    tString holder = "an unknown program";
    while (const dirent* e = readdir(d)) {
        if (!isNumber(e->d_name)) continue;
        const tString dir = procRoot + "/" + e->d_name;
        if (holdsOneOf(dir + "/fd", inodes)) {
            holder = commandName(dir) + " (pid " + e->d_name + ")";
            break;
        }
    }
    closedir(d);
    return holder;
}

} // namespace sync_port
