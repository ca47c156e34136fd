#pragma once
// HTTPS in front of the web server.  Debian's civetweb cannot serve TLS
// under OpenSSL 3, so the front does it: it accepts on the public port,
// completes the handshake with the sign's certificate and relays the plain
// bytes to the web server's listener on the loopback interface, one thread
// per connection (at most kMaxConnections; more wait in the backlog).
// Only a connection whose first request head has come reaches the web
// server: a client that never completes its handshake or never asks holds
// one of the front's threads for a few seconds, never one of the server's.
//
// The web server asks the front for a relayed request's real peer by the
// local port of the loopback connection the front made.  Only connections
// the front made itself are known, so a client that reaches the loopback
// listener directly can pass neither for another peer nor for HTTPS.
#include <openssl/ssl.h>
#include <pthread.h>

#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "kt/tString.h"

class tTlsFront {
public:
    // Serves TLS on port (0: a free one) of the IPv4 address (empty: all)
    // with the certificate and private key of the PEM file, relaying to
    // 127.0.0.1:backendPort.  Problems go to the log; running() tells
    // whether it serves.
    tTlsFront(const tString& certificateFile, int port, int backendPort, const tString& address = tString());
    // Ends every connection and waits for its thread.
    ~tTlsFront();
    tTlsFront(const tTlsFront&) = delete;
    tTlsFront& operator=(const tTlsFront&) = delete;

    bool running() const { return listener_ >= 0; }
    int port() const { return port_; }
    // The address of the client whose connection the front relays from
    // the loopback port relayPort; false when the front made no such
    // connection.
    bool peerOf(int relayPort, tString* peer) const;

    static constexpr int kMaxConnections = 64;
    // A handshake that takes longer is given up (it holds a thread).
    static constexpr int kHandshakeMs = 5000;
    // After the handshake, the time the head of the first request may take.
    static constexpr int kFirstRequestMs = 5000;
    // A head this long goes on to the server unfinished (the server's own
    // limit answers it).
    static constexpr size_t kMaxHeadBytes = 16384;
    // A connection without a byte in either direction for this long ends;
    // longer than the web server's own request time-out.
    static constexpr int kIdleMs = 60000;

private:
    struct tConnection {
        tTlsFront* front = nullptr;
        int client = -1;
        tString peer;
        pthread_t thread{};
        bool done = false;
    };
    // A connection thread needs little stack; many of the default size
    // would take much of a 32-bit address space.
    static constexpr size_t kStackBytes = 256 * 1024;

    void acceptLoop();
    static void* connectionThread(void* connection);
    void serve(tConnection* connection);
    // The first request's head as far as it came: false when the client
    // ended or sent no complete head in time.
    bool readRequestHead(SSL* ssl, int client, std::string* head) const;
    void relay(SSL* ssl, int client, int backend);
    // Waits until fd is ready for events; false at the deadline or stop.
    bool waitFor(int fd, short events, int timeoutMs) const;
    bool waitForSsl(SSL* ssl, int fd, int result, int timeoutMs) const;
    int connectBackend() const;
    bool writeAll(int fd, const char* data, size_t n) const;
    bool sslWriteAll(SSL* ssl, int fd, const char* data, size_t n) const;

    int backendPort_;
    int port_ = 0;
    int listener_ = -1;
    int stop_ = -1;  // eventfd: readable once the front ends
    SSL_CTX* ctx_ = nullptr;

    mutable std::mutex lock_;
    std::condition_variable slotFree_;
    std::list<tConnection> connections_;
    int active_ = 0;
    bool stopping_ = false;
    std::map<int, tString> relays_;  // loopback port -> client address
    std::thread acceptor_;
};
