#pragma once
// An HTTPS/1.1 client for the tests: it trusts only the given certificate,
// checks that it names 127.0.0.1, sends the request as written from the
// given loopback source address and returns the whole answer ("" when the
// handshake or the check fails).
#include <openssl/ssl.h>

#include <string>

namespace webtest {

std::string tlsExchange(int port, const std::string& request, const std::string& trustedCertificate,
                        const char* sourceAddress = "127.0.0.1");

// A TCP connection to 127.0.0.1:port that never starts its handshake nor
// says anything; -1 when it cannot connect.
int idleConnection(int port);

// A TLS connection to 127.0.0.1:port that completes its handshake and then
// sends nothing; closed when destroyed.
class IdleTlsConnection {
public:
    explicit IdleTlsConnection(int port);
    ~IdleTlsConnection();
    IdleTlsConnection(const IdleTlsConnection&) = delete;
    IdleTlsConnection& operator=(const IdleTlsConnection&) = delete;
    bool shakenHands() const { return shaken_; }
    // Waits up to timeoutMs for the server to end the connection.
    bool endedByServer(int timeoutMs);

private:
    int fd_ = -1;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    bool shaken_ = false;
};

} // namespace webtest
