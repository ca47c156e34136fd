/*
 * Picks a random loopback port between 20000 and the start of the kernel's ephemeral range. It
 * returns the first of up to 200 picks that bind accepts, or 0. The probe socket is closed at
 * once, so the port is known to be free only at that moment.
 */
#include "testsupport/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <random>

namespace testsupport {
namespace {

constexpr unsigned kLowest = 20000;

unsigned ephemeralStart() {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    unsigned low = 0;
    // Only a range start above 21000 is used. Otherwise, or when the file cannot be read, 32768 is
    // used, so the pick range always holds at least 1001 ports.
    return range >> low && low > kLowest + 1000 ? low : 32768;
}

bool bindable(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

} // namespace

uint16_t freePort() {
    thread_local std::mt19937 pick{std::random_device{}()};
    std::uniform_int_distribution<unsigned> port(kLowest, ephemeralStart() - 1);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto p = static_cast<uint16_t>(port(pick));
        if (bindable(p)) return p;
    }
    return 0;
}

} // namespace testsupport
