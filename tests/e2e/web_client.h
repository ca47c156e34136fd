#pragma once
// A real HTTP client (curl) for tests of the running program's web
// interface: requests with a session cookie and the log-in form.
#include <string>
#include <vector>

namespace e2e {

// A port on the loopback that was free a moment ago.
int freePort();

struct WebAnswer {
    int status = 0;
    std::string headers;
    std::string body;
};

class WebClient {
public:
    explicit WebClient(int port) : port_(port) {}

    // extra: further curl arguments (a cookie: {"-b", cookie}).
    WebAnswer get(const std::string& path, const std::vector<std::string>& extra = {}) const;
    static std::string header(const WebAnswer& a, const std::string& name);
    // The session cookie ("name=value"); empty when the log-in failed.
    std::string login(const std::string& user, const std::string& password) const;

private:
    int port_;
};

} // namespace e2e
