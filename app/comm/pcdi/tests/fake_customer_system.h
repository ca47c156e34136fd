#pragma once
// The customer's system at the other end of the link, on loopback: it
// accepts the sign's connection, pushes requests (whole, cut into pieces or
// several in one write), can stop reading so the sign's sends would block,
// drops the connection, and records what the sign sends.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "json/tJson.h"

class FakeCustomerSystem {
public:
    // receiveBuffer > 0 keeps the kernel's receive buffer small, so a
    // sign's send fills it soon once reading stops.
    explicit FakeCustomerSystem(int receiveBuffer = 0);
    ~FakeCustomerSystem();

    uint16_t port() const { return port_; }
    bool waitConnected(int ms);
    // Sends the bytes in pieces of at most piece bytes (0: one write).
    bool push(const std::string& bytes, size_t piece = 0);
    // A small send buffer for the connection, so that once a push returns
    // nearly all of it has left for the sign (floods).
    void limitSendBuffer(int bytes);
    void stopReading() { reading_.store(false); }
    void resumeReading() { reading_.store(true); }
    // Closes the connection; the next connection of the sign is accepted.
    void drop();
    int connections() const { return connections_.load(); }

    // Every byte the sign sent so far, as it came.
    std::string received();
    // The objects the sign sent so far, in order.
    std::vector<tJson> messages();
    // Waits for an object whose text contains part; fills out.
    bool waitForMessage(const std::string& part, tJson* out, int ms);
    // How many bytes the sign sent so far.
    size_t receivedSize();
    // Waits until the bytes from offset from on contain text (without
    // parsing what came: for floods of answers).
    bool waitForText(const std::string& text, size_t from, int ms);

private:
    void run();

    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<int> clientFd_{-1};
    std::atomic<bool> reading_{true};
    std::atomic<bool> stop_{false};
    std::atomic<bool> dropRequested_{false};
    std::atomic<int> connections_{0};
    std::mutex m_;
    std::condition_variable cv_;
    std::string received_;  // guarded by m_
    std::thread thread_;
};
