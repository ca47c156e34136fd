#pragma once
// A small central server for tests and for trying a sign by hand: listens
// on a port for the binary protocol (link 1) and on port + 100 for JSON
// telegrams (link 2), one client per link, sends requests and telegrams
// and records everything the device sends, as JSON lines.  It runs on its
// own thread and is driven from the caller's thread.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kt/tServerSocket.h"
#include "protocol/pk_message.h"
#include "protocol/pk_protocol.h"

class pk_testServer {
public:
    pk_testServer();
    ~pk_testServer();
    pk_testServer(const pk_testServer&) = delete;
    pk_testServer& operator=(const pk_testServer&) = delete;

    // Listens on port and port + 100; port 0 picks a free pair.  False when
    // either cannot be bound.
    bool start(uint16_t port, const char* bindAddress = "127.0.0.1");
    void stop();
    uint16_t port() const { return port_; }

    bool waitForDevice(int timeout_ms);
    bool waitForJsonLink(int timeout_ms);
    // Closes both client connections, as a server restart would; the
    // device may connect again.
    void dropLinks();

    // Sends a request on link 1 and waits for its reply (false: timed out
    // or not connected).
    bool request(pk_message& message, uint32_t destination, int timeout_s, tBlob& reply);
    // Sends a telegram on link 2 and waits for the next JSON object the
    // device sends there.
    bool sendJson(const std::string& telegram, std::string& answer, int timeout_ms);
    // Writes bytes on link 1 as they are, frames or not (hostile cases:
    // a cut frame, fragments that never end); false when the device is not
    // connected or the link did not take them all within timeout_ms.
    bool sendRaw(const std::vector<uint8_t>& bytes, int timeout_ms);
    // Writes bytes on link 2 as they are (a flood of telegrams), like
    // sendRaw, through a send buffer of kRawSendBuffer bytes, so that once
    // it returns nearly all has left for the device; what the device sends
    // back meanwhile is kept for waitForJson.
    static constexpr int kRawSendBuffer = 64 * 1024;
    bool sendJsonRaw(const std::string& bytes, int timeout_ms);
    // Waits for a JSON object from the device that contains text (objects
    // before it are passed over); false when none came within timeout_ms.
    bool waitForJson(const std::string& text, std::string& answer, int timeout_ms);
    // The reply to the requests the device starts itself (null: none).
    void setAnswer(std::unique_ptr<pk_message> answer);

    // Every record line so far; the sink (if any) also gets each at once.
    std::vector<std::string> records() const;
    void setRecordSink(std::function<void(const std::string&)> sink);

private:
    // Which link a socket callback is about.
    struct Side {
        pk_testServer* server;
        int link;
    };
    void run();
    // Writes all bytes to the client of one link (client1_ or client2_,
    // read under mutex_).
    bool sendAll(tClientSocket* const& client, const void* data, size_t length, int timeout_ms);
    void record(int link, const char* direction, uint32_t address, const tBlob* message, const std::string& text);
    void onClientEvent(int link, tClientSocket* client, int event);
    void readJsonLink(tClientSocket* client);
    void sendJsonOut();
    static void onSocket(void* owner, tClientSocket* client, int event, int err);
    static void onDeviceRequest(uint32_t source, tBlob* message, void* context);
    static void onLateReply(uint32_t source, tBlob* reply, void* context);
    static int sendLink1(void* server, void* context, const uint8_t* data, int length, int* error);
    static int receiveLink1(void* server, void* context, uint8_t* buffer, int maxLength, int* error);

    Side side1_{this, 1}, side2_{this, 2};
    std::unique_ptr<tServerSocket> listen1_, listen2_;
    uint16_t port_ = 0;
    std::unique_ptr<pk_protocol> protocol_;
    std::thread thread_;
    bool running_ = false;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // The connected client of each link, owned by its server socket; used
    // only under mutex_, and cleared there before the server frees it.
    tClientSocket* client1_ = nullptr;
    tClientSocket* client2_ = nullptr;
    std::vector<uint8_t> received1_;     // link-1 bytes for the transport
    std::unique_ptr<pk_message> answer_;
    std::vector<std::string> records_;
    std::function<void(const std::string&)> sink_;
    std::string jsonOut_;               // telegrams waiting to be sent on link 2
    std::string jsonIn_;                // bytes of link 2 not yet cut into objects
    std::vector<std::string> jsonAnswers_;
    bool stopping_ = false;
};
