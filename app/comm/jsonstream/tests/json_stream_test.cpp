// The splitter of JSON object streams: objects cut out of pieces however
// the stream is split, braces and escapes inside strings, text between
// objects, objects that do not parse, and the size limit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jsonstream/tBoundedQueue.h"
#include "jsonstream/tJsonStream.h"

namespace {

// The log hook is a plain function pointer and cannot capture, so lines go into one static list
// that the fixture clears for each test.
std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}
void capture(const char* line) { logLines().push_back(line); }

class JsonStream : public ::testing::Test {
protected:
    JsonStream() { logLines().clear(); }

    // Feeds the pieces; the compact text of every object handed out.
    std::vector<std::string> feed(tJsonStream& stream, const std::vector<std::string>& pieces,
                                  std::vector<int>* results = nullptr) {
        std::vector<std::string> objects;
        for (const std::string& piece : pieces) {
            const int r = stream.appendAndHandle(piece, [&](tJson o) { objects.push_back(o.getJson()); });
            if (results) results->push_back(r);
        }
        return objects;
    }
    static bool loggedContaining(const std::string& text) {
        for (const std::string& l : logLines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(JsonStream, ObjectsAreCutOutOfPiecesAsTheyComplete) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::string> objects;
        // keptAfter is what streamSize reports at the end, for example 4 for the trailing {"b".
        size_t keptAfter;
    };
    const std::vector<Case> cases = {
        {"two objects in one piece", {"{\"a\":1}{\"b\":2}"}, {"{\"a\":1}", "{\"b\":2}"}, 0},
        {"separators and white space between", {" \n{\"a\":1},\r\n\t{\"b\":2} ;"}, {"{\"a\":1}", "{\"b\":2}"}, 0},
        {"object over two pieces", {"{\"a\":", "1}"}, {"{\"a\":1}"}, 0},
        {"start of the next object kept", {"{\"a\":1}{\"b\""}, {"{\"a\":1}"}, 4},
        {"nested object is one object", {"{\"a\":{\"b\":{\"c\":[1,{}]}}}"}, {"{\"a\":{\"b\":{\"c\":[1,{}]}}}"}, 0},
        {"brace in a string of an unfinished object", {"{\"a\":\"x{\\\"b\\\":1}", "y\"}"},
         {"{\"a\":\"x{\\\"b\\\":1}y\"}"}, 0},
        {"closing brace in a string", {"{\"a\":\"}}}\"}"}, {"{\"a\":\"}}}\"}"}, 0},
        {"escaped backslash before the closing quote", {"{\"a\":\"\\\\\"}"}, {"{\"a\":\"\\\\\"}"}, 0},
        {"garbage and stray closing braces skipped", {"xx}}[1,2] \"q\" {\"a\":1}"}, {"{\"a\":1}"}, 0},
        {"text that does not parse is dropped", {"{\"a\":}{\"b\":2}"}, {"{\"b\":2}"}, 0},
    };
    for (const Case& c : cases) {
        tJsonStream stream(&capture);
        EXPECT_EQ(c.objects, feed(stream, c.pieces)) << c.name;
        EXPECT_EQ(c.keptAfter, stream.streamSize()) << c.name;
    }
}

TEST_F(JsonStream, EverySplitOfAStreamGivesTheSameObjects) {
    // Escapes, quotes and braces in strings at every possible cut.
    const std::string text =
        "{\"action\":\"sync\",\"s\":\"a\\\"{b}\\\\\",\"n\":[1,{\"x\":\"}\"}]} junk "
        "{\"k\":\"\\u007b\\\\\\\"\"}{\"e\":{}}";
    tJsonStream whole;
    const std::vector<std::string> expected = feed(whole, {text});
    // The junk between the first and second objects is skipped, leaving three objects.
    ASSERT_EQ(3u, expected.size());
    // Every first cut, with second cuts every seven bytes up to the end, must give the same three
    // objects as the whole text and leave nothing kept.
    for (size_t cut = 1; cut < text.size(); ++cut) {
        for (size_t second = cut + 1; second <= text.size(); second += 7) {
            tJsonStream stream;
            std::vector<std::string> pieces = {text.substr(0, cut), text.substr(cut, second - cut)};
            if (second < text.size()) pieces.push_back(text.substr(second));
            EXPECT_EQ(expected, feed(stream, pieces)) << cut << "/" << second;
            EXPECT_EQ(0u, stream.streamSize()) << cut << "/" << second;
        }
    }
}

TEST_F(JsonStream, FirstPieceOfASplitObjectHandsOutNothingAndKeepsItsText) {
    tJsonStream stream;
    std::vector<int> results;
    EXPECT_TRUE(feed(stream, {"{\"action\":\"keepAl"}, &results).empty());
    // 17 is the length of {"action":"keepAl, all of it kept because the object is open.
    EXPECT_EQ(17u, stream.streamSize());
    EXPECT_TRUE(stream.insideObject());
    EXPECT_EQ(1u, feed(stream, {"ive\"}"}, &results).size());
    EXPECT_EQ(0u, stream.streamSize());
    EXPECT_FALSE(stream.insideObject());
    EXPECT_EQ((std::vector<int>{0, 0}), results);
}

TEST_F(JsonStream, EmptyPieceOrMissingHandlerTakesNothing) {
    tJsonStream stream;
    EXPECT_EQ(-1, stream.appendAndHandle("", [](tJson) {}));
    EXPECT_EQ(-1, stream.appendAndHandle(nullptr, 3, [](tJson) {}));
    EXPECT_EQ(-1, stream.appendAndHandle("{\"a\":", tJsonStream::Handler()));
    EXPECT_EQ(0u, stream.streamSize());
}

TEST_F(JsonStream, TextBetweenObjectsIsNeverStored) {
    // A limit of 16 does not apply to text outside objects, so 1000 bytes without a brace return 0
    // and keep nothing.
    tJsonStream stream(nullptr, 16);
    EXPECT_EQ(0, stream.appendAndHandle(std::string(1000, 'x'), [](tJson) {}));
    EXPECT_EQ(0u, stream.streamSize());
}

TEST_F(JsonStream, ObjectOverTheLimitIsSkippedToItsEndAndTheNextOneTaken) {
    const size_t limit = 64;
    // big is 118 bytes: 8 before the A's, 100 A's and 10 after, with an open brace inside a string
    // that must not count.
    const std::string big = "{\"fb0\":\"" + std::string(100, 'A') + "\",\"x\":\"{\"}";
    const std::string next = "{\"action\":\"keepAlive\"}";
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<int> results;
    };
    // In the first case the 70-byte first piece is already over 64 and gives -2, and the rest is
    // only counted. The second is cut out of one piece at 118 bytes. The third keeps 40 bytes,
    // then fails at 40 + 78 = 118 when it is joined.
    const std::vector<Case> cases = {
        {"grows over the limit across pieces", {big.substr(0, 70), big.substr(70, 30), big.substr(100) + next},
         {-2, 0, 0}},
        {"over the limit within one piece", {big + next}, {-2}},
        {"over the limit once joined", {big.substr(0, 40), big.substr(40) + next}, {0, -2}},
    };
    for (const Case& c : cases) {
        logLines().clear();
        tJsonStream stream(&capture, limit);
        std::vector<int> results;
        std::vector<std::string> objects = feed(stream, c.pieces, &results);
        EXPECT_EQ(c.results, results) << c.name;
        EXPECT_EQ(std::vector<std::string>{next}, objects) << c.name;
        EXPECT_EQ(0u, stream.streamSize()) << c.name;
        EXPECT_TRUE(loggedContaining("over 64 bytes")) << c.name;
    }
}

TEST_F(JsonStream, StoredTextNeverExceedsTheLimit) {
    tJsonStream stream(nullptr, 64);
    EXPECT_EQ(0, stream.appendAndHandle("{\"a\":\"" + std::string(50, 'b'), [](tJson) {}));
    // 6 bytes of {"a":" plus 50 b's.
    EXPECT_EQ(56u, stream.streamSize());
    // 56 + 9 = 65 is over 64, so the kept text is freed, -2 is returned and the stream stays
    // inside the now-skipped object.
    EXPECT_EQ(-2, stream.appendAndHandle(std::string(9, 'b'), [](tJson) {}));
    EXPECT_EQ(0u, stream.streamSize());
    EXPECT_TRUE(stream.insideObject());
}

TEST_F(JsonStream, ObjectThatDoesNotParseIsLoggedAndDropped) {
    tJsonStream stream(&capture);
    // {"a" 1} is cut out as 7 bytes and fails to parse.
    EXPECT_TRUE(feed(stream, {"{\"a\" 1}"}).empty());
    EXPECT_TRUE(loggedContaining("tJsonStream: did not find a valid json object (7 bytes dropped)"));
}

TEST_F(JsonStream, ClearForgetsTheUnfinishedObject) {
    tJsonStream stream;
    // The piece ends inside a string, so its braces do not count; clear still resets the open
    // object and the string state.
    feed(stream, {"{\"a\":\"{{{"});
    stream.clear();
    EXPECT_EQ(0u, stream.streamSize());
    EXPECT_FALSE(stream.insideObject());
    EXPECT_EQ(std::vector<std::string>{"{\"b\":1}"}, feed(stream, {"{\"b\":1}"}));
}

// The handler learns each object's length as it came, spaces and all,
// however many pieces it spanned: the size its owner queues it by.
TEST_F(JsonStream, TheHandlerLearnsTheLengthOfTheObjectsText) {
    tJsonStream stream;
    std::vector<size_t> lengths;
    for (const char* piece : {"xx{ \"a\" : 1 }{\"b\":", "\"22\"", "}"})
        stream.appendAndHandle(piece, std::strlen(piece), [&](tJson) { lengths.push_back(stream.objectBytes()); });
    // { "a" : 1 } is 11 bytes with its spaces, and the second object spans three pieces of 5, 4
    // and 1 bytes.
    EXPECT_EQ(lengths, (std::vector<size_t>{11, 10}));
}

std::vector<std::string> drained(tBoundedQueue<std::string>& queue) {
    std::vector<std::string> out;
    std::string item;
    size_t waiting = 0;
    while (queue.take(item, waiting)) out.push_back(item);
    return out;
}

// A newer item for the same purpose takes the place of the waiting one;
// when it is larger, the oldest others make room, never the newcomer.
TEST(BoundedQueue, ReplacingKeepsThePlaceAndTheBounds) {
    const struct {
        const char* name;
        size_t maxBytes;
        std::vector<std::string> pushed;  // "x=..." replaces a waiting "x=..."
        std::vector<std::string> kept;
        size_t dropped;
    } cases[] = {
        {"in place", 100, {"a=1", "b=1", "a=2"}, {"a=2", "b=1"}, 0},
        {"the same twice is one", 100, {"a=1", "a=1", "b=1"}, {"a=1", "b=1"}, 0},
        {"larger replacement pushes out older others", 12, {"a=1", "b=1", "c=1", "c=22222"}, {"b=1", "c=22222"}, 1},
        {"larger replacement at the front pushes out the next", 10, {"a=1", "b=1", "c=1", "a=2222"}, {"a=2222", "c=1"}, 1},
        {"replacement above the bound stays alone", 8, {"a=1", "b=1", "b=123456789"}, {"b=123456789"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tBoundedQueue<std::string> queue(10, c.maxBytes);
        // Each item is taken by value so it can be moved into the queue; its key and size are read
        // before the move.
        for (std::string item : c.pushed) {
            const std::string key = item.substr(0, 2);
            const size_t bytes = item.size();
            // The predicate matches waiting items with the same two-character prefix, so "a=..."
            // replaces a waiting "a=...".
            queue.push(std::move(item), bytes, [&](const std::string& waiting) { return waiting.rfind(key, 0) == 0; });
        }
        EXPECT_EQ(queue.takeDropped(), c.dropped);
        EXPECT_EQ(drained(queue), c.kept);
    }
}

TEST(BoundedQueue, ClearForgetsWithoutCountingDrops) {
    tBoundedQueue<std::string> queue(2, 100);
    queue.push("a", 1);
    queue.push("b", 1);
    // With a count bound of 2, the third push pushes out "a".
    queue.push("c", 1);
    queue.clear();
    EXPECT_EQ(queue.size(), 0u);
    // clear does not reset the drop counter, so the earlier drop is still reported.
    EXPECT_EQ(queue.takeDropped(), 1u);
    // clear zeroed the byte total, so 60 and then 40 reach the bound of 100 exactly and push
    // nothing out.
    EXPECT_EQ(queue.push("c", 60), 0u) << "the bytes of what was cleared count no more";
    EXPECT_EQ(queue.push("d", 40), 0u);
}

} // namespace
