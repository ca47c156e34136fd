#pragma once
// The sockets a running program listens on, read from /proc: its socket
// inodes (/proc/<pid>/fd) looked up in the TCP and UDP tables of its
// network (/proc/<pid>/net/tcp, tcp6, udp, udp6).
#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

// Every listening TCP socket and every unconnected UDP socket of the
// process, as "tcp 127.0.0.1:8443", "tcp [::]:80" or "udp 0.0.0.0:5000",
// sorted; empty when the process is gone.
std::vector<std::string> listeningSockets(pid_t pid);

// Whether such an entry's address is a loopback one: 127.0.0.0/8, ::1 or
// an IPv4 loopback address mapped into IPv6.
bool onLoopback(const std::string& socket);

} // namespace e2e
