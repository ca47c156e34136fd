#pragma once
// A TCP connection to a peer (IPv4, IPv6 or a host name) whose events reach
// the owner through one callback, called on the socket's own thread.
//
// Received bytes stay in the kernel until the owner reads them with RecvBuf:
// an owner that reads slowly holds the peer back through TCP flow control
// instead of growing a buffer here.  An owner that ignores a data event is
// not told again until it reads, so the socket thread never spins.
//
// Close and destruction are safe from any thread, also from inside the
// callback: once they return on another thread no callback runs any more.
// The caller of Close must not hold a lock that its callback takes.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "kt/tCriticalSection.h"

// Event codes handed to the callbacks of client and server sockets.
enum tSocketEvent {
    SOCKET_EV_CONNECTED = 0,
    SOCKET_EV_CONNECTING = 1,
    SOCKET_EV_DISCONNECTED = 2,
    SOCKET_EV_ERROR = 3,
    SOCKET_EV_DATA = 4,
    SOCKET_EV_LISTENING = 6,
    SOCKET_EV_ACCEPTED = 7,
    SOCKET_EV_CLIENT_CONNECTED = 8,
    SOCKET_EV_CLIENT_DISCONNECTED = 9,
    SOCKET_EV_CLIENT_ERROR = 10,
    SOCKET_EV_SERVER_ERROR = 13,
};

namespace kt {
namespace sock {
struct Session;
struct ServerState;
} // namespace sock
} // namespace kt

class tClientSocket {
public:
    // socket is the client the event is about; a server's own events
    // (listening, server error) pass nullptr.  err is an errno value or 0.
    using Callback = void (*)(void* owner, tClientSocket* socket, int event, int err);

    explicit tClientSocket(void* owner);
    ~tClientSocket();
    tClientSocket(const tClientSocket&) = delete;
    tClientSocket& operator=(const tClientSocket&) = delete;

    void RegisterCallbacks(Callback callback);
    // A literal IPv4 or IPv6 address or a host name.
    void SetAddress(const char* host);
    void set_port(uint16_t port);
    const std::string& address() const { return host_; }
    uint16_t port() const { return port_; }

    // Starts connecting; a connection still open is closed first.
    // async: the connection is made on the socket's thread and Open returns
    // at once (true when the attempt started); otherwise Open waits up to the
    // connect time-out and returns whether it is connected.
    // keepAlive: TCP keep-alive probes, so that a peer that vanished without
    // a word is reported as an error within about a minute.
    bool Open(bool async = true, bool keepAlive = false);
    // Connects and waits at most timeoutSec seconds; true when connected.
    // A connection not made by then goes on in the background.
    bool OpenBlocking(int timeoutSec);
    void Close();

    // Bytes sent; 0 with *err = EAGAIN (11) when nothing could be sent
    // without blocking; negative on failure (*err says why).  Without
    // MSG_DONTWAIT and in blocking mode it waits up to the send time-out for
    // the whole buffer and returns what went.
    int SendBuf(const void* data, int length, int* err = nullptr, int flags = 0);
    // Bytes read; below 1 when nothing is waiting or the link is down.
    int RecvBuf(void* buffer, int size);

    bool boConnected() const;
    bool isConnecting() const;
    // The errno of the last failed connect or of the error that ended the
    // connection; 0 after a connection was made.
    int lastError() const;
    // Whether a send finds room, waiting up to waitMs for it (the wait
    // ends as soon as there is room, or the connection fails).
    bool writable(int waitMs = 0) const;

    // Non-blocking mode: SendBuf never waits, as with MSG_DONTWAIT.
    void setNonBlocking(bool on);
    void setSendBufferSize(int bytes);
    void setConnectTimeout(int ms);
    void setSendTimeout(int ms);

    // The owner's lock for this socket, e.g. to keep whole messages of
    // several senders from interleaving on the wire.
    void lock() { userLock_.enter("socket"); }
    void unlock() { userLock_.leave(); }

    // One pointer the owner may hang on the socket (a stream parser).
    void setUserData(void* data) { userData_ = data; }
    void* userData() const { return userData_; }

private:
    friend struct kt::sock::ServerState;
    friend class tServerSocket;
    // A server's client: driven by the server's thread.
    tClientSocket(void* owner, std::shared_ptr<kt::sock::Session> accepted);
    std::shared_ptr<kt::sock::Session> session() const;
    bool startSession(bool keepAlive);

    void* owner_;
    Callback callback_ = nullptr;
    std::string host_;
    uint16_t port_ = 0;
    int connectTimeoutMs_ = 10000;
    int sendTimeoutMs_ = 10000;
    int sendBufferBytes_ = 0;
    bool nonBlocking_ = false;
    void* userData_ = nullptr;
    tCriticalSection userLock_{"socket"};
    mutable std::mutex m_;
    std::shared_ptr<kt::sock::Session> session_;
    // Closed from inside its own callback, which may still run.
    std::shared_ptr<kt::sock::Session> retired_;
};
