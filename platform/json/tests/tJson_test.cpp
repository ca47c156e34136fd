/*
 * Tests tJson's getters, the untouched tree after failed parsing, array building and compact
 * output, Base64 members, deep copies and the rewriting of NUL escapes.
 */
#include "json/tJson.h"

#include <gtest/gtest.h>

TEST(tJson, MissingKeysAnswerEmptyOrLeaveOutValues) {
    tJson j;
    ASSERT_TRUE(j.parse(R"({"s":"x","n":5,"b":true,"o":{"k":1}})"));
    EXPECT_EQ(j.getString("s"), "x");
    EXPECT_EQ(j.getString("none"), "");
    EXPECT_EQ(j.getInt("n"), 5);
    // "s" holds a string, so the integer getter falls back to 0.
    EXPECT_EQ(j.getInt("s"), 0);
    EXPECT_TRUE(j.getBool("b"));
    int v = 77;
    EXPECT_FALSE(j.getInt("none", v));
    EXPECT_EQ(v, 77);
    tJson o;
    ASSERT_TRUE(j.getObject("o", o));
    EXPECT_EQ(o.getInt("k"), 1);
}

TEST(tJson, BadTextLeavesTheTreeAlone) {
    tJson j;
    j.set("keep", 1);
    EXPECT_FALSE(j.parse("{\"a\":"));
    EXPECT_EQ(j.getInt("keep"), 1);
}

TEST(tJson, ArraysAndCompactText) {
    tJson j;
    j.set("cmd", "status");
    j.addToArray("ids", int64_t(3));
    j.addToArray("ids", int64_t(4));
    tJson item;
    item.set("n", "a");
    j.addToArray("items", item);
    // Members appear in the order set, with no whitespace in compact text.
    EXPECT_EQ(j.getJson(false), R"({"cmd":"status","ids":[3,4],"items":[{"n":"a"}]})");
    EXPECT_EQ(j.arraySize("ids"), 2);
    tJson got;
    ASSERT_TRUE(j.arrayItem("items", 0, got));
    EXPECT_EQ(got.getString("n"), "a");
    EXPECT_FALSE(j.arrayItem("items", 1, got));
}

TEST(tJson, BinaryMembersAreStandardBase64) {
    tJson j;
    const uint8_t data[] = {0, 1, 2, 250, 251, 255};
    j.setBinary("bin", data, sizeof data);
    // Bytes 0,1,2 encode as "AAEC" and 250,251,255 as "+vv/"; six bytes fill two groups of three,
    // so no padding follows.
    EXPECT_EQ(j.getString("bin"), "AAEC+vv/");
    std::vector<uint8_t> back;
    ASSERT_TRUE(j.getBinary("bin", back));
    EXPECT_EQ(back, std::vector<uint8_t>(data, data + sizeof data));
    j.set("bad", "!!!");
    // "!!!" is not Base64, so decoding fails.
    EXPECT_FALSE(j.getBinary("bad", back));
}

TEST(tJson, CopiesAreDeep) {
    tJson a;
    a.set("x", 1);
    // The copy duplicates the tree, so changing b leaves a unchanged.
    tJson b = a;
    b.set("x", 2);
    EXPECT_EQ(a.getInt("x"), 1);
    EXPECT_EQ(b.getInt("x"), 2);
}

TEST(tJson, ANulEscapeNeverCutsAString) {
    tJson j;
    ASSERT_TRUE(j.parse(R"({"name":"a.png\u0000/../cfg.xml","plain":"x\\u0000y","key\u0000":"k"})"));
    // The NUL is read as SUB, so the whole text stays and a name check sees
    // a control character.
    EXPECT_EQ(j.getString("name"), std::string("a.png\x1a/../cfg.xml"));
    // An escaped backslash before "u0000" is plain text.
    EXPECT_EQ(j.getString("plain"), "x\\u0000y");
    // Keys are strings too, so their NUL escape is rewritten to SUB as well.
    EXPECT_EQ(j.getString(std::string("key\x1a").c_str()), "k");
}
