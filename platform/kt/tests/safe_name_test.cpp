// Outside names that may become part of a path, and those that may not.
#include <gtest/gtest.h>

#include "kt/safe_name.h"

namespace {

// A bare name passes only if it is non-empty, is not exactly "." or "..", holds no slash, NUL or
// newline, and is at most 255 bytes long. "..x" and spaces are allowed.
TEST(SafeBaseName, OnlyBareNamesPass) {
    struct Case {
        std::string name;
        bool safe;
    } cases[] = {
        {"ttyUSB0", true},   {"app_log_1.log", true}, {"a b", true},      {"..x", true},
        {"", false},         {".", false},            {"..", false},      {"../etc", false},
        {"a/b", false},      {"/dev/mem", false},     {std::string("a\0b", 3), false},
        {"line\nfeed", false}, {std::string(255, 'x'), true}, {std::string(256, 'x'), false},
    };
    for (const Case& c : cases) EXPECT_EQ(kt::isSafeBaseName(c.name), c.safe) << c.name;
}

// A relative path passes only if it has no leading slash and each slash-separated part is a bare
// name. An empty part from a trailing or doubled slash, or a "." or ".." part, refuses the whole
// path.
TEST(SafeRelativePath, StaysBelowItsDirectory) {
    struct Case {
        std::string path;
        bool safe;
    } cases[] = {
        {"client.ovpn", true}, {"vpn/ca.crt", true},  {"a/b/c", true},        {"..x/y", true},
        {"", false},           {"/etc/passwd", false}, {"../key", false},     {"vpn/../../key", false},
        {"vpn/", false},       {"vpn//ca.crt", false}, {"./ca.crt", false},   {"a/..", false},
        {std::string("a/\0b", 4), false},
    };
    for (const Case& c : cases) EXPECT_EQ(kt::isSafeRelativePath(c.path), c.safe) << c.path;
}

} // namespace
