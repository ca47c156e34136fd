/*
 * Table tests for the AT answer parsers in mobile/at_parse.h. They cover +CME ERROR numbers, +CREG
 * state with location and access, +CSQ values, information texts and +CNUM, model detection and
 * the ^EONS PLMN.
 */
#include "mobile/at_parse.h"

#include <gtest/gtest.h>

namespace {

TEST(AtParse, CmeErrorNumber) {
    struct Case {
        const char* answer;
        int expected;
    } cases[] = {
        {"at+cpin=1234\r\r\n+cme error: 16\r\n", 16},
        {"+cme error: 1 0\r\n\r\nok\r\n", 10},  // blanks removed, the next line is not part of it
        {"+cme error: incorrect password\r\n", -1},
        {"error\r\n", -1},
        {"", -1},
        {"+cme error: \r\n", -1},
        {"+cme error: 99999999999999999999\r\n", -1},
    };
    // Text errors, a plain "error", empty input, a missing number and a number too large for int
    // all give -1.
    for (const Case& c : cases) EXPECT_EQ(mobile::parseCmeError(c.answer), c.expected) << c.answer;
}

TEST(AtParse, CregStateLocationAndAccess) {
    struct Case {
        const char* afterPrefix;
        int state;
        uint64_t lac, cid;
        int act;
    } cases[] = {
        {" 2,1,1A2B,01C3D4E5,7", 1, 0x1A2B, 0x01C3D4E5, 7},
        {" 2,5,ffff,ffffffff,2\r", 5, 0xFFFF, 0xFFFFFFFF, 2},
        {" 0,1", 1, 0, 0, -1},
        {" 2,x,zz,1g,", -1, 0, 0, -1},
        {"", -1, 0, 0, -1},
        {" 2,1,11112222333344445,1,7", 1, 0, 1, 7},
    };
    // A field that does not parse gives -1 for state and act and 0 for lac and cid. The 17 hex
    // digits in the last case overflow 64 bits, so lac is 0 while cid and act still parse.
    for (const Case& c : cases) {
        const mobile::tRegistration r = mobile::parseCreg(c.afterPrefix);
        EXPECT_EQ(r.state, c.state) << c.afterPrefix;
        EXPECT_EQ(r.lac, c.lac) << c.afterPrefix;
        EXPECT_EQ(r.cid, c.cid) << c.afterPrefix;
        EXPECT_EQ(r.act, c.act) << c.afterPrefix;
    }
}

TEST(AtParse, CsqValuesAre99WhenNoNumber) {
    EXPECT_EQ(mobile::parseCsq(" 23,0\r\n\r\nok").rssi, 23);
    EXPECT_EQ(mobile::parseCsq(" 23,0\r\n\r\nok").ber, 0);
    // A field that is not a number gives 99, the same value +CSQ uses for "not known".
    EXPECT_EQ(mobile::parseCsq(" x,").rssi, 99);
    EXPECT_EQ(mobile::parseCsq(" x,").ber, 99);
    EXPECT_EQ(mobile::parseCsq("").rssi, 99);
}

TEST(AtParse, InformationTextsAndModels) {
    // The echoed command and the final "ok" are stripped, leaving the bare serial number.
    EXPECT_EQ(mobile::infoText("at+cgsn\r\r\n867223020123456\r\n\r\nok\r\n", "at+cgsn"), "867223020123456");
    EXPECT_EQ(mobile::parseCnum(" \"\",\"+491701234567\",145"), "+491701234567");
    EXPECT_EQ(mobile::parseCnum(" nothing"), "");
    // The model strings map to the device type numbers 1, 2 and 3.
    EXPECT_EQ(mobile::deviceTypeOf("ME909s-120"), 1);
    EXPECT_EQ(mobile::deviceTypeOf("nl668_eau"), 2);
    EXPECT_EQ(mobile::deviceTypeOf("LE910"), 3);
    EXPECT_EQ(mobile::parseEonsPlmn("^eons:1,26201,\"telekom.de\""), "26201");
    EXPECT_EQ(mobile::parseEonsPlmn("error"), "");
}

} // namespace
