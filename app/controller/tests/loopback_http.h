/*
 * Serves canned HTTP answers over loopback for tests. The constructor binds a listening socket on
 * a port the kernel picks and starts one thread. That thread accepts connections one at a time,
 * answers a single request on each and closes it. The answer table is fixed at construction and
 * read only by that thread; stop_ and requests_ are the atomics it shares with the test thread. A
 * test builds the server first and hands url() of a path to the code under test.
 */
#pragma once
// A small HTTP server on 127.0.0.1 for the download tests: each path
// answers a fixed status and body; a request carrying If-Modified-Since
// for a path marked unchanged answers 304.  Serves on its own thread until
// it goes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace controllertest {

class LoopbackHttp {
public:
    struct Answer {
        int status;
        std::string body;
        bool unchangedSinceAsked = false;
    };

    // sin_port stays zero from the value-initialisation, so bind picks a free port and getsockname
    // reads it back. If any step fails, no thread starts and port_ stays 0.
    explicit LoopbackHttp(std::map<std::string, Answer> answers) : answers_(std::move(answers)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // Serving stops within one 50 ms poll of stop_ being set. The socket is closed only after the
    // join, so the thread never polls a closed descriptor.
    ~LoopbackHttp() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int requests() const { return requests_.load(); }

private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            answer(c);
            ::close(c);
        }
    }

    void answer(int c) {
        std::string request;
        char buf[1024];
        // Reads until the blank line that ends the headers, or until 16 KiB. A 2 s silence or a
        // closed peer drops the connection with no answer and no count; any request body is not
        // read.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            request.append(buf, static_cast<size_t>(n));
        }
        ++requests_;
        // Takes the text between the first two spaces, so "GET /a.bin HTTP/1.1" gives "/a.bin".
        const size_t from = request.find(' ') + 1;
        const std::string path = request.substr(from, request.find(' ', from) - from);
        Answer a{404, "no such file"};
        if (answers_.count(path)) a = answers_.at(path);
        if (a.unchangedSinceAsked && request.find("If-Modified-Since:") != std::string::npos) a = {304, ""};
        const std::string reply = "HTTP/1.1 " + std::to_string(a.status) + " X\r\nContent-Length: " +
                                  std::to_string(a.status == 304 ? 0 : a.body.size()) +
                                  "\r\nLast-Modified: Thu, 01 Jan 2026 00:00:00 GMT\r\nConnection: close\r\n\r\n" +
                                  (a.status == 304 ? "" : a.body);
        size_t sent = 0;
        while (sent < reply.size()) {
            // MSG_NOSIGNAL keeps a client that hangs up early from raising SIGPIPE in the test
            // process.
            const ssize_t n = ::send(c, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    std::map<std::string, Answer> answers_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

} // namespace controllertest
