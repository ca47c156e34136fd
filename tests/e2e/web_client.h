#pragma once
// A real HTTP client (curl) for the whole-program web tests: requests with
// the session cookie, the answer's status, headers and body, and the
// log-in through "/sessionauthorize".
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kt/tProcess.h"

namespace e2e {

struct WebAnswer {
    int status = 0;
    std::string headers;
    std::string body;

    std::string header(const std::string& name) const {
        const size_t at = headers.find("\r\n" + name + ": ");
        if (at == std::string::npos) return {};
        const size_t start = at + name.size() + 4;
        return headers.substr(start, headers.find("\r\n", start) - start);
    }
};

// A port nobody listens on at the moment of asking.
inline int freeWebPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

class WebClient {
public:
    explicit WebClient(int port) : port_(port) {}

    WebAnswer get(const std::string& path, const std::string& cookie, std::vector<std::string> extra = {}) const {
        std::vector<std::string> argv = {"curl", "-s", "-i", "--max-time", "60"};
        if (!cookie.empty()) argv.insert(argv.end(), {"-b", cookie});
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.push_back("http://127.0.0.1:" + std::to_string(port_) + path);
        const kt::CommandResult r = kt::commandRunner().run(argv, 90000);
        WebAnswer a;
        const size_t end = r.output.find("\r\n\r\n");
        a.headers = r.output.substr(0, end);
        a.body = end == std::string::npos ? "" : r.output.substr(end + 4);
        if (r.output.compare(0, 5, "HTTP/") == 0) a.status = atoi(r.output.c_str() + r.output.find(' ') + 1);
        return a;
    }

    // A JSON command through "/ajaxLuVorn".
    WebAnswer command(const std::string& json, const std::string& cookie) const {
        return get("/ajaxLuVorn", cookie, {"--data", json});
    }

    // The session cookie; empty when the log-in failed.
    std::string login(const std::string& user, const std::string& password) const {
        const WebAnswer a =
            get("/sessionauthorize", "", {"--data-urlencode", "user=" + user, "--data-urlencode", "password=" + password});
        const std::string cookie = a.header("Set-Cookie");
        if (cookie.compare(0, 13, "ovra_session=") != 0) return {};
        return cookie.substr(0, cookie.find(';'));
    }

private:
    int port_;
};

} // namespace e2e
