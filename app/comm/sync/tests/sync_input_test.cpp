// What a drain makes of its source's bytes: messages ended by zero bytes,
// however the reads cut them, content and keep-alives told apart, a cut
// message dropped without losing the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/sync_input.h"

namespace {

// What the drain handed on: each content message as its JSON text, and how many keep-alives
// arrived.
struct Received {
    std::vector<std::string> content;
    int keepAlives = 0;
};

// Function-local static, so that capture, a plain function with no state, can collect the drain's
// log lines; the lines outlive each test, so a test that checks them clears them first.
std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}
void capture(const char* line) { logLines().push_back(line); }

// A fresh drain whose callbacks fill r; each string is passed as one read, in order, with a
// 1024-byte message limit unless one is given.
Received receive(const std::vector<std::string>& reads, size_t maxMessageBytes = 1024) {
    Received r;
    tSyncInput input(
        &capture, [&](const tJson& m) { r.content.push_back(m.getJson()); }, [&] { ++r.keepAlives; },
        maxMessageBytes);
    for (const std::string& read : reads) input.receive(read.data(), read.size());
    return r;
}

// Appends the zero byte that ends a message on the stream.
std::string z(const char* text) { return std::string(text) + '\0'; }

TEST(SyncInput, MessagesAreTakenHoweverTheReadsCutThem) {
    const std::string a = "{\"action\":\"sync\",\"type\":\"request\",\"fb0\":\"AAEC\"}";
    const std::string k = "{\"action\":\"keepAlive\"}";
    const std::string stream = a + '\0' + k + '\0' + a + '\0';
    // The cut runs from 0 to the full length, so an empty first read, an empty second read and a
    // cut on each zero byte are all covered.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        const Received r = receive({stream.substr(0, cut), stream.substr(cut)});
        EXPECT_EQ((std::vector<std::string>{a, a}), r.content) << cut;
        EXPECT_EQ(1, r.keepAlives) << cut;
    }
}

TEST(SyncInput, ActionsOtherThanSyncAndKeepAliveAreIgnored) {
    const Received r = receive({z("{\"action\":\"other\"}") + z("{\"type\":\"request\"}") + z("[1,2]") +
                                z("{\"action\":7}")});
    EXPECT_TRUE(r.content.empty());
    EXPECT_EQ(0, r.keepAlives);
}

TEST(SyncInput, MessageCutByAZeroByteIsDroppedAndTheNextOneRead) {
    logLines().clear();
    // The cut message is the 26 bytes of the first read plus "AA" from the second, 28 in all,
    // ended by a zero byte while its object is still open.
    const Received r = receive({"{\"action\":\"sync\",\"fb0\":\"AA", z("AA") + z("{\"action\":\"keepAlive\"}")});
    EXPECT_TRUE(r.content.empty());
    EXPECT_EQ(1, r.keepAlives);
    ASSERT_FALSE(logLines().empty());
    EXPECT_EQ("message ended inside an object, 28 bytes dropped", logLines().back());
}

TEST(SyncInput, MessageOverTheLimitIsSkippedAndTheNextOneRead) {
    const std::string big = "{\"action\":\"sync\",\"fb0\":\"" + std::string(200, 'A') + "\"}";
    const std::string small = "{\"action\":\"sync\",\"fb0\":\"AA\"}";
    // big is 226 bytes against a limit of 64 and spans both reads, so the skip has to carry over
    // into the second read up to big's zero byte before small, 28 bytes, can be read.
    const Received r = receive({big.substr(0, 100), big.substr(100) + '\0' + small + '\0'}, 64);
    EXPECT_EQ(std::vector<std::string>{small}, r.content);
}

} // namespace
