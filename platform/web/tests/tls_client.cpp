/*
 * Test helpers that open client connections to a server on the IPv4 loopback address. tlsExchange
 * binds a chosen source address, connects, and verifies the server certificate against one file
 * and against IP 127.0.0.1. It then writes the request and collects everything read until the
 * stream stops. idleConnection hands back a raw TCP socket that never sends. IdleTlsConnection
 * does its handshake in the constructor, owns socket, context and session until destroyed, and
 * endedByServer then waits with a receive timeout to learn whether the server closed.
 */
#include "tls_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

namespace webtest {

std::string tlsExchange(int port, const std::string& request, const std::string& trustedCertificate,
                        const char* sourceAddress) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    // A 30 s limit on each blocking send and receive makes a silent server fail the test instead
    // of hanging it.
    timeval limit{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    inet_pton(AF_INET, sourceAddress, &source.sin_addr);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = nullptr;
    // The checks short-circuit: on any failure ssl stays null, answer stays empty, and the shared
    // cleanup below still frees what was made.
    if (ctx && SSL_CTX_load_verify_locations(ctx, trustedCertificate.c_str(), nullptr) == 1 &&
        bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0 &&
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        ssl = SSL_new(ctx);
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
        if (SSL_set_fd(ssl, fd) == 1 && SSL_connect(ssl) == 1 &&
            SSL_write(ssl, request.data(), static_cast<int>(request.size())) == static_cast<int>(request.size())) {
            char buffer[4096];
            // Reading stops only at close, error or the 30 s receive timeout, so a server that
            // keeps the connection open delays the result by that timeout.
            for (;;) {
                const int n = SSL_read(ssl, buffer, sizeof buffer);
                if (n <= 0) break;
                answer.append(buffer, static_cast<size_t>(n));
            }
        }
    }
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    close(fd);
    return answer;
}

int idleConnection(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // When socket() itself fails, fd is -1 and is returned as it is; the caller owns and closes a
    // good fd.
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

IdleTlsConnection::IdleTlsConnection(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ctx_ = SSL_CTX_new(TLS_client_method());
    // On any early return shaken_ stays false and the destructor frees whatever was created.
    if (fd_ < 0 || !ctx_) return;
    timeval limit{30, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    ssl_ = SSL_new(ctx_);
    // ssl_ can exist while shaken_ is false, which endedByServer does not distinguish.
    shaken_ = ssl_ && SSL_set_fd(ssl_, fd_) == 1 && SSL_connect(ssl_) == 1;
}

IdleTlsConnection::~IdleTlsConnection() {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
    if (fd_ >= 0) close(fd_);
}

bool IdleTlsConnection::endedByServer(int timeoutMs) {
    if (!ssl_) return false;
    // For example 1500 ms becomes {1 s, 500000 µs}.
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char byte;
    // Session tickets and the like are read on the way; the end comes as
    // an orderly close or as the bare end of the stream.
    for (;;) {
        const int n = SSL_read(ssl_, &byte, 1);
        // Each byte read restarts the wait, so timeoutMs bounds the silence, not the total time.
        if (n > 0) continue;
        const int error = SSL_get_error(ssl_, n);
        // A timeout shows either as WANT_READ or as SYSCALL with EAGAIN/EWOULDBLOCK; both mean the
        // connection is still open, and every other outcome counts as ended.
        if (error == SSL_ERROR_WANT_READ) return false;
        return error != SSL_ERROR_SYSCALL || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
}

} // namespace webtest
