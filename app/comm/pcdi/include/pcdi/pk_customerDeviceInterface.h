#pragma once
// The customer device interface: one TCP connection that the sign opens to
// a customer's real-time passenger information system.  The customer system
// pushes images and files, asks for state, parameters and files, changes
// parameters and sets the clock; every request gets one response.
//
// The thread "PCDI" runs the connection's state machine, every request
// handler and every send; the socket's own thread only reads, cuts the
// stream into objects and queues them.  Each message travels as one bare,
// compact JSON object.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/tParam.h"
#include "json/tJson.h"
#include "jsonstream/tJsonStream.h"
#include "kt/tString.h"
#include "kt/tThread.h"
#include "kt/tTime.h"
#include "pcdi/pcdi_calls.h"
#include "pcdi/pcdi_incoming_log.h"
#include "pcdi/pcdi_requests.h"

class tClientSocket;
struct tstPkGeneralMethods;

class pk_customerDeviceInterface : public tThread {
public:
    enum teState : int { ST_INIT = 0, ST_CONNECTING, ST_IDLE, ST_NO_DESTINATION, ST_CLOSE, ST_PAUSED, ST_ERROR };

    static constexpr int kInit_s = 10;
    static constexpr int kConnecting_s = 180;
    static constexpr size_t kMaxQueued = 64;
    static constexpr int kSendPiece = 1460;
    static constexpr int kSendBuffer = 2048;
    static constexpr int kWritableWait_s = 10;
    // Sends that take nothing, in a row, before the link is given up.
    static constexpr int kZeroSendLimit = 6;
    static constexpr int kReadPiece = 2000000;

    // workDir ends in a separator; table is the controller's and outlives
    // this object.  The thread is not started; the creator starts it.
    pk_customerDeviceInterface(const tString& workDir, const tPcdiCalls& calls, const tstPkGeneralMethods* table);
    // Stops the thread (at most 3500 ms) and closes the connection.
    ~pk_customerDeviceInterface() override;
    pk_customerDeviceInterface(const pk_customerDeviceInterface&) = delete;
    pk_customerDeviceInterface& operator=(const pk_customerDeviceInterface&) = delete;

    static const char* getVersion() { return tPcdiRequests::kVersion; }
    static const char* stateName(int state);
    bool connected() const { return state_.load() == ST_IDLE; }
    int state() const { return state_.load(); }
    void pause(bool on) { pauseRequest_.store(on); }
    // Bytes of an unfinished object waiting in the stream splitter.
    size_t streamSize() const { return streamBytes_.load(); }
    bool logToFile() const;
    // Requests waiting for the thread.
    size_t queued() const;

    // Sends one message; false when the link is not up or the send failed.
    bool sendData_j(const tJson& message);
    // Queues a request as the socket thread does with every received one:
    // a newer whole image or an image part for the same place takes the
    // place of the one still waiting; a full queue drops it.
    void addJsonRequest(tJson request);

protected:
    int loop() override;

private:
    static void CallbackHandler(void* owner, tClientSocket* socket, int event, int err);
    void receive(tClientSocket& socket);
    bool takeJsonRequest(tJson& out);
    bool stm();
    void changeState(int state, const char* reason = nullptr);
    void handleRequest(const tJson& request);
    void log(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // The socket-thread's part of a close or pause: its splitter forgets
    // what it holds before the next piece.
    void discardStream() { discardStream_.store(true); }

    const tString workDir_;
    const tPcdiCalls calls_;
    // The controller's table, outliving this object.
    const tstPkGeneralMethods* const table_;
    std::unique_ptr<tClientSocket> socket_;

    // Socket thread only (and the destructor once the socket is closed).
    tJsonStream stream_;
    std::vector<char> readBuffer_;
    int64_t onlineTime_ = 0;   // s since 1970 of the last connection, 0 never
    int64_t offlineTime_ = 0;  // of the last disconnection
    uint32_t errorsNotified_ = 0;

    std::atomic<bool> discardStream_{false};
    std::atomic<size_t> streamBytes_{0};
    std::atomic<int> socketErrno_{0};
    std::atomic<bool> socketError_{false};

    mutable std::mutex queueLock_;
    std::vector<tJson> queue_;  // guarded by queueLock_

    mutable std::mutex settingsLock_;
    tPcdiParam settings_;  // guarded by settingsLock_; written by the PCDI thread only
    tPcdiIncomingLog incoming_;

    // PCDI thread only.
    tPcdiRequests requests_;
    tString server_;  // the current destination
    uint16_t port_ = 0;
    tTimeout stateTimer_{tTimeout::SECONDS};
    tTimeout noConnectionFallback_{tTimeout::SECONDS};
    uint8_t lastMinute_ = 0xff;

    std::atomic<int> state_{ST_INIT};
    std::atomic<bool> pauseRequest_{false};
};
