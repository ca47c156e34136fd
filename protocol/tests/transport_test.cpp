/*
 * Tests the pk_wire framing layer and the pk_protocol transport built on it. FrameReader takes raw
 * bytes through feed() and returns whole frames through next(). It drops corrupt frames with a log
 * line and finds the next frame start, and it drops a frame cut short after a stretch of silence
 * on the line. Reassembler joins fragments into messages under limits on count, total bytes and
 * age, and appendMessage splits a message into frames. The Transport fixture joins two Peers
 * through a MemoryLink under a manual clock and polls them in turn, so timeouts depend only on
 * advanceMs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "hex_file.h"
#include "json/tJson.h"
#include "kt/clock.h"
#include "memory_link.h"
#include "protocol/pk_frame.h"
#include "protocol/pk_messages.h"

namespace {

// Address of the device peer and the destination of frames built by frames().
constexpr uint32_t kDevice = 0x00BEEF42;

// Collects log lines. The function from fn() captures this, so a Lines object must outlive any
// reader or assembler it is given to.
struct Lines {
    std::vector<std::string> lines;
    pk_wire::LogFn fn() {
        return [this](const char* l) { lines.push_back(l); };
    }
    bool contains(const std::string& part) const {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// A failed serialization is recorded as a test failure, but the bytes written so far are still
// returned.
tBlob encoded(pk_message& m) {
    pk_serializer s;
    EXPECT_TRUE(m.serializeMsg(&s));
    return tBlob(s.getBuf(), s.size());
}

tBlob timeMessage(int64_t t) {
    pk_messageTime m(4);
    m.setTime(t);
    return encoded(m);
}

// Frames a message from source 1 to kDevice, fragmenting at maxPayload bytes; a refused message
// leaves the vector empty.
std::vector<uint8_t> frames(const tBlob& msg, uint32_t transaction, size_t maxPayload = 2048) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(pk_wire::appendMessage(out, 0, 1, kDevice, transaction, msg, maxPayload));
    return out;
}

// Drains only the frames that are already complete; bytes of an unfinished frame stay buffered for
// the next feed.
std::vector<pk_wire::Frame> readAll(pk_wire::FrameReader& r) {
    std::vector<pk_wire::Frame> got;
    pk_wire::Frame f;
    while (r.next(f)) got.push_back(f);
    return got;
}

// ---- frames on the stream ----

TEST(FrameStream, TheFrameLayoutMatchesTheKeptBytes) {
    // Compared byte for byte with kept hex files, so any change to the header layout, CRC or Time
    // encoding fails here; time_v1.hex holds the message bytes alone.
    pk_messageTime time(1);
    time.setTime(0x01020304);
    std::vector<uint8_t> out;
    ASSERT_TRUE(pk_wire::appendMessage(out, 0, 0x2a, 7, 5, encoded(time), 2048));
    EXPECT_EQ(out, readHexFile("time_frame.hex"));
    pk_wire::FrameReader reader(2048, nullptr);
    reader.feed(out.data(), out.size());
    pk_wire::Frame f;
    ASSERT_TRUE(reader.next(f));
    EXPECT_EQ(f.header.source, 0x2au);
    EXPECT_EQ(f.header.destination, 7u);
    EXPECT_EQ(f.header.transaction, 5u);
    EXPECT_EQ(f.payload, readHexFile("time_v1.hex"));
}

TEST(FrameStream, FramesSplitAtAnyByteOrMergedComeOutWhole) {
    std::vector<uint8_t> stream = frames(timeMessage(1), 1);
    std::vector<uint8_t> second = frames(timeMessage(2), 2);
    stream.insert(stream.end(), second.begin(), second.end());
    // Each piece size cuts the two-frame stream at different offsets, including inside headers;
    // the last size feeds everything in one call. Frames are drained after every feed.
    for (size_t piece : {size_t(1), size_t(3), size_t(29), stream.size()}) {
        SCOPED_TRACE(piece);
        Lines log;
        pk_wire::FrameReader reader(2048, log.fn());
        std::vector<pk_wire::Frame> got;
        for (size_t i = 0; i < stream.size(); i += piece) {
            reader.feed(stream.data() + i, std::min(piece, stream.size() - i));
            for (pk_wire::Frame& f : readAll(reader)) got.push_back(f);
        }
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].header.transaction, 1u);
        EXPECT_EQ(got[1].header.transaction, 2u);
        EXPECT_EQ(got[1].header.msgType, pk_message::TYPE_TIME);
        // A clean split logs nothing and leaves no stray bytes behind.
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(reader.buffered(), 0u);
    }
}

TEST(FrameStream, CorruptFramesAreDroppedAndTheStreamResynchronises) {
    struct Case {
        const char* what;
        void (*spoil)(std::vector<uint8_t>& first);
        const char* logPart;
    };
    // Each case spoils only the first frame and names the log text expected; the good frame after
    // it must still come through.
    const Case cases[] = {
        {"payload bit flipped", [](std::vector<uint8_t>& f) { f[pk_wire::kHeaderSize + 1] ^= 0x10; }, "CRC mismatch"},
        {"CRC byte changed", [](std::vector<uint8_t>& f) { f.back() ^= 1; }, "CRC mismatch"},
        {"length beyond the limit", [](std::vector<uint8_t>& f) { f[26] = 0xff; }, "payload longer than the limit"},
        {"length shortened", [](std::vector<uint8_t>& f) { f[27] -= 2; }, "CRC mismatch"},
        {"unknown format", [](std::vector<uint8_t>& f) { f[2] = 9; }, "unknown format version"},
        {"fragment number past the count", [](std::vector<uint8_t>& f) { f[19] = 1; }, "impossible fragment"},
        {"frame cut short", [](std::vector<uint8_t>& f) { f.resize(f.size() - 5); }, "CRC mismatch"},
        {"garbage before", [](std::vector<uint8_t>& f) { f.insert(f.begin(), {0xa7, 0x00, 0x5c, 0xa7}); },
         "bytes before the frame skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> first = frames(timeMessage(1), 1);
        c.spoil(first);
        std::vector<uint8_t> good = frames(timeMessage(2), 2);
        first.insert(first.end(), good.begin(), good.end());
        Lines log;
        pk_wire::FrameReader reader(2048, log.fn());
        reader.feed(first.data(), first.size());
        std::vector<pk_wire::Frame> got = readAll(reader);
        // Garbage before an intact frame loses nothing but the garbage, so both frames are read.
        bool garbageOnly = std::string(c.what) == "garbage before";
        ASSERT_EQ(got.size(), garbageOnly ? 2u : 1u);
        EXPECT_EQ(got.back().header.transaction, 2u);
        EXPECT_TRUE(log.contains(c.logPart));
    }
}

// 1000 repeats of the two magic bytes and an unknown format byte, 3000 bytes in all. The reader
// logs one drop and one summary for the whole run, not a line per false start.
TEST(FrameStream, NoiseFullOfFrameStartsCostsTwoLogLines) {
    std::vector<uint8_t> stream;
    for (int i = 0; i < 1000; ++i) stream.insert(stream.end(), {pk_wire::kMagic0, pk_wire::kMagic1, 9});
    std::vector<uint8_t> good = frames(timeMessage(2), 2);
    stream.insert(stream.end(), good.begin(), good.end());
    Lines log;
    pk_wire::FrameReader reader(2048, log.fn());
    reader.feed(stream.data(), stream.size());
    ASSERT_EQ(readAll(reader).size(), 1u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"frame dropped: unknown format version",
                                                   "3000 bytes before the frame skipped"}));
}

TEST(Fragments, LongMessagesTravelInFragmentsAndLongerOnesAreRefused) {
    std::vector<uint8_t> big(5000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    tBlob msg(big.data(), big.size());
    std::vector<uint8_t> stream = frames(msg, 9, 2048);
    // 5000 bytes at 2048 per frame split into 2048 + 2048 + 904, so three headers and three CRCs
    // are added.
    EXPECT_EQ(stream.size(), big.size() + 3 * (pk_wire::kHeaderSize + pk_wire::kCrcSize));

    Lines log;
    pk_wire::FrameReader reader(2048, log.fn());
    pk_wire::Reassembler assembler(log.fn());
    reader.feed(stream.data(), stream.size());
    std::vector<pk_wire::Frame> got = readAll(reader);
    ASSERT_EQ(got.size(), 3u);
    tBlob out;
    EXPECT_FALSE(assembler.add(got[0], out));
    EXPECT_FALSE(assembler.add(got[1], out));
    ASSERT_TRUE(assembler.add(got[2], out));
    EXPECT_EQ(out, msg);

    // A gap drops the message; the next one is assembled again.
    EXPECT_FALSE(assembler.add(got[0], out));
    EXPECT_FALSE(assembler.add(got[2], out));
    EXPECT_TRUE(log.contains("out of order"));
    EXPECT_FALSE(assembler.add(got[1], out));
    EXPECT_TRUE(log.contains("without its start"));

    std::vector<uint8_t> none;
    tBlob tooLong;
    tooLong.bytes().resize(pk_wire::kMaxMessageSize + 1);
    // Messages over kMaxMessageSize, and empty ones, are refused before anything is appended.
    EXPECT_FALSE(pk_wire::appendMessage(none, 0, 1, 2, 3, tooLong, 2048));
    EXPECT_FALSE(pk_wire::appendMessage(none, 0, 1, 2, 3, tBlob(), 2048));
    EXPECT_TRUE(none.empty());
}

TEST(Fragments, AMessageWhoseFragmentsStopIsDroppedAfterAMinute) {
    kt::ScopedManualClock clock;
    Lines log;
    std::vector<uint8_t> bytes(3000, 1);
    std::vector<uint8_t> stream = frames(tBlob(bytes.data(), bytes.size()), 4);
    pk_wire::FrameReader reader(2048, log.fn());
    reader.feed(stream.data(), stream.size());
    std::vector<pk_wire::Frame> got = readAll(reader);
    ASSERT_EQ(got.size(), 2u);
    pk_wire::Reassembler assembler(log.fn());
    tBlob out;
    EXPECT_FALSE(assembler.add(got[0], out));
    // The partial message goes stale between its fragments; the second fragment then completes
    // nothing and the drop is logged.
    clock->advanceMs(pk_wire::Reassembler::kStaleMs + 1);
    EXPECT_FALSE(assembler.add(got[1], out));
    EXPECT_TRUE(log.contains("fragments stopped"));
}

TEST(FrameStream, AFrameCutShortIsDroppedAfterSilenceAndTheNextOneIsRead) {
    kt::ScopedManualClock clock;
    Lines log;
    pk_wire::FrameReader reader(2048, log.fn());
    const std::vector<uint8_t> whole = frames(timeMessage(7), 3);
    // The header and part of the body, then nothing.
    reader.feed(whole.data(), pk_wire::kHeaderSize + 2);
    EXPECT_TRUE(readAll(reader).empty());
    // Just short of the silence limit the reader still waits for the rest of the frame.
    clock->advanceMs(pk_wire::FrameReader::kCutFrameSilenceMs - 1);
    EXPECT_TRUE(readAll(reader).empty());
    EXPECT_FALSE(log.contains("cut short"));
    // Now 1 ms past the limit; the cut frame is dropped and at most one byte stays buffered.
    clock->advanceMs(2);
    EXPECT_TRUE(readAll(reader).empty());
    EXPECT_TRUE(log.contains("cut short"));
    EXPECT_LE(reader.buffered(), 1u);
    const std::vector<uint8_t> next = frames(timeMessage(8), 4);
    reader.feed(next.data(), next.size());
    const std::vector<pk_wire::Frame> got = readAll(reader);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].header.transaction, 4u);
}

TEST(FrameStream, AWholeFrameBehindACutHeaderIsReadOnceTheLineFallsSilent) {
    kt::ScopedManualClock clock;
    Lines log;
    pk_wire::FrameReader reader(2048, log.fn());
    // The cut frame claims the largest payload; the whole one behind it
    // cannot fill that.
    std::vector<uint8_t> big(3000, 9);
    std::vector<uint8_t> stream = frames(tBlob(big.data(), big.size()), 3);
    stream.resize(pk_wire::kHeaderSize + 100);
    const std::vector<uint8_t> whole = frames(timeMessage(8), 4);
    stream.insert(stream.end(), whole.begin(), whole.end());
    reader.feed(stream.data(), stream.size());
    EXPECT_TRUE(readAll(reader).empty());
    // Exactly the silence limit is enough here, whereas one millisecond less was not in the
    // previous test.
    clock->advanceMs(pk_wire::FrameReader::kCutFrameSilenceMs);
    const std::vector<pk_wire::Frame> got = readAll(reader);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].header.transaction, 4u);
    EXPECT_TRUE(log.contains("frame dropped: cut short, then silence"));
}

TEST(FrameStream, AResetForgetsTheCutFrameOfThePreviousConnection) {
    Lines log;
    pk_wire::FrameReader reader(2048, log.fn());
    pk_wire::Reassembler assembler(log.fn());
    const std::vector<uint8_t> whole = frames(timeMessage(7), 3);
    // Leaves the reader holding a cut frame while the assembler holds the first fragment of a
    // two-fragment message.
    reader.feed(whole.data(), pk_wire::kHeaderSize + 2);
    std::vector<uint8_t> big(3000, 5);
    const std::vector<uint8_t> started = frames(tBlob(big.data(), big.size()), 9);
    pk_wire::FrameReader other(2048, nullptr);
    other.feed(started.data(), started.size());
    const std::vector<pk_wire::Frame> parts = readAll(other);
    ASSERT_EQ(parts.size(), 2u);
    tBlob out;
    EXPECT_FALSE(assembler.add(parts[0], out));
    EXPECT_EQ(assembler.pendingMessages(), 1u);

    // Both are reset as for a new connection; with the clock never advanced, nothing here waits
    // for silence.
    reader.reset();
    assembler.reset();
    EXPECT_EQ(reader.buffered(), 0u);
    EXPECT_EQ(assembler.pendingMessages(), 0u);
    EXPECT_TRUE(log.contains("connection renewed"));
    // The new connection's first frame comes through at once; the old
    // message's second fragment has no start any more.
    const std::vector<uint8_t> next = frames(timeMessage(8), 4);
    reader.feed(next.data(), next.size());
    const std::vector<pk_wire::Frame> got = readAll(reader);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(assembler.add(got[0], out));
    EXPECT_FALSE(assembler.add(parts[1], out));
}

TEST(Fragments, MessagesInAssemblyAreBoundedInTotalOldestFirst) {
    Lines log;
    pk_wire::Reassembler assembler(log.fn());
    // Starts of messages of the largest length, from different transactions.
    auto start = [](uint32_t transaction) {
        pk_wire::Frame f;
        f.header.transaction = transaction;
        f.header.source = 1;
        f.header.fragIndex = 0;
        f.header.fragCount = 8193;
        f.header.totalLength = static_cast<uint32_t>(pk_wire::kMaxMessageSize);
        f.header.payloadLength = 2048;
        f.payload.assign(2048, 0x11);
        return f;
    };
    tBlob out;
    for (uint32_t t = 1; t <= 6; ++t) {
        EXPECT_FALSE(assembler.add(start(t), out));
        EXPECT_LE(assembler.pendingBytes(), pk_wire::Reassembler::kMaxPartialBytes);
    }
    // Only the newest large message is still pending; the older ones were dropped oldest first, as
    // the line for message 5 shows.
    EXPECT_EQ(assembler.pendingMessages(), 1u);
    EXPECT_TRUE(log.contains("message 5 dropped: too many messages in assembly"));
    // Small messages share what is left, up to the count.
    for (uint32_t t = 10; t < 14; ++t) {
        pk_wire::Frame f = start(t);
        f.header.fragCount = 2;
        f.header.totalLength = 4000;
        EXPECT_FALSE(assembler.add(f, out));
    }
    EXPECT_EQ(assembler.pendingMessages(), pk_wire::Reassembler::kMaxPartial);
    EXPECT_TRUE(log.contains("message 6 dropped"));
}

TEST(Fragments, AssemblyBufferTakesExactlyItsCapacity) {
    pk_wire::AssemblyBuffer buffer(5000);
    ASSERT_TRUE(buffer.valid());
    std::vector<uint8_t> bytes(4000, 3);
    // 4000 bytes fit; 1001 more would exceed 5000 by one and are refused without changing the
    // contents, while 1000 fill the buffer exactly.
    EXPECT_TRUE(buffer.append(bytes.data(), bytes.size()));
    EXPECT_FALSE(buffer.append(bytes.data(), 1001));
    EXPECT_TRUE(buffer.append(bytes.data(), 1000));
    EXPECT_EQ(buffer.size(), 5000u);
    pk_wire::AssemblyBuffer moved(std::move(buffer));
    // A moved-from buffer reports itself invalid.
    EXPECT_FALSE(buffer.valid());
    EXPECT_EQ(moved.size(), 5000u);
    EXPECT_EQ(moved.data()[4999], 3);
}

// ---- the transport ----

struct Peer {
    // Unlike LoopbackDevice, a Peer also registers a late-reply handler and a log function;
    // maxPending bounds its own request queue.
    explicit Peer(uint32_t address, unsigned maxPending = 10)
        : protocol(address, &Peer::onReceive, this, maxPending, &Peer::onLate, this, &Peer::log) {}

    // Records a copy, then clears the message so that an unset or empty answer yields no reply.
    static void onReceive(uint32_t source, tBlob* msg, void* ctx) {
        Peer* p = static_cast<Peer*>(ctx);
        p->received.push_back({source, *msg});
        msg->clear();
        if (p->answer) p->answer(*msg);
    }
    // Receives replies that arrive after their request has already timed out.
    static void onLate(uint32_t, tBlob* reply, void* ctx) { static_cast<Peer*>(ctx)->late.push_back(*reply); }
    static void onResponse(uint32_t address, tBlob* reply, void*, bool timedOut, void* ctx) {
        Peer* p = static_cast<Peer*>(ctx);
        p->responses.push_back({address, *reply, timedOut});
    }
    static void log(const char*) {}

    struct Received {
        uint32_t source;
        tBlob message;
    };
    struct Response {
        uint32_t address;
        tBlob reply;
        bool timedOut;
    };
    pk_protocol protocol;
    std::function<void(tBlob&)> answer;
    std::vector<Received> received;
    std::vector<Response> responses;
    std::vector<tBlob> late;
};

// clock is declared first, so the manual clock exists before the link and peers and outlives them.
class Transport : public ::testing::Test {
protected:
    void SetUp() override { pk_protocol::setMaxPayloadSize(2048); }
    // Each pass lets the server end and then the device end move bytes; three passes carry a
    // request, its reply and the response callback.
    void pollBoth(int passes = 3) {
        for (int i = 0; i < passes; ++i) {
            link.a.poll(server.protocol);
            link.b.poll(device.protocol);
        }
    }
    kt::ScopedManualClock clock;
    MemoryLink link;
    Peer server{pk_protocol::kAddressServer};
    Peer device{kDevice};
};

TEST_F(Transport, ARequestGetsTheHandlersReplyUnderItsTransaction) {
    device.answer = [](tBlob& reply) {
        pk_messageStateRsp rsp(4);
        rsp.set(kDevice, "img", "", "", 1, 2, "v", "", 0, "", "n", "c", {});
        pk_serializer s;
        rsp.serializeMsg(&s);
        reply.setBlob(s.getBuf(), s.size());
    };
    pk_messageStateReq req(4);
    ASSERT_TRUE(server.protocol.enqueue_TS(encoded(req), kDevice, &Peer::onResponse, 5, &server));
    pollBoth();
    ASSERT_EQ(device.received.size(), 1u);
    EXPECT_EQ(device.received[0].source, pk_protocol::kAddressServer);
    ASSERT_EQ(server.responses.size(), 1u);
    EXPECT_FALSE(server.responses[0].timedOut);
    EXPECT_EQ(server.responses[0].address, kDevice);
    std::unique_ptr<pk_message> reply(pk_message::getMessage(&server.responses[0].reply));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->type(), pk_message::TYPE_STATE_RSP);
    // The answered request leaves the queue, so a minute later no timeout callback follows.
    EXPECT_EQ(server.protocol.pendingRequests_TS(), 0u);
    clock->advanceMs(60000);
    pollBoth();
    EXPECT_EQ(server.responses.size(), 1u);  // once only
}

TEST_F(Transport, AnEmptyHandlerResultSendsNoReply) {
    ASSERT_TRUE(server.protocol.enqueue_TS(timeMessage(5), kDevice, &Peer::onResponse, 5, &server));
    pollBoth();
    EXPECT_EQ(device.received.size(), 1u);
    // Both directions of the link are empty, so the device sent no bytes at all in answer.
    EXPECT_TRUE(link.aToB.empty() && link.bToA.empty());
    EXPECT_TRUE(server.responses.empty());
}

TEST_F(Transport, ARequestWithoutReplyTimesOutOnceAndALateReplyGoesAside) {
    server.answer = [](tBlob& reply) { reply = timeMessage(99); };
    ASSERT_TRUE(device.protocol.enqueue_TS(timeMessage(1), pk_protocol::kAddressServer, &Peer::onResponse, 5,
                                           &device));
    // Only the device is polled, so the request goes out but the server never handles it yet.
    link.b.poll(device.protocol);  // sent, but the server does not answer yet
    // With a 5 s timeout, 4999 ms is still in time; 2 ms more makes 5001 ms and the timeout fires
    // once with an empty reply.
    clock->advanceMs(4999);
    link.b.poll(device.protocol);
    EXPECT_TRUE(device.responses.empty());
    clock->advanceMs(2);
    link.b.poll(device.protocol);
    ASSERT_EQ(device.responses.size(), 1u);
    EXPECT_TRUE(device.responses[0].timedOut);
    EXPECT_TRUE(device.responses[0].reply.empty());
    EXPECT_EQ(device.responses[0].address, pk_protocol::kAddressServer);
    // The server now answers, and the reply goes to the late handler rather than producing a
    // second response.
    pollBoth();
    EXPECT_EQ(device.responses.size(), 1u);
    ASSERT_EQ(device.late.size(), 1u);
    EXPECT_EQ(device.late[0], timeMessage(99));
}

TEST_F(Transport, FramesForAnotherDeviceAreIgnored) {
    // The frame for another address is ignored, while the broadcast is accepted.
    ASSERT_TRUE(server.protocol.enqueue_TS(timeMessage(1), kDevice + 1, &Peer::onResponse, 5, &server));
    ASSERT_TRUE(server.protocol.enqueue_TS(timeMessage(2), pk_protocol::kAddressBroadcast, &Peer::onResponse, 5,
                                           &server));
    pollBoth();
    ASSERT_EQ(device.received.size(), 1u);
    EXPECT_EQ(device.received[0].message, timeMessage(2));
    // Changing ownAddress takes effect for frames received afterwards.
    device.protocol.ownAddress = kDevice + 1;
    ASSERT_TRUE(server.protocol.enqueue_TS(timeMessage(3), kDevice + 1, &Peer::onResponse, 5, &server));
    pollBoth();
    EXPECT_EQ(device.received.size(), 2u);
}

TEST_F(Transport, BytesTheLinkDidNotTakeAreSentLaterInPieces) {
    link.a.sendPiece = 7;
    link.b.receivePiece = 3;
    // While link end a is down no bytes move; once it is up, the queued bytes of both messages get
    // through over many polls and arrive in order.
    link.a.linkUp = false;
    ASSERT_TRUE(server.protocol.enqueue_TS(timeMessage(1), kDevice, &Peer::onResponse, 5, &server));
    ASSERT_TRUE(server.protocol.enqueue_TS(timeMessage(2), kDevice, &Peer::onResponse, 5, &server));
    pollBoth();
    EXPECT_TRUE(device.received.empty());
    link.a.linkUp = true;
    pollBoth(60);
    ASSERT_EQ(device.received.size(), 2u);
    EXPECT_EQ(device.received[1].message, timeMessage(2));
}

TEST_F(Transport, TheQueueOfOwnRequestsIsBounded) {
    Peer small(kDevice, 2);
    EXPECT_TRUE(small.protocol.enqueue_TS(timeMessage(1), 1, &Peer::onResponse, 5, &small));
    EXPECT_TRUE(small.protocol.enqueue_TS(timeMessage(2), 1, &Peer::onResponse, 5, &small));
    // The queue is full at two; the empty message is refused as well, and the count stays two.
    EXPECT_FALSE(small.protocol.enqueue_TS(timeMessage(3), 1, &Peer::onResponse, 5, &small));
    EXPECT_FALSE(small.protocol.enqueue_TS(tBlob(), 1, &Peer::onResponse, 5, &small));
    EXPECT_EQ(small.protocol.pendingRequests_TS(), 2u);
}

TEST_F(Transport, AOneMegabyteSendFileTaskArrivesWhole) {
    std::vector<uint8_t> file(1 << 20);
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 131 + (i >> 12));
    tJson task;
    task.set("action", "handleTask");
    task.set("task", "addFile");
    task.set("stage", "sendFile");
    task.set("filename", "big.png");
    task.setBinary("content", file.data(), file.size());
    pk_messageGenericReq req(4);
    req.set("json", task.getJson(false));
    // Receiving in 1000-byte pieces cuts the many fragments at positions unrelated to frame
    // boundaries.
    link.b.receivePiece = 1000;  // arrives in odd pieces

    ASSERT_TRUE(server.protocol.enqueue_TS(encoded(req), kDevice, &Peer::onResponse, 5, &server));
    pollBoth(4);
    ASSERT_EQ(device.received.size(), 1u);
    std::unique_ptr<pk_message> got(pk_message::getMessage(&device.received[0].message));
    auto* generic = dynamic_cast<pk_messageGenericReq*>(got.get());
    ASSERT_TRUE(generic);
    tJson back;
    ASSERT_TRUE(back.parse(generic->getPayload()));
    std::vector<uint8_t> content;
    ASSERT_TRUE(back.getBinary("content", content));
    EXPECT_EQ(content, file);
}

TEST_F(Transport, EnqueueFromAnotherThreadWhilePolling) {
    server.answer = [](tBlob& reply) { reply = timeMessage(7); };
    // The producer retries while the default limit of 10 pending requests is full, so enqueue_TS
    // runs concurrently with poll on the main thread.
    std::thread producer([this] {
        for (int i = 0; i < 50; ++i) {
            while (!device.protocol.enqueue_TS(timeMessage(i), pk_protocol::kAddressServer, &Peer::onResponse, 30,
                                               &device))
                std::this_thread::yield();
        }
    });
    size_t answered = 0;
    // The clock never moves, so no request can time out; the pass limit only ends the loop if
    // answers stop coming.
    for (int pass = 0; pass < 100000 && answered < 50; ++pass) {
        link.b.poll(device.protocol);
        link.a.poll(server.protocol);
        answered = device.responses.size();
    }
    producer.join();
    pollBoth();
    EXPECT_EQ(device.responses.size(), 50u);
    for (const Peer::Response& r : device.responses) EXPECT_FALSE(r.timedOut);
}

} // namespace
