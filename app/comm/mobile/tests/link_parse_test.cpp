/*
 * Tests the pure parsers and builders used by the link code. These cover SMS headers and sender
 * white-list matching, SMS command texts and image names, and ping host checks and output counts.
 * They also cover +COPS operator lists, tMobileState signal and registration texts, the APN preset
 * table, and OpenVPN config generation, single-file checking and process-line parsing.
 */
#include "mobile/link_parse.h"

#include <gtest/gtest.h>

#include "core/mobile_state.h"
#include "mobile/apn_presets.h"
#include "mobile/openvpn_file.h"

namespace {

TEST(LinkParse, SmsHeader) {
    // The input is a header without its "+cmgl:" prefix: index, status, sender, an empty field and
    // a timestamp.
    const mobile::tSmsHeader h = mobile::parseSmsHeader(R"( 3,"rec unread","+4917099",,"26/12/13,10:00:00+04")");
    EXPECT_TRUE(h.valid);
    EXPECT_EQ(h.index, 3);
    EXPECT_EQ(h.status, "rec unread");
    EXPECT_EQ(h.sender, "+4917099");
    EXPECT_FALSE(mobile::parseSmsHeader(R"( x,"rec read","+49")").valid);
    // An index that is not a number or is too large (70000) makes the header invalid.
    EXPECT_FALSE(mobile::parseSmsHeader(R"( 70000,"rec read","+49")").valid);
    // An index alone is enough; the sender is then empty.
    EXPECT_TRUE(mobile::parseSmsHeader(" 4").valid);
    EXPECT_EQ(mobile::parseSmsHeader(" 4").sender, "");
}

TEST(LinkParse, SendersAreComparedAsWholeNumbers) {
    struct Case {
        const char* sender;
        const char* whiteList;
        bool allowed;
    } cases[] = {
        {"+4917012345", "+4917012345", true},
        {"004917012345", "+4917012345", true},
        {"004917012345", "+49 170 12345", false},  // blanks split numbers
        {"017012345", "+4917012345; +4915199", true},
        {"+4917012345", "017012345", true},
        {"+491701234", "+4917012345", false},   // a part of an allowed number is not allowed
        {"12345", "+4917012345", false},
        {"", "+4917012345", false},
        {"", "", false},
        {"+4917012345", "", false},
        {"+4915199", "Anna: +4917012345, Bob: 004915199", true},
    };
    // Per these cases a 00 prefix matches +, and a national leading 0 matches +49, so 017012345
    // and +4917012345 are equal. A blank splits a number, a shorter number never matches a longer
    // one, and an empty sender or list never matches.
    for (const Case& c : cases) EXPECT_EQ(mobile::senderAllowed(c.sender, c.whiteList), c.allowed) << c.sender << " / " << c.whiteList;
}

TEST(LinkParse, SmsTextsAndImageNames) {
    // Line breaks inside the text and trailing blanks are removed.
    EXPECT_EQ(mobile::smsCommandText("cmd.luvorn.\r\nreboot  "), "cmd.luvorn.reboot");
    // "Bild7" is lowercased and given ".png", while "bild.png.old" comes back unchanged.
    EXPECT_EQ(mobile::smsImageName("Bild7"), "bild7.png");
    EXPECT_EQ(mobile::smsImageName("bild.png.old"), "bild.png.old");
    for (const char* hostile : {"../cfg.xml", "a/b", "/etc/passwd"}) EXPECT_EQ(mobile::smsImageName(hostile), "") << hostile;
}

TEST(LinkParse, PingHostsAndOutput) {
    // Names, IPv4 and IPv6 addresses pass.
    for (const char* good : {"9.9.9.9", "example.org", "fe80::1", "a-b.example"}) EXPECT_TRUE(mobile::isPingHost(good)) << good;
    // Empty input, a leading dash that ping would read as an option, shell characters, blanks,
    // quotes and path parts all fail.
    for (const char* bad : {"", "-c 1000", "a;reboot", "$(reboot)", "a b", "a\nb", "`id`", "x'y", "a\"b", "../x"})
        EXPECT_FALSE(mobile::isPingHost(bad)) << bad;
    // A name of 254 characters is too long.
    EXPECT_FALSE(mobile::isPingHost(std::string(254, 'a')));

    const mobile::tPingCounts ok = mobile::parsePingOutput(
        "PING 9.9.9.9 (9.9.9.9) 56(84) bytes of data.\n\n--- 9.9.9.9 ping statistics ---\n"
        "1 packets transmitted, 1 received, 0% packet loss, time 0ms\n");
    EXPECT_TRUE(ok.found);
    EXPECT_EQ(ok.sent, 1);
    EXPECT_EQ(ok.received, 1);
    const mobile::tPingCounts lost = mobile::parsePingOutput("1 packets transmitted, 0 received, 100% packet loss\n");
    EXPECT_EQ(lost.received, 0);
    // Output without a statistics line gives found false.
    EXPECT_FALSE(mobile::parsePingOutput("ping: unknown host\n").found);
}

TEST(LinkParse, OperatorScanAndCurrentOperator) {
    // The third entry has an empty numeric code and is dropped, and the trailing range lists are
    // not entries, so 2 remain.
    const auto list = mobile::parseCopsList(
        "+cops: (2,\"telekom.de\",\"tdg\",\"26201\",7),(1,\"vodafone.de\",\"vodafone\",\"26202\",2),(3,\"x\",\"y\",\"\",),,"
        "(0,1,2,3,4),(0,1,2)\r\n\r\nok\r\n");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].state, 2);
    EXPECT_EQ(list[0].longName, "telekom.de");
    EXPECT_EQ(list[1].numeric, "26202");
    EXPECT_EQ(list[1].act, "2");
    // The echo and "ok" are skipped. Mode, name and access technology come back as strings.
    const mobile::tCopsCurrent c = mobile::parseCopsCurrent("at+cops?\r\r\n+cops: 0,0,\"telekom.de\",7\r\n\r\nok\r\n");
    EXPECT_TRUE(c.found);
    EXPECT_EQ(c.mode, "0");
    EXPECT_EQ(c.name, "telekom.de");
    EXPECT_EQ(c.act, "7");
}

TEST(MobileStateRecord, SignalAndTexts) {
    tMobileState s;
    // A fresh record holds the "unknown" values 99 and -1.
    EXPECT_EQ(s.rssi, 99);
    EXPECT_EQ(s.regState, -1);
    struct Rssi {
        int value, dbm;
        const char* condition;
    } rssi[] = {{0, -115, "marginal"}, {9, -95, "marginal"}, {10, -93, "ok"}, {15, -83, "good"},
                {20, -73, "excellent"}, {31, -51, "excellent"}, {99, 99, "unknown"}};
    for (const Rssi& r : rssi) {
        // update returns false only for 99. dBm is -113 + 2·rssi for 1 to 31 (15 gives -83), 0
        // gives -115, and 99 stays 99. The conditions change at 10, 15 and 20.
        EXPECT_EQ(s.update(r.value, 0, true), r.value != 99);
        EXPECT_EQ(s.rssi_dbm(), r.dbm) << r.value;
        EXPECT_STREQ(s.condition(), r.condition) << r.value;
    }
    // With false as its third argument, update reports no change, even for a valid value.
    EXPECT_FALSE(s.update(20, 0, false));
    const char* reg[] = {"invalid", "not registered", "registered (home)", "not registered (searching)",
                         "registration denied", "unknown", "registered (roaming)", "unknown"};
    // Values from -1 to 6 index this table with an offset of 1; 4 and anything unmapped read
    // "unknown".
    for (int v = -1; v <= 6; ++v) {
        s.regState = v;
        EXPECT_STREQ(s.regState_str(), reg[v + 1]) << v;
    }
    EXPECT_STREQ(tMobileState::mode_str(MOBILE_RAN_E_UTRAN), "E-UTRAN");
    EXPECT_STREQ(tMobileState::mode_str(MOBILE_RAN_INVALID), "invalid");
    // A RAN value outside the known ones reads "unknown".
    EXPECT_STREQ(tMobileState::mode_str(static_cast<tePkMobileRan>(8)), "unknown");
    tMobileState copy;
    copy.set(s);
    EXPECT_EQ(copy.regState, s.regState);
}

TEST(ApnPresets, NineInTableOrder) {
    // There are nine presets; index 9 is past the end and gives nullptr.
    EXPECT_EQ(mobile_apn_count(), 9u);
    EXPECT_STREQ(mobile_apn_getApn(0)->label, "A1");
    EXPECT_STREQ(mobile_apn_getApn(8)->label, "1&1");
    EXPECT_STREQ(mobile_apn_getApn(2)->apn, mobile_apn_getApn(3)->apn);
    EXPECT_STREQ(mobile_apn_getApn(2)->userName, mobile_apn_getApn(2)->password);
    EXPECT_EQ(mobile_apn_getApn(9), nullptr);
}

TEST(OpenVpnFile, GeneratedLinesInOrder) {
    tOpenVpn t;
    t.id = 2;
    t.enabled = true;
    t.server = "vpn.example.org";
    t.port = 1194;
    t.caFile = "ca.crt";
    t.certFile = "c.crt";
    t.keyFile = "c.key";
    t.keepAliveEna = true;
    tString text, why;
    ASSERT_TRUE(mobile::generatedOpenVpnText(t, "/w/", &text, &why));
    // The defaults give tun, udp, keepalive 10 120 and comp-lzo. The ca, cert and key paths are
    // prefixed with the work directory.
    EXPECT_EQ(text, "client\ndev tun2\nproto udp\nremote vpn.example.org 1194\nresolv-retry infinite\nnobind\n"
                    "persist-key\npersist-tun\nca /w/ca.crt\ncert /w/c.crt\nkey /w/c.key\nkeepalive 10 120\n"
                    "comp-lzo\nverb 3\n");
    // With interval and timeout both 60, no keepalive line is written.
    t.keepAliveInterval = t.keepAliveTimeout = 60;
    t.compression = false;
    t.tun = false;
    t.tcp = true;
    ASSERT_TRUE(mobile::generatedOpenVpnText(t, "/w/", &text, &why));
    EXPECT_EQ(text.find("keepalive"), tString::npos);
    EXPECT_NE(text.find("dev tap2\nproto tcp\n"), tString::npos);
    // A server with a line break, a blank, a quote, or an empty server makes generation fail.
    for (const char* server : {"a\nup /bin/sh", "a b", "a\"", ""}) {
        t.server = server;
        EXPECT_FALSE(mobile::generatedOpenVpnText(t, "/w/", &text, &why)) << server;
    }
    t.server = "vpn";
    // A key path that climbs out of the directory makes generation fail.
    t.keyFile = "../../etc/shadow";
    EXPECT_FALSE(mobile::generatedOpenVpnText(t, "/w/", &text, &why));
}

TEST(OpenVpnFile, SingleFileGetsItsInterfaceAndNoScripts) {
    tString text, why;
    // The dev line gets the tunnel id appended. A file with no dev line is refused.
    ASSERT_TRUE(mobile::singleOpenVpnText("client\ndev tun\nremote a 1\n", 3, &text, &why));
    EXPECT_EQ(text, "client\ndev tun3\nremote a 1\n");
    // Comment lines and "script-security 1" are kept as written.
    ASSERT_TRUE(mobile::singleOpenVpnText("dev tap\n# up /bin/sh\nscript-security 1\n", 3, &text, &why));
    EXPECT_EQ(text, "dev tap3\n# up /bin/sh\nscript-security 1\n");
    EXPECT_FALSE(mobile::singleOpenVpnText("client\nremote a 1\n", 3, &text, &why));
    // Directives that run programs (up, down, route-up, plugin) and "script-security 2" are
    // refused, even when indented or given with "--".
    for (const char* bad : {"dev tun\nup /tmp/x.sh\n", "dev tun\n  down x\n", "dev tun\nscript-security 2\n",
                            "dev tun\nplugin /lib/x.so\n", "dev tun\n--route-up x\n"})
        EXPECT_FALSE(mobile::singleOpenVpnText(bad, 3, &text, &why)) << bad;
}

TEST(OpenVpnFile, ProcessLines) {
    // Each line gives the PID, whether the program itself is openvpn, and the arguments after the
    // program.
    const mobile::tProcessLine p = mobile::parseProcessLine("  812 /usr/sbin/openvpn /w/openvpn_3.conf");
    EXPECT_EQ(p.pid, 812);
    EXPECT_TRUE(p.openvpn);
    ASSERT_EQ(p.args.size(), 1u);
    EXPECT_EQ(p.args[0], "/w/openvpn_3.conf");
    // Only the program counts: an editor or grep with openvpn in its arguments is not an openvpn
    // process.
    EXPECT_FALSE(mobile::parseProcessLine("  813 vim /w/openvpn_3.conf").openvpn);
    EXPECT_FALSE(mobile::parseProcessLine("  814 grep openvpn").openvpn);
    // A header line has no PID and gives -1.
    EXPECT_EQ(mobile::parseProcessLine("PID COMMAND").pid, -1);
}

} // namespace
