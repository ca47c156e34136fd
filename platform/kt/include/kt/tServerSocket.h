#pragma once
// A TCP server: one thread accepts clients and reads them, and hands every
// event to the owner's callback (the tSocketEvent codes; events about one
// client pass that client, the server's own events pass nullptr).
//
// Clients live in slots 0 .. clientCount()-1 that the server fills and
// empties on its thread while it holds the client lock; between lock() and
// unlock() the slots stay put and getClient_unsave(i) may be used (but not
// Close of the server, which waits for its thread).  The server owns its
// clients: the owner closes one with Close() and the server frees it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "kt/tClientSocket.h"

class tServerSocket {
public:
    using Callback = tClientSocket::Callback;

    explicit tServerSocket(void* owner);
    ~tServerSocket();
    tServerSocket(const tServerSocket&) = delete;
    tServerSocket& operator=(const tServerSocket&) = delete;

    void RegisterCallbacks(Callback callback);
    // The local address to listen on; empty (the default) listens on all.
    void SetAddress(const char* host);
    // 0 picks a free port; port() then tells which once listening.
    void set_port(uint16_t port);
    uint16_t port() const;
    // Connections beyond this many are accepted and closed at once.
    void setMaxClients(int n);
    // How long broadcast waits for one slow client before it closes it.
    void setBroadcastTimeout(int ms);

    // Starts listening (a server that listens is closed first); true when
    // it listens.  dualStack: on the IPv6 wildcard address, IPv4 clients are
    // accepted too.  reuseAddress: a restart may bind the port while old
    // connections of a former run linger.
    bool Open(bool dualStack = true, bool reuseAddress = true);
    void Close();
    bool isListening() const;

    void lock();
    void unlock();
    int clientCount() const;
    // The client in slot i, nullptr past the last; only between lock() and unlock().
    tClientSocket* getClient_unsave(int i);

    // Sends the whole buffer to every client; the number of clients that
    // took all of it.  A client that cannot take it within the broadcast
    // time-out is closed, so that no client is left with a cut message.
    int broadcast(const void* data, int length);

private:
    std::shared_ptr<kt::sock::ServerState> state() const;

    void* owner_;
    Callback callback_ = nullptr;
    std::string host_;
    uint16_t port_ = 0;
    int maxClients_ = 16;
    int broadcastTimeoutMs_ = 1000;
    mutable std::mutex m_;
    std::shared_ptr<kt::sock::ServerState> state_;
    // Shared with the server's thread, which may outlive a Close called
    // from inside the callback.
    std::shared_ptr<tCriticalSection> clientLock_;
};
