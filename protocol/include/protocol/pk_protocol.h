#pragma once
// The transport of the central-server protocol.  The owner drives it with
// poll() once per pass of its thread and hands it two callbacks that move
// bytes to and from the link; the transport cuts frames out of the stream,
// puts fragmented messages together, hands each request to the receive
// handler and sends the handler's reply, and pairs the replies to the
// device's own requests (enqueue_TS) by transaction id.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "kt/tBlob.h"
#include "kt/tTime.h"
#include "protocol/pk_frame.h"

class pk_protocol {
public:
    // The central server's address for requests the device starts.
    static constexpr uint32_t kAddressServer = 0xFFFFFFFBu;
    // Frames to this address reach every device on the link.
    static constexpr uint32_t kAddressBroadcast = 0xFFFFFFFFu;

    // Runs for each complete incoming request.  A blob left non-empty is
    // sent back to the source as the reply.
    using tReceiveHandler = void (*)(uint32_t source, tBlob* message, void* context);
    // Runs exactly once per enqueued request: with the reply, or with
    // timedOut true and an empty blob.  reserved is always null.
    using tResponseHandler = void (*)(uint32_t address, tBlob* reply, void* reserved, bool timedOut, void* context);
    // A reply whose request is gone (timed out before it came).
    using tLateReplyHandler = void (*)(uint32_t source, tBlob* reply, void* context);
    // Link callbacks: how many bytes were sent or copied into the buffer
    // (0 or less: none now); error may carry an errno.
    using tSendFn = int (*)(void* server, void* context, const uint8_t* data, int length, int* error);
    using tReceiveFn = int (*)(void* server, void* context, uint8_t* buffer, int maxLength, int* error);
    using tLineLogger = void (*)(const char* line);

    // The payload limit of one frame, for transports built afterwards
    // (64 to 65535 bytes; 2048 on the device).
    static void setMaxPayloadSize(unsigned bytes);
    static unsigned maxPayloadSize();

    // maxPending: how many of the device's own requests may wait for replies.
    pk_protocol(uint32_t ownAddress, tReceiveHandler onReceive, void* context, unsigned maxPending,
                tLateReplyHandler onLateReply, void* lateReplyContext, tLineLogger log);
    pk_protocol(const pk_protocol&) = delete;
    pk_protocol& operator=(const pk_protocol&) = delete;

    // Frames to this address (or to broadcast) are taken; the owner may
    // change it at any time.
    std::atomic<uint32_t> ownAddress;

    // One pass: receive what the link has, handle complete messages, send
    // what is queued (keeping what the link did not take), time out
    // requests.  server and context go to the callbacks unchanged; either
    // callback may be null.
    void poll(void* server, void* context, tSendFn send, tReceiveFn receive);

    // Forgets the bytes and the messages in assembly of the previous
    // connection; the owner calls it on its polling thread whenever the link
    // is (re)opened.  Replies and requests queued stay.
    void resetReceive();
    // Messages in assembly now.
    size_t pendingAssemblies() const { return reassembler_.pendingMessages(); }

    // Queues a request of the device; false (handler not called) when the
    // message is empty or too long or maxPending requests already wait.
    // May be called from any thread.
    bool enqueue_TS(const tBlob& message, uint32_t destination, tResponseHandler onResponse, int timeout_s,
                    void* context);
    unsigned pendingRequests_TS() const;

private:
    struct Request {
        uint32_t transaction;
        uint32_t destination;
        tBlob message;
        tResponseHandler onResponse;
        void* context;
        tTimeout deadline;
        bool sent;
    };
    void logf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void receiveAll(void* server, void* context, tReceiveFn receive);
    // Hands on every whole frame the reader holds.
    void takeFrames();
    void handleMessage(const pk_wire::FrameHeader& header, tBlob& message);
    void queueOwnRequests();
    void flush(void* server, void* context, tSendFn send);
    void expireRequests();

    tReceiveHandler onReceive_;
    void* context_;
    unsigned maxPending_;
    tLateReplyHandler onLateReply_;
    void* lateReplyContext_;
    tLineLogger log_;
    size_t maxPayload_;

    pk_wire::FrameReader reader_;
    pk_wire::Reassembler reassembler_;
    std::vector<uint8_t> out_;
    size_t outPos_ = 0;

    mutable std::mutex lock_;  // requests_ and nextTransaction_
    std::deque<Request> requests_;
    uint32_t nextTransaction_ = 1;
};
