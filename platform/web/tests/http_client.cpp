/*
 * Sends a raw request over TCP to a loopback port and collects everything the server writes until
 * it closes the connection or 30 s pass with no data. The other helpers are pure string functions
 * over that collected answer. One reads the status code from the status line and one finds a
 * header among the lines before the blank line. One returns what follows that blank line, and one
 * takes the session token out of a Set-Cookie header.
 */
#include "http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <strings.h>

namespace webtest {

std::string exchange(int port, const std::string& request, const char* sourceAddress) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    // The receive timeout bounds each recv, so a server that never closes ends the read loop
    // instead of hanging the test.
    timeval limit{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    inet_pton(AF_INET, sourceAddress, &source.sin_addr);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    // If bind or connect fails, the answer stays empty, and status() then reports 0.
    if (bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0 &&
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        size_t sent = 0;
        while (sent < request.size()) {
            // MSG_NOSIGNAL stops a server that closed early from raising SIGPIPE. send may write
            // only part of the request, so the loop advances by n until every byte is out.
            const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        char buffer[4096];
        for (;;) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            // Zero means the server closed, and a negative value includes the receive timeout;
            // either one ends the answer.
            if (n <= 0) break;
            answer.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    return answer;
}

int status(const std::string& answer) {
    // An answer shorter than 9 bytes compares unequal and gives 0. "HTTP/1.1 302 Found" gives
    // atoi("302 Found"), which is 302.
    if (answer.compare(0, 9, "HTTP/1.1 ") != 0 && answer.compare(0, 9, "HTTP/1.0 ") != 0) return 0;
    return atoi(answer.c_str() + 9);
}

std::string headerValue(const std::string& answer, const std::string& name) {
    // With no blank line, end is npos, so every line after the status line is searched.
    const size_t end = answer.find("\r\n\r\n");
    size_t pos = answer.find("\r\n");
    while (pos != std::string::npos && pos < end) {
        const size_t next = answer.find("\r\n", pos + 2);
        const std::string line = answer.substr(pos + 2, next - pos - 2);
        // The name is matched case-insensitively and must be followed directly by ':'. Leading
        // spaces are skipped, so "location:  /a" asked for as "Location" gives "/a".
        if (line.size() > name.size() && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0 &&
            line[name.size()] == ':')
            return line.substr(line.find_first_not_of(' ', name.size() + 1));
        pos = next;
    }
    return {};
}

std::string body(const std::string& answer) {
    const size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

std::string sessionCookie(const std::string& answer) {
    const std::string cookie = headerValue(answer, "Set-Cookie");
    // Only the first Set-Cookie header is looked at. The token runs from after the 13-byte prefix
    // up to the first ';' or the end, so "ovra_session=abc; HttpOnly" gives "abc".
    if (cookie.compare(0, 13, "ovra_session=") != 0) return {};
    return cookie.substr(13, cookie.find(';') - 13);
}

} // namespace webtest
