/*
 * Tests the network value checks on their own: which dotted quads are accepted, the length and
 * character limits for an SSID and a WPA passphrase, and that the derived pre-shared key matches
 * the one the wpa_passphrase tool prints.
 */
#include <gtest/gtest.h>

#include "kt/tProcess.h"
#include "network_values.h"

using namespace webstatus;

TEST(NetworkValues, DottedQuads) {
    struct Case {
        const char* text;
        bool valid;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"", true}, {"192.168.0.1", true}, {"255.255.255.0", true}, {"0.0.0.0", true},
             {"256.1.1.1", false}, {"1.2.3", false}, {"1.2.3.4.5", false}, {"1..2.3", false}, {"1.2.3.4 ", false},
             {"1.2.3.4\n", false}, {"0001.2.3.4", false}, {"a.b.c.d", false}, {"1.2.3.4$(reboot)", false},
             // Leading zeros read as octal by some tools: "010" would be 8.
             {"01.2.3.4", false}, {"10.0.0.010", false}, {"10.0.100.0", true}}) {
        // The empty string is accepted; trailing blanks or newlines, extra or missing parts, parts
        // above 255, letters, appended shell text and leading zeros are refused.
        EXPECT_EQ(isDottedQuadOrEmpty(c.text), c.valid) << c.text;
    }
}

TEST(NetworkValues, SsidAndPassphraseLimits) {
    // SSIDs take 1 to 32 characters and may hold quotes and blanks, but no newline.
    EXPECT_TRUE(isValidSsid("bus stop \"7\""));
    EXPECT_TRUE(isValidSsid(tString(32, 'x')));
    EXPECT_FALSE(isValidSsid(tString(33, 'x')));
    EXPECT_FALSE(isValidSsid(""));
    EXPECT_FALSE(isValidSsid("a\nb"));
    // Passphrases take 8 to 63 characters; a tab is refused.
    EXPECT_TRUE(isValidPassphrase("12345678"));
    EXPECT_TRUE(isValidPassphrase(tString(63, 'p')));
    EXPECT_FALSE(isValidPassphrase("1234567"));
    EXPECT_FALSE(isValidPassphrase(tString(64, 'p')));
    EXPECT_FALSE(isValidPassphrase("secret\tphrase"));
    // A passphrase that fails the check yields an empty key.
    EXPECT_TRUE(wpaPresharedKey("net", "1234567").empty());
}

// The published WPA test vector, and the key wpa_passphrase computes for
// pairs with quotes, blanks and shell characters.
TEST(NetworkValues, KeyIsWhatWpaPassphraseComputes) {
    EXPECT_EQ(wpaPresharedKey("IEEE", "password"), "f4283b8e6940bc1d97d04814799eeff98ed1b904ac01079fbff2591de6862e91");
    const std::pair<const char*, const char*> pairs[] = {
        {"ovra", "correct horse"}, {"bus \"stop\" 7", "pa$(id)ss`w`"}, {"Ümlaut-Net", "a;b|c&d'e\"f"}};
    for (const auto& p : pairs) {
        // Needs the wpa_passphrase tool; a missing tool or a non-zero exit stops the test at the
        // ASSERT below.
        const kt::CommandResult r = kt::commandRunner().run({"wpa_passphrase", p.first, p.second}, 5000);
        ASSERT_EQ(r.status, 0) << r.output;
        const size_t at = r.output.find("\tpsk=");
        ASSERT_NE(at, std::string::npos) << r.output;
        // The key is the 64 characters after the five-character "\tpsk=" marker.
        EXPECT_EQ(r.output.substr(at + 5, 64), wpaPresharedKey(p.first, p.second)) << p.first;
    }
}
