/*
 * Pins the byte layouts of the aux module's messages. The payload builders must produce exactly
 * the listed bytes, and the decoders must reject answers of the wrong length or with impossible
 * values. The version parser and hasFeature decide which features a module firmware offers.
 * Decoded results are compared field by field, so a change of byte order, offset or signedness
 * shows up here first.
 */
#include "aux/aux_payloads.h"

#include <gtest/gtest.h>

#include <cstring>

#include "aux/aux_params.h"

using namespace auxctl;

TEST(AuxPayloads, WritesAreByteExact) {
    // 2026-03-29 01:02:03 GMT
    EXPECT_EQ(dateTimePayload(1774746123, true), (Payload{29, 3, 26, 1, 2, 3, 1}));
    // longitude 8.5417, latitude 47.3769, enabled, summer time, UTC+2
    EXPECT_EQ(duskTillDawnPayload(true, 47.3769, 8.5417, true, 2),
              (Payload{0x5E, 0x21, 0, 0, 0x11, 0xB9, 0, 0, 0x03, 0x02}));
    // Negative inputs come out in two's complement, so the offset -4 becomes 0xFC in the last
    // byte, and with both flags false byte 8 is 0.
    EXPECT_EQ(duskTillDawnPayload(false, -33.5, -70.25, false, -4),
              (Payload{0x96, 0xED, 0xFE, 0xFF, 0x24, 0x7D, 0xFF, 0xFF, 0x00, 0xFC}));

    // Only the first two bytes of the 12-byte configuration payload depend on the board fields:
    // bits 0 and 1 carry the two flags and the third field is shifted left by 2, so 63 becomes 252
    // and still fits one byte.
    struct ConfigCase {
        BoardConfig in;
        uint8_t byte0;
        uint8_t byte1;
    } configs[] = {
        {{true, true, 5, 0}, 0x01 | 0x02 | (5 << 2), 1},
        {{false, true, 4, 1}, 4 << 2, 0},  // 3.3 V only asked of base revision 5 and later
        {{false, false, 63, 2}, 63 << 2, 0},
    };
    for (const ConfigCase& c : configs) {
        Payload expected(12, 0);
        expected[0] = c.byte0;
        expected[1] = c.byte1;
        EXPECT_EQ(configPayload(c.in), expected) << c.in.hwBaseRevision;
    }
    // The illumination payload is eight bytes with the given value first.
    EXPECT_EQ(illuminationConfigPayload(80), (Payload{80, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(AuxPayloads, FastStateFormsAndTheOrderOfTheMeasurements) {
    // The 16-byte long form holds the status in byte 0, three 4-byte values from byte 1, a flag
    // byte at 13 and the key bits in bytes 14 and 15, low byte first.
    const uint8_t v2[16] = {7, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0x3A, 0x05, 0x00};
    FastState s;
    ASSERT_TRUE(decodeFastState(v2, sizeof v2, s));
    EXPECT_EQ(s.status, 7);
    EXPECT_EQ(s.measurement[0], 1);  // bytes 1, 9, 5
    EXPECT_EQ(s.measurement[1], 3);
    EXPECT_EQ(s.measurement[2], 2);
    EXPECT_EQ(s.activity, 1);
    EXPECT_TRUE(s.illuminationOn);
    EXPECT_TRUE(s.powerGood);
    EXPECT_TRUE(s.illuminationMode);
    EXPECT_EQ(s.keys, 0x0005);

    // 0xFFFFFFFF reads as -1, so the values are signed. The same FastState is reused, so the
    // decoder must overwrite activity and powerGood, which the long form left set.
    const uint8_t v1[12] = {4, 0xFF, 0xFF, 0xFF, 0xFF, 9, 0, 0, 0, 0x00, 0x0A, 0x00};
    ASSERT_TRUE(decodeFastState(v1, sizeof v1, s));
    EXPECT_EQ(s.measurement[0], -1);
    EXPECT_EQ(s.measurement[1], -1);  // the short form has none at byte 9
    EXPECT_EQ(s.measurement[2], 9);
    EXPECT_EQ(s.activity, 0);
    EXPECT_EQ(s.keys, 0x000A);
    EXPECT_FALSE(s.powerGood);
    // Fifteen bytes match neither form and are rejected.
    EXPECT_FALSE(decodeFastState(v2, 15, s));
}

TEST(AuxPayloads, AnswersAreCheckedBeforeTheyAreRead) {
    int64_t t = 0;
    const uint8_t date[7] = {29, 3, 26, 1, 2, 3, 0};
    // The first six bytes are the same ones dateTimePayload produces, and they decode back to the
    // same time; the seventh is 0 here, not 1, and the result is unchanged.
    ASSERT_TRUE(decodeDateTime(date, 7, t));
    EXPECT_EQ(t, 1774746123);
    // Out-of-range calendar values fail, and so does an answer that is one byte short.
    const uint8_t badDate[7] = {0, 13, 26, 25, 2, 3, 0};
    EXPECT_FALSE(decodeDateTime(badDate, 7, t));
    EXPECT_FALSE(decodeDateTime(date, 6, t));

    uint32_t fuses = 0;
    const uint8_t f[4] = {0xFF, 0xD9, 0xFD, 0x3F};
    // The four fuse bytes are packed with the first byte highest.
    ASSERT_TRUE(decodeFuses(f, 4, fuses));
    EXPECT_EQ(fuses, 0xFFD9FD3Fu);

    // Two 16-byte text fields: a field that fills all 16 bytes loses its last character, so each
    // holds at most 15.
    uint8_t info[32] = {};
    std::memcpy(info, "1.26.3 release!!", 16);  // no terminator: the last byte is cut
    std::memcpy(info + 16, "Jan 12 2026", 11);
    std::string a, b;
    ASSERT_TRUE(decodeCompileInfo(info, 32, a, b));
    EXPECT_EQ(a, "1.26.3 release!");
    EXPECT_EQ(b, "Jan 12 2026");

    // Entries are 8 bytes each, low byte first; the trailing four bytes do not make a whole entry
    // and are dropped.
    uint8_t list[20] = {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3};
    EXPECT_EQ(decodeAddresses(list, sizeof list), (std::vector<uint64_t>{1, 2}));
}

TEST(AuxParams, VersionsAndTheFeaturesTheyBring) {
    struct Case {
        const char* text;
        Version v;
    } cases[] = {
        {"luRadio v1.26.3", {1, 26, 3}},
        {"luRadio_v1.19.0.hex", {1, 19, 0}},
        {"v2.x.7", {2, 0, 7}},
        {"no version", {0, 0, 0}},
        {"v99999.1.1", {0, 1, 1}},
    };
    // The numbers are read after a 'v'. A non-numeric part and a part too large, as in the last
    // case, both become 0, and a text with no version gives all zeros.
    for (const Case& c : cases) EXPECT_TRUE(parseVersion(c.text) == c.v) << c.text;
    // FastStateV2 starts at 1.19.0, so 1.18.9 is one patch short of it.
    EXPECT_FALSE(hasFeature({1, 18, 9}, Feature::FastStateV2));
    EXPECT_TRUE(hasFeature({1, 19, 0}, Feature::FastStateV2));
    EXPECT_TRUE(hasFeature({2, 0, 0}, Feature::CompileInfoAndGyro));
    ASSERT_NE(writeParam(SET_DUSK_TILL_DAWN), nullptr);
    // The size of 10 matches the ten bytes duskTillDawnPayload builds; an id with no table entry,
    // such as 8, gives nullptr.
    EXPECT_EQ(writeParam(SET_DUSK_TILL_DAWN)->size, 10);
    EXPECT_EQ(writeParam(8), nullptr);
}
