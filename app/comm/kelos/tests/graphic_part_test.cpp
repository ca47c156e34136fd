/*
 * Checks the parser on well-formed telegrams of each kind, with and without a name and bytes, and
 * on telegrams that each break one rule of the form.
 */
#include "kelos/graphic_part.h"

#include <gtest/gtest.h>

namespace {

TEST(GraphicPartTest, ReadsTheThreeKinds) {
    struct Case {
        const char* telegram;
        unsigned file;
        unsigned block;
        char kind;
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"070012Sa.png|03414243", 7, 12, 'S', "a.png", {'A', 'B', 'C'}},
        {"990000Sx|00", 99, 0, 'S', "x", {}},
        {"019999P02ff00", 1, 9999, 'P', "", {0xFF, 0x00}},
        {"000001L01Ab", 0, 1, 'L', "", {0xAB}},
    };
    for (const Case& c : cases) {
        tKelosGraphicPart part;
        ASSERT_TRUE(parseKelosGraphicPart(c.telegram, &part)) << c.telegram;
        EXPECT_EQ(c.file, part.file) << c.telegram;
        EXPECT_EQ(c.block, part.block) << c.telegram;
        EXPECT_EQ(c.kind, part.kind) << c.telegram;
        EXPECT_EQ(c.name, part.name) << c.telegram;
        EXPECT_EQ(c.bytes, part.bytes) << c.telegram;
    }
}

TEST(GraphicPartTest, RefusesWhatDoesNotFollowTheForm) {
    // The explicit length keeps the zero byte inside the name, which a C string literal would cut.
    const std::string withZero = std::string("010000Sa\0b|00", 13);
    // "010000P0241" announces two bytes but carries one, "010000P00\r\n" has trailing characters,
    // and "01000P00" has a letter among the block digits. Each telegram is tried with a null out
    // and with a real one, and both must fail.
    for (const std::string& telegram :
         {std::string(""), std::string("0100"), std::string("0A0000P00"), std::string("010000X00"),
          std::string("010000P0"), std::string("010000P01"), std::string("010000P0241"),
          std::string("010000P014142"), std::string("010000P01zz"), std::string("010000Sa.png03414243"),
          std::string("010000P00\r\n"), std::string("01000P00"), withZero})
        EXPECT_FALSE(parseKelosGraphicPart(telegram, nullptr) ||
                     [&] { tKelosGraphicPart p; return parseKelosGraphicPart(telegram, &p); }())
            << telegram;
}

} // namespace
