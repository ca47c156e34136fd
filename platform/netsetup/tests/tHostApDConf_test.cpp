// The access point's settings file: the SSID changes, every other line
// stays, and what hostapd could not take is refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "netsetup_files.h"
#include "tHostApDConf.h"
#include "testsupport/log_capture.h"
#include "testsupport/temp_dir.h"

namespace {

// A comment line and settings on both sides of ssid, so any line the rewrite moved or dropped
// shows in the exact text compared after saving.
const char* const kFile =
    "# sign access point\n"
    "interface=wlan0\n"
    "driver=nl80211\n"
    "ssid=ovra-stop-12\n"
    "channel=11\n";

tString hostapdText(const std::string& path) {
    tString text;
    text.loadFromFile(path.c_str());
    return text;
}

TEST(HostApDConf, SsidChangesInItsLineAndTheRestStays) {
    testsupport::TempDir dir;
    const std::string path = dir.file("hostapd.conf", kFile);
    tHostApDConf ap(path);
    EXPECT_EQ(ap.getSsid(), "ovra-stop-12");
    ASSERT_TRUE(ap.setSsid("Haltestelle Nord"));
    ASSERT_TRUE(ap.saveContent());
    EXPECT_EQ(hostapdText(path),
              "# sign access point\ninterface=wlan0\ndriver=nl80211\nssid=Haltestelle Nord\nchannel=11\n");
    // A new object parses the saved file, so the SSID is read back from disk and not only kept in
    // memory.
    EXPECT_EQ(tHostApDConf(path).getSsid(), "Haltestelle Nord");
}

TEST(HostApDConf, MissingFileStartsAPlainAccessPoint) {
    testsupport::TempDir root;
    root.dir("etc");
    // The prefix is reset right after construction and before any assertion, so a failing check
    // cannot leave it set for later tests.
    netsetup::setRootPrefix(root.path());
    tHostApDConf ap;
    netsetup::setRootPrefix("");
    EXPECT_EQ(ap.path(), root.name("etc/hostapd.conf"));
    // With no file there is no ssid line to read.
    EXPECT_EQ(ap.getSsid(), "");
    ASSERT_TRUE(ap.setSsid("sign"));
    ASSERT_TRUE(ap.saveContent());
    const tString text = hostapdText(root.name("etc/hostapd.conf"));
    EXPECT_NE(text.find("interface=wlan0\n"), tString::npos);
    EXPECT_NE(text.find("\nssid=sign\n"), tString::npos);
}

TEST(HostApDConf, SsidsHostapdCannotTakeAreRefused) {
    testsupport::TempDir dir;
    const std::string path = dir.file("hostapd.conf", kFile);
    tHostApDConf ap(path);
    testsupport::LogCapture log;
    // Empty, a newline that would add a second setting line, a tab, and 33 bytes, one more than
    // the most accepted below.
    for (const char* bad : {"", "a\nwpa=0", "tab\tname", "123456789012345678901234567890123"}) {
        EXPECT_FALSE(ap.setSsid(bad)) << bad;
    }
    // Each refusal is logged, one line each.
    EXPECT_EQ(log.lines().size(), 4u);
    EXPECT_TRUE(ap.setSsid("12345678901234567890123456789012"));  // 32 bytes is the most
    // The two-byte letter makes this 16 bytes, within the limit.
    EXPECT_TRUE(ap.setSsid("Bahnhof \xc3\x9c" "bersee"));              // UTF-8 is bytes like any other
    EXPECT_EQ(ap.getSsid(), "Bahnhof \xc3\x9c" "bersee");
}

TEST(HostApDConf, FileWithAKeyIsForRootOnly) {
    testsupport::TempDir dir;
    const std::string open = dir.file("open.conf", kFile);
    // Only the passphrase line differs, so the file's content alone decides mode 0600 against
    // 0644.
    const std::string locked = dir.file("wpa.conf", std::string(kFile) + "wpa=2\nwpa_passphrase=secret words\n");
    for (const std::string& path : {open, locked}) {
        tHostApDConf ap(path);
        ASSERT_TRUE(ap.saveContent());
    }
    struct stat st {};
    ASSERT_EQ(::stat(open.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(::stat(locked.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(HostApDConf, FileThatCannotBeReadIsNeverOverwritten) {
    testsupport::TempDir dir;
    // One byte over the limit makes the file unreadable to the class; the ignored setSsid result
    // does not matter, only that saving is refused and the size is unchanged.
    const std::string big(tHostApDConf::kMaxFileBytes + 1, '#');
    const std::string path = dir.file("hostapd.conf", big);
    testsupport::LogCapture log;
    tHostApDConf ap(path);
    EXPECT_FALSE(ap.readable());
    ap.setSsid("x");
    EXPECT_FALSE(ap.saveContent());
    EXPECT_EQ(hostapdText(path).size(), big.size());
}

} // namespace
