// Outside names that may become part of a path, and those that may not.
#include <gtest/gtest.h>

#include "kt/safe_name.h"

namespace {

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

} // namespace
