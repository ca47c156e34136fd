/*
 * Checks tString and tStringList against fixed inputs: separator cuts, strict number parsing with
 * defaults, number formatting, path helpers, replacement, long formatting, list splitting and
 * case-insensitive comparison. Each test builds its own values, so no state is shared between
 * tests.
 */
#include "kt/tString.h"

#include <gtest/gtest.h>

TEST(tString, SeparatorHelpersCutAtFirstAndLastOccurrence) {
    tString s = "a=b=c";
    // strAfter and strBefor cut at the first separator. A missing separator gives an empty text
    // after and the whole text before.
    EXPECT_EQ(s.strAfter("="), "b=c");
    EXPECT_EQ(s.strBefor("="), "a");
    EXPECT_EQ(s.strAfter("#"), "");
    EXPECT_EQ(s.strBefor("#"), "a=b=c");
    tString p = "/mnt/work/img.png";
    // These variants cut at the last occurrence, so only the extension and the directory remain.
    EXPECT_EQ(p.strAfterLastChar('.'), "png");
    EXPECT_EQ(p.strBeforLastChar('/'), "/mnt/work");
    EXPECT_EQ(tString("name").strAfterLastChar('.'), "");
    EXPECT_EQ(tString("name").strBeforLastChar('.'), "name");
}

TEST(tString, NumbersNeedTheWholeText) {
    struct Case { const char* text; int64_t expected; };
    // Leading and trailing spaces and a sign are accepted, but trailing characters, empty text, a
    // hex prefix or an overflow all give the default.
    const Case cases[] = {
        {"42", 42}, {" -7 ", -7}, {"+3", 3}, {"12x", -1}, {"", -1}, {"x", -1},
        {"99999999999999999999", -1}, {"0x10", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(tString(c.text).toInt64Def(-1), c.expected) << c.text;
    // One past the 32-bit maximum falls back to the default, while the minimum still fits.
    EXPECT_EQ(tString("2147483648").toIntDef(5), 5);
    EXPECT_EQ(tString("-2147483648").toIntDef(5), INT32_MIN);
    EXPECT_EQ(tString("-1").toUInt64Def(9), 9u);
    EXPECT_EQ(tString("18446744073709551615").toUInt64Def(9), UINT64_MAX);
    EXPECT_DOUBLE_EQ(tString("2.5").toDoubleDef(0), 2.5);
    EXPECT_DOUBLE_EQ(tString("2.5a").toDoubleDef(-1), -1);
}

TEST(tString, NumberTextsRoundTrip) {
    EXPECT_EQ(tString::fromInt(-12), "-12");
    EXPECT_EQ(tString::fromUInt64(UINT64_MAX), "18446744073709551615");
    EXPECT_EQ(tString::fromUInt64(UINT64_MAX).toUInt64Def(0), UINT64_MAX);
}

TEST(tString, PathHelpers) {
    EXPECT_EQ(tString("/a/b").completePath(), "/a/b/");
    EXPECT_EQ(tString("/a/b/").completePath(), "/a/b/");
    EXPECT_EQ(tString("").completePath(), "");
    EXPECT_EQ(tString("/a/b/c.xml").cutFilePath(), "/a/b");
    EXPECT_EQ(tString("c.xml").cutFilePath(), "");
    EXPECT_EQ(tString("/a/b/c.xml").fileName(), "c.xml");
}

TEST(tString, ReplaceEveryOccurrenceWithoutRescanning) {
    tString s = "aaa";
    // Inserted text is not searched again, so each of the three "a" becomes "aa" and the call
    // ends.
    s.replace("a", "aa");
    EXPECT_EQ(s, "aaaaaa");
    tString t = "x--y--z";
    t.replace("--", "");
    EXPECT_EQ(t, "xyz");
}

TEST(tString, SprintfmtHandlesLongTexts) {
    std::string big(5000, 'q');
    EXPECT_EQ(tString::sprintfmt("%s!%d", big.c_str(), 7), big + "!7");
}

TEST(tStringList, SeparateAndSort) {
    tStringList l;
    // With false, the empty field between ";;" is dropped, leaving three entries.
    l.separateString("c;;a;b", ";", false);
    ASSERT_EQ(l.size(), 3u);
    l.sortAlphabetical();
    EXPECT_EQ(l.join(","), "a,b,c");
    // With true, the empty field is kept: "c", "" and "a", so "a" is at index 2.
    l.separateString("c;;a", ";", true);
    EXPECT_EQ(l.size(), 3u);
    EXPECT_EQ(l.indexOf("a"), 2);
}

TEST(tString, CompareDigestsIgnoringCase) {
    EXPECT_TRUE(equalsNoCase("ABCdef", "abcDEF"));
    EXPECT_FALSE(equalsNoCase("abc", "abd"));
}
