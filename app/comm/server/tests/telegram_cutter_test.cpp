/*
 * Checks that tTelegramCutter cuts a byte stream into whole JSON objects by counting braces
 * outside strings. Each feed call gets the bytes, a callback for each finished telegram and a
 * callback with a byte count for a telegram over the size limit. The table-driven test feeds
 * pieces one after another and compares the telegrams and the bytes still pending. Two single
 * tests cover the size limit and reset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/telegram_cutter.h"

namespace {

struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<std::string> telegrams;
    // Bytes held after the last piece: in the garbage case, the unfinished `{"b":2` (6 bytes),
    // with the " junk " before it not kept.
    size_t pendingAfter;
};

class TelegramCutterTest : public ::testing::TestWithParam<Case> {};

TEST_P(TelegramCutterTest, CutsWholeObjects) {
    const Case& c = GetParam();
    tTelegramCutter cutter;
    std::vector<std::string> got;
    // The same cutter gets every piece in turn, so a telegram may start in one piece and end in
    // the next.
    for (const std::string& piece : c.pieces)
        cutter.feed(piece.data(), piece.size(), [&](std::string&& t) { got.push_back(t); },
                    [](size_t) { FAIL() << "nothing is too large here"; });
    EXPECT_EQ(got, c.telegrams);
    EXPECT_EQ(cutter.pending(), c.pendingAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Stream, TelegramCutterTest,
    ::testing::Values(
        Case{"two_in_one_piece", {R"({"a":1}{"b":{"c":2}})"}, {R"({"a":1})", R"({"b":{"c":2}})"}, 0},
        Case{"split_over_pieces", {R"({"action":"st)", R"(ate"})"}, {R"({"action":"state"})"}, 0},
        Case{"braces_in_strings", {R"({"t":"}{"} )"}, {R"({"t":"}{"})"}, 0},
        Case{"escaped_quote_keeps_string", {R"({"t":"a\"}"})"}, {R"({"t":"a\"}"})"}, 0},
        Case{"escaped_backslash_ends_escape", {R"({"t":"a\\"}{"u":1})"}, {R"({"t":"a\\"})", R"({"u":1})"}, 0},
        Case{"garbage_between_is_dropped", {"xx}{\"a\":1} junk {\"b\":2"}, {R"({"a":1})"}, 6},
        Case{"incomplete_waits", {R"({"a":{"b":1})"}, {}, 12}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// The first object is longer than the limit of 16 passed to the constructor. It is reported once
// with 17, one more than the limit, and the object after it is still delivered.
TEST(TelegramCutter, OversizedTelegramIsDroppedAndTheStreamGoesOn) {
    tTelegramCutter cutter(16);
    std::vector<std::string> got;
    std::vector<size_t> dropped;
    const std::string stream = R"({"big":"0123456789abcdef{"}{"ok":1})";
    cutter.feed(stream.data(), stream.size(), [&](std::string&& t) { got.push_back(t); },
                [&](size_t n) { dropped.push_back(n); });
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0], 17u);
    EXPECT_EQ(got, std::vector<std::string>{R"({"ok":1})"});
    EXPECT_EQ(cutter.pending(), 0u);
}

TEST(TelegramCutter, ResetForgetsAPartialTelegram) {
    tTelegramCutter cutter;
    std::vector<std::string> got;
    const std::string first = R"({"stale":)";
    cutter.feed(first.data(), first.size(), [&](std::string&& t) { got.push_back(t); }, [](size_t) {});
    // After reset the "1}" that would have closed the stale object is dropped, and only the next
    // object counts.
    cutter.reset();
    const std::string second = R"(1}{"fresh":1})";
    cutter.feed(second.data(), second.size(), [&](std::string&& t) { got.push_back(t); }, [](size_t) {});
    EXPECT_EQ(got, std::vector<std::string>{R"({"fresh":1})"});
}

} // namespace
