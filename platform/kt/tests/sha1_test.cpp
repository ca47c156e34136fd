/*
 * Checks SHA-1 digests against fixed vectors, both through tString's hex digest and through a
 * streaming SHA1 object. Also checks Base64 in both directions and its refusal of malformed text.
 */
#include "kt/sha1.h"
#include "kt/tString.h"

#include <gtest/gtest.h>

TEST(Sha1, KnownVectors) {
    EXPECT_EQ(tString("").sha1(true), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(tString("abc").sha1(true), "a9993e364706816aba3e25717850c26c9cd0d89d");
    SHA1 s;
    std::string million(1000000, 'a');
    s.Input(million.data(), million.size());
    EXPECT_EQ(s.Result(), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    // The object restarts after a result.
    s.Input("abc", 3);
    EXPECT_EQ(s.Result(), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Base64, KnownVectorsBothWays) {
    struct Case { const char* plain; const char* coded; };
    const Case cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(kt::base64Encode(c.plain, strlen(c.plain)), c.coded);
        std::vector<uint8_t> out;
        ASSERT_TRUE(kt::base64Decode(c.coded, out)) << c.coded;
        EXPECT_EQ(std::string(out.begin(), out.end()), c.plain);
    }
}

TEST(Base64, RefusesMalformedText) {
    // Out is filled beforehand so the test can see that a refused decode leaves it untouched at
    // two bytes.
    std::vector<uint8_t> out{1, 2};
    // The bad texts are, in turn, a length not a multiple of four, a character outside the
    // alphabet, padding followed by more data, and padding at the start.
    for (const char* bad : {"Zg=", "Z!==", "Zg==Zg==", "=Zg="}) {
        EXPECT_FALSE(kt::base64Decode(bad, out)) << bad;
    }
    EXPECT_EQ(out.size(), 2u);
    // Line breaks between groups are skipped rather than refused.
    ASSERT_TRUE(kt::base64Decode("Zm9v\r\nYmFy", out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "foobar");
}
