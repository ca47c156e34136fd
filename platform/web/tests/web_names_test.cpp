/*
 * Tests for the web layer's name and header helpers and for tWebQuery's number and checkbox
 * parsing. The table tests stream the input after each expectation so a failure names the case.
 */
#include "web/web_names.h"

#include <gtest/gtest.h>

#include "web/tWebQuery.h"

TEST(WebNamesTest, UploadNamesAreSafeBaseNames) {
    // Expected stored names: only the last path part is kept, with backslash also a separator;
    // leading dots go; a space, CR, LF or each byte of "ä" becomes '_'. Names of dots alone or
    // ending in a separator become empty.
    const struct {
        const char* client;
        const char* stored;
    } cases[] = {
        {"image.png", "image.png"},
        {"../../etc/passwd", "passwd"},
        {"C:\\dir\\a b.png", "a_b.png"},
        {"..", ""},
        {"...", ""},
        {".bashrc", "bashrc"},
        {"", ""},
        {"x\r\ny.txt", "x__y.txt"},
        {"\xc3\xa4.png", "__.png"},
        {"a/", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(web::uploadName(c.client), c.stored) << c.client;
    // 304 bytes are cut to 128 with ".png" kept, so the cut falls in the stem.
    const tString longName = web::uploadName(tString(300, 'a') + ".png");
    EXPECT_EQ(longName.size(), 128u);
    EXPECT_TRUE(longName.endsWith(".png"));
}

// Only the program's own temporary names count as an upload's leftovers:
// no name uploadName gives can be taken for one.
TEST(WebNamesTest, UploadTemporaryNamesAreKnownAgain) {
    // A temporary name is the target path, then ".~up", then the number.
    EXPECT_EQ(web::uploadTemporaryName("/w/a.png", 12), "/w/a.png.~up12");
    EXPECT_TRUE(web::isUploadTemporary(web::uploadTemporaryName("a.png", 3)));
    // Near misses: no number, non-digit, trailing junk, nothing before the suffix, another suffix,
    // missing dot.
    for (const char* name : {"a.png", "a.png.~up", "a.png.~upx", "a.png.~up1x", ".~up1", "a.~tmp", "a.png~up1"})
        EXPECT_FALSE(web::isUploadTemporary(name)) << name;
    EXPECT_FALSE(web::isUploadTemporary(web::uploadName("a.png.~up1")));
}

TEST(WebNamesTest, HeaderValuesCarryNoSeparators) {
    // URL punctuation such as ? & = # / passes unchanged.
    EXPECT_EQ(web::headerValueEncode("/config.html?a=1&b=2#x"), "/config.html?a=1&b=2#x");
    // CR, LF, space, ';', ',' and the non-ASCII byte become upper-case %XX, so the value cannot
    // split or add a header; ':' stays.
    EXPECT_EQ(web::headerValueEncode("/a\r\nSet-Cookie: x;y,z \xff"), "/a%0D%0ASet-Cookie:%20x%3By%2Cz%20%FF");
}

TEST(WebNamesTest, HostHeadersGiveAPlainHostOrNothing) {
    const struct {
        const char* header;
        const char* host;
    } cases[] = {
        {"sign.local", "sign.local"}, {"sign.local:80", "sign.local"}, {"10.0.0.7:8080", "10.0.0.7"},
        {"[::1]", "[::1]"},           {"[fe80::1]:80", "[fe80::1]"},  {"", ""},
        {"a b", ""},                  {"evil.example/x", ""},         {"x:80x", ""},
        {"[::1", ""},                 {"[]", ""},                     {"[::1]x", ""},
        {"user@host", ""},            {":80", ""},                    {"x:1234567", ""},
    };
    // A port is stripped only when it is all digits and short enough; IPv6 keeps its brackets; any
    // other stray character refuses the whole header.
    for (const auto& c : cases) EXPECT_EQ(web::hostWithoutPort(c.header), c.host) << c.header;
}

TEST(WebQueryTest, NumbersAndCheckboxes) {
    // "12x" is not a whole number, so the default comes back; "empty=" counts as present.
    const tWebQuery q("n=12&bad=12x&box=on&empty=");
    EXPECT_EQ(q.valueIntDef("n", 5), 12);
    EXPECT_EQ(q.valueIntDef("bad", 5), 5);
    EXPECT_EQ(q.valueIntDef("missing", 5), 5);
    EXPECT_TRUE(q.checkboxChecked("box"));
    EXPECT_TRUE(q.valuePresent("empty"));
    EXPECT_FALSE(q.checkboxChecked("missing"));
}
