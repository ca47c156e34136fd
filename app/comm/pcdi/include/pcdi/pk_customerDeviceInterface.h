#pragma once
// The customer device interface: one TCP connection that the sign opens to
// a customer's real-time passenger information system.  The customer system
// pushes images and files, asks for state, parameters and files, changes
// parameters and sets the clock; every request gets one response.
//
// The sign reports on its own as well: its state at an interval, the end of
// every display update and changes of its settings.  It watches the link
// with keep-alive requests, brings the default image back some time after
// a passenger's image, and falls back (realtime content removed, the
// fall-back image shown) when the customer system stops delivering.
//
// The thread "PCDI" runs the connection's state machine, every request
// handler, the keep-alive and the fall-backs; the socket's own thread only
// reads, cuts the stream into objects and queues them.  It reads a bounded
// piece at a time and queues what the piece completes before it reads the
// next, so what the sign holds of the stream is one unfinished object and
// one piece; the queue keeps the newest requests, so a request behind a
// flood is answered within a pass, and the customer system is told how
// many were dropped.  The controller's
// thread reports display updates and changes; when one of its sends fails,
// the PCDI thread closes the link.  Each message travels as one bare,
// compact JSON object.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/tParam.h"
#include "json/tJson.h"
#include "jsonstream/tBoundedQueue.h"
#include "jsonstream/tJsonStream.h"
#include "kt/tString.h"
#include "kt/tThread.h"
#include "kt/tTime.h"
#include "pcdi/pcdi_calls.h"
#include "pcdi/pcdi_incoming_log.h"
#include "pcdi/pcdi_keep_alive.h"
#include "pcdi/pcdi_requests.h"

class tClientSocket;
struct tstPkGeneralMethods;

class pk_customerDeviceInterface : public tThread {
public:
    enum teState : int { ST_INIT = 0, ST_CONNECTING, ST_IDLE, ST_NO_DESTINATION, ST_CLOSE, ST_PAUSED, ST_ERROR };

    static constexpr int kInit_s = 10;
    static constexpr int kConnecting_s = 180;
    // The requests waiting for the thread: at most this many, and this many
    // bytes of their text together (two of the largest objects the splitter
    // takes); the oldest give way.
    static constexpr size_t kMaxQueued = 64;
    static constexpr size_t kMaxQueuedBytes = size_t(32) << 20;
    // Time one pass spends answering queued requests at most.
    static constexpr int kAnswerBudget_ms = 200;
    // The refusal the customer system reads when requests were dropped.
    static constexpr int kBusyCode = 15;
    static constexpr int kSendPiece = 1460;
    static constexpr int kSendBuffer = 2048;
    static constexpr int kWritableWait_s = 10;
    static constexpr int kWritableStep_ms = 250;
    // Sends that take nothing, in a row, before the link is given up.
    static constexpr int kZeroSendLimit = 6;
    // One read, and the reads of one data event of the socket at most
    // (the socket calls again for the rest).
    static constexpr int kReadPiece = 64 << 10;
    static constexpr int kPiecesPerEvent = 16;
    // The countdown to the default image at start-up (at least the default
    // image time).
    static constexpr int kStartupCountdown_s = 5;

    enum teChanged : int { CHANGED_CONFIG = 0, CHANGED_IMAGES = 1 };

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
    // Queues a request of bytes of text as the socket thread does with
    // every received one: a newer whole image or an image part for the same
    // place takes the place of the one still waiting; a full queue pushes
    // out its oldest requests, counted for the next pass's refusal.
    void addJsonRequest(tJson request, size_t bytes);

    // The controller's thread, under its lock for this interface.
    // A display update of file started; minimumSeconds is the least the
    // countdown to the default image runs.
    void showImageStarted(const tString& file, int minimumSeconds);
    // A display update ended; sentByPcdi for images of this interface, id
    // is the request's.
    void showImageFinished(const tString& file, bool ok, bool sentByPcdi, const tString& id, bool crcError);
    // changed: a teChanged.
    void notifyChange(int changed);

protected:
    int loop() override;

private:
    static void CallbackHandler(void* owner, tClientSocket* socket, int event, int err);
    void receive(tClientSocket& socket);
    // Answers what waits, for at most kAnswerBudget_ms; true when requests
    // are still waiting.
    bool answerRequests();
    // Tells the log, the journal and the customer system of requests the
    // full queue dropped.
    void refuseDropped(size_t dropped);
    bool stm();
    void changeState(int state, const char* reason = nullptr, bool runFallback = false);
    void handleRequest(const tJson& request);
    tPcdiParam settingsCopy() const;
    // A failed send: the PCDI thread closes in its next pass.
    void requestClose(const tString& reason);

    // Notifications.
    void prepareNotification(const char* action, tJson& out) const;
    bool handleStateTelegram();
    void sendStatusNotification();
    void sendNotificationOnImgUpdate(const tString& file, bool ok, const tString& id, bool crcError);

    // Keep-alive and fall-backs (PCDI thread).
    void handleKeepAlive(bool requestNow);
    void sendKeepAliveRequest(uint8_t id);
    void resetNoConnectionFallbackTimeout();
    void serveFallbacks();
    void fallback();
    void delayedFallback();
    // countdownLock_ held.
    void setFallbackCountDown(bool on, int seconds, const tPcdiParam& settings);
    bool countdownRunning() const;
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
    std::vector<char> readBuffer_ = std::vector<char>(kReadPiece);
    int64_t onlineTime_ = 0;   // s since 1970 of the last connection, 0 never
    int64_t offlineTime_ = 0;  // of the last disconnection
    uint32_t errorsNotified_ = 0;

    std::atomic<bool> discardStream_{false};
    std::atomic<size_t> streamBytes_{0};
    std::atomic<int> socketErrno_{0};
    std::atomic<bool> socketError_{false};

    tBoundedQueue<tJson> queue_{kMaxQueued, kMaxQueuedBytes};

    mutable std::mutex settingsLock_;
    tPcdiParam settings_;  // guarded by settingsLock_; written by the PCDI thread only
    tPcdiIncomingLog incoming_;

    // PCDI thread only.
    tPcdiRequests requests_;
    tString server_;  // the current destination
    uint16_t port_ = 0;
    tTimeout stateTimer_{tTimeout::SECONDS};
    tTimeout noConnectionFallback_{tTimeout::SECONDS};
    tTimeout delayedFallback_{tTimeout::SECONDS};
    tTimeout statusTimer_{tTimeout::SECONDS};
    bool fallbackActive_ = false;  // until an image arrives or a connection is made
    // Null when the option was off at construction.
    std::unique_ptr<tKeepAlive> keepAlive_;
    uint8_t lastMinute_ = 0xff;

    // An image part was queued: the customer system may be slow to answer
    // the next keep-alive, so it is asked early.
    std::atomic<bool> keepAliveNow_{false};

    // Shared with the controller's thread.
    mutable std::mutex countdownLock_;
    tTimeout countdown_{tTimeout::SECONDS};  // to the default image; guarded by countdownLock_
    bool noCountdownOnce_ = false;           // guarded by countdownLock_

    std::mutex closeLock_;
    tString closeReason_;  // guarded by closeLock_
    std::atomic<bool> closeRequested_{false};

    std::atomic<int> state_{ST_INIT};
    std::atomic<bool> pauseRequest_{false};
};
