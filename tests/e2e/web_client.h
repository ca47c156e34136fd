#pragma once
// A real HTTPS client (curl) for tests of the running program's web
// interface: requests with a session cookie and the log-in form, trusting
// the certificate the program made in its work directory.
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct WebAnswer {
    int status = 0;
    std::string headers;
    std::string body;
    // curl's exit status (0, or why no answer came: 7 no connection, 28
    // time-out, 35 handshake, ...).
    int curlStatus = 0;
};

// One request to url as it stands, with curl's own trust store only (the
// sign's certificate is not in it); extra: further curl arguments.
WebAnswer fetch(const std::string& url, const std::vector<std::string>& extra = {});

class WebClient {
public:
    WebClient(int port, std::string workDir) : port_(port), certificate_(workDir + "/security/web_cert.pem") {}

    // extra: further curl arguments (a cookie: {"-b", cookie}).
    WebAnswer get(const std::string& path, const std::vector<std::string>& extra = {}) const;
    static std::string header(const WebAnswer& a, const std::string& name);
    // The session cookie ("name=value"); empty when the log-in failed.
    // answer, when given, gets what came back.
    std::string login(const std::string& user, const std::string& password, WebAnswer* answer = nullptr) const;

private:
    int port_;
    std::string certificate_;
};

} // namespace e2e
