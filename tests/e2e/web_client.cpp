/*
 * Runs curl as a child process for each request and splits its -i output into status, headers and
 * body. WebClient adds the work directory's certificate as CA and the loopback port, and login
 * posts the form and takes the session cookie.
 */
#include "web_client.h"

#include <cstdlib>

#include "kt/tProcess.h"

namespace e2e {

WebAnswer fetch(const std::string& url, const std::vector<std::string>& extra) {
    std::vector<std::string> argv = {"curl", "-s", "-i", "--path-as-is", "--max-time", "30"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(url);
    const kt::CommandResult r = kt::commandRunner().run(argv, 60000);
    WebAnswer a;
    a.curlStatus = r.status;
    // The headers end at the first blank line; without one, the whole output is headers and the
    // body is empty.
    const size_t end = r.output.find("\r\n\r\n");
    a.headers = r.output.substr(0, end);
    a.body = end == std::string::npos ? "" : r.output.substr(end + 4);
    // The status is the number after the first space: "HTTP/1.1 200 OK" gives 200. It stays 0 when
    // curl got no answer.
    if (r.output.compare(0, 5, "HTTP/") == 0) a.status = atoi(r.output.c_str() + r.output.find(' ') + 1);
    return a;
}

WebAnswer WebClient::get(const std::string& path, const std::vector<std::string>& extra) const {
    std::vector<std::string> trusting = {"--cacert", certificate_};
    trusting.insert(trusting.end(), extra.begin(), extra.end());
    return fetch("https://127.0.0.1:" + std::to_string(port_) + path, trusting);
}

std::string WebClient::header(const WebAnswer& a, const std::string& name) {
    const size_t at = a.headers.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    // Skips the leading CRLF, the name, the colon and the space, which is the name's length plus
    // 4.
    const size_t start = at + name.size() + 4;
    return a.headers.substr(start, a.headers.find("\r\n", start) - start);
}

std::string WebClient::login(const std::string& user, const std::string& password, WebAnswer* answer) const {
    const WebAnswer a =
        get("/sessionauthorize", {"--data-urlencode", "user=" + user, "--data-urlencode", "password=" + password});
    if (answer) *answer = a;
    const std::string cookie = header(a, "Set-Cookie");
    // Only an ovra_session cookie counts. Attributes after the first ';' are dropped, leaving
    // name=value, ready for -b.
    if (cookie.compare(0, 13, "ovra_session=") != 0) return {};
    return cookie.substr(0, cookie.find(';'));
}

} // namespace e2e
