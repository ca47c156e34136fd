#pragma once
// The sign's two links to its central server, kept by the thread
// "pkSrvConn": link 1 on the configured port carries the binary protocol
// (every message goes to the protocol handler, its reply goes back), link 2
// on the port + 100 carries bare JSON telegrams, each answered by the
// protocol handler's JSON side.  The settings are read every 30 s; a link
// on which nothing arrived for 300 s is closed then and reopened later.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/pk_generic.h"
#include "core/system_state.h"
#include "kt/tBlob.h"
#include "kt/tClientSocket.h"
#include "kt/tCriticalSection.h"
#include "kt/tThread.h"
#include "kt/tTime.h"
#include "server/telegram_cutter.h"
#include "server/telegram_data.h"
#include "server/telegram_queue.h"

class pk_protocol;

class pk_serverConnection : public tThread, public pk_generic {
public:
    static constexpr int kSettingsPeriod_s = 30;
    static constexpr int kPass_ms = 20;
    // Time one pass spends answering JSON telegrams at most.
    static constexpr int kAnswerBudget_ms = 200;
    // The answer a server reads when its telegrams were dropped.
    static constexpr int kBusyCode = 15;
    static constexpr int kWatchdog_s = 300;
    static constexpr int kStaleData_s = 10;
    static constexpr uint16_t kJsonPortOffset = 100;

    // ownAddress: the device serial number.  methods: the controller's
    // table, which outlives this object.  protocolLog: the transport's own
    // lines go to the log.  Starts the thread; connects at its first pass.
    pk_serverConnection(pk_proxy* owner, uint32_t ownAddress, tstPkGeneralMethods* methods, bool protocolLog,
                        size_t maxTelegram = tTelegramCutter::kDefaultMaxTelegram);
    ~pk_serverConnection() override;

    // Link 1 is up.
    bool connected() const;
    // Queues a request of the device on link 1; false when it is down.
    bool sendTelegram(tTelegramData* telegram);
    // A new device serial: both links reconnect at the next settings pass.
    void changeOwnAddress(uint32_t ownAddress);

protected:
    int loop() override;

private:
    struct tLink {
        const char* tag;  // "srv " or "srv2"
        tString host;
        uint16_t port = 0;
        bool enabled = false;
        std::unique_ptr<tClientSocket> socket;
        std::atomic<bool> journalled{false};
        tTimeout watchdog{tTimeout::SECONDS};  // guarded by rxLock_
    };

    void applySettings();
    void checkLink(tLink& link, const tString& host, uint16_t port);
    // Answers what the JSON link queued, for at most kAnswerBudget_ms;
    // true when telegrams are still waiting.
    bool answerTelegrams();
    void answerTelegram(const std::string& text);
    void refuseDropped(size_t dropped);
    // Sends all of text on link 2 unless it closes first.
    bool sendWhole(const tString& text);

    static void clientCallback(void* owner, tClientSocket* socket, int event, int err);
    void onLinkEvent(tLink& link, int event, int err);
    void readLink1();
    void readLink2();

    // Transport callbacks; server is this object.
    static int miso(void* server, void* context, const uint8_t* data, int length, int* error);
    static int mosi(void* server, void* context, uint8_t* buffer, int maxLength, int* error);
    static void protocolLogLine(const char* line);

    tTimeout settingsTimer_{tTimeout::SECONDS};
    tstPkGeneralMethods* methods_;  // the controller's, lives longer than this object
    bool protocolLog_;

    tCriticalSection rxLock_{"_sc"};
    // The last read of link 1 filled the transport's buffer: more may wait
    // (this connection's thread only).
    bool link1Backlog_ = false;
    // Link 1 opened again: the transport forgets the old stream before it
    // takes a byte of the new one (set under rxLock_, taken by loop()).
    std::atomic<bool> link1Renewed_{false};
    tTimeout staleTimer_{tTimeout::SECONDS};  // guarded by rxLock_
    tTelegramCutter cutter_;         // guarded by rxLock_

    tTelegramQueue telegrams_;
    bool telegramsWaiting_ = false;  // after the last pass (this thread only)

    tLink link1_, link2_;
    std::unique_ptr<pk_protocol> protocol_;
};
