#pragma once
// Sign-to-sign synchronisation: several signs show one content.  The source
// sign listens on a TCP port and, after every display update, sends the
// content of its panel framebuffers to every connected drain; a drain
// connects to its source and hands every content message it receives to
// its controller, which shows it.  Drains send nothing.
//
// On the wire each message is the compact text of one JSON object followed
// by one zero byte: content ({"action":"sync","type":"request","fb<port>":
// Base64, ...}) and, every 60 s, {"action":"keepAlive"}.  A drain that hears
// nothing for 120 s drops the connection; after any end or failure the next
// connect or listen follows 25 s later (also the first, after construction).
//
// The thread "sync" opens, watches and closes the connection and sends
// (a pass every 30 ms); the socket's own thread reads and calls the content
// callback.  The timers run on the base library's clock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "json/tJson.h"
#include "kt/tString.h"
#include "kt/tThread.h"
#include "kt/tTime.h"
#include "sync/sync_input.h"

class tClientSocket;
class tServerSocket;

class pk_sync : public tThread {
public:
    enum class Role { Source, Drain };
    // One log line, without the component's tag.
    using LogHook = void (*)(const char* line);
    using ContentCallback = void (*)(const tJson& message);

    static constexpr int kRetry_s = 25;
    static constexpr int kKeepAliveEvery_s = 60;
    static constexpr int kSilenceLimit_s = 120;
    // A drain that cannot take a whole message within this time is dropped.
    static constexpr int kSendTimeout_ms = 10000;
    static constexpr int kReadPieceBytes = 131071;

    // A source listens on port (0: one the system picks); a drain connects
    // to source:port and hands every content message to onContent on the
    // socket's thread.  The thread runs when the constructor returns.
    pk_sync(Role role, LogHook log, const tString& source, uint16_t port, ContentCallback onContent);
    // Stops the thread (at most 10 s) and closes the connections.
    ~pk_sync() override;
    pk_sync(const pk_sync&) = delete;
    pk_sync& operator=(const pk_sync&) = delete;

    // Source: the message for the next pass; one not sent yet is replaced,
    // so only the newest content goes out.  A drain ignores it.
    void sync(tString message);
    // The link's state for the web status page.
    tString getState() const;
    // The port a source listens on; 0 while it does not listen.
    uint16_t listeningPort() const;

protected:
    int loop() override;

private:
    static void onSocketEvent(void* owner, tClientSocket* socket, int event, int err);
    void stmSource();
    void stmDrain();
    // Whether the wait after an end or failure is over (then cleared).
    bool retryDue();
    void scheduleRetry();
    void sendToDrains(const tString& message, bool content);
    void readAll(tClientSocket& socket);
    void log(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    const Role role_;
    const LogHook log_;
    const tString source_;
    const uint16_t port_;
    const ContentCallback onContent_;

    // Created with the object, opened and closed only by the sync thread
    // (and the destructor once it has ended).
    std::unique_ptr<tServerSocket> server_;  // source
    std::unique_ptr<tClientSocket> client_;  // drain
    bool opened_ = false;                    // sync thread: a listen or connect is open

    mutable std::mutex timerLock_;
    tTimeout retry_{tTimeout::SECONDS};      // guarded by timerLock_
    tTimeout keepAlive_{tTimeout::SECONDS};  // guarded by timerLock_

    std::mutex sendLock_;
    tString pending_;  // guarded by sendLock_

    std::atomic<bool> busy_{false};  // sending (source) or reading (drain)

    // The socket thread's reading (drain).
    std::mutex readLock_;
    tSyncInput input_;        // guarded by readLock_
    std::vector<char> piece_;  // guarded by readLock_
};
