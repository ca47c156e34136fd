// The log collection: its version text, the blanked copy of cfg.xml, the
// archiver's file list and a real 7za run through the controller.
#include <sys/stat.h>

#include "controller_fixture.h"
#include "core/device_events.h"
#include "log_collection_files.h"

namespace controllertest {
namespace {

// Each row joins its three texts with " - " and ends with CRLF, so {"app", "ovra", "2.39"} becomes
// "app - ovra - 2.39\r\n"; an empty list gives empty text.
TEST(LogCollectionFiles, VersionTextHasOneRowPerLine) {
    EXPECT_EQ(ovra::logCollectionVersionText({{"app", "ovra", "2.39"}, {"lib.", "boardId", "1.2"}}),
              "app - ovra - 2.39\r\nlib. - boardId - 1.2\r\n");
    EXPECT_EQ(ovra::logCollectionVersionText({}), "");
}

// The values of pin, password, passphasePlain and passphraseCipher become empty while their
// attributes stay, and every other attribute keeps its value.
TEST(LogCollectionFiles, TheConfigurationCopyHasItsSecretsBlanked) {
    const tString cfg =
        "<?xml version=\"1.0\"?><ovra>"
        "<mobileCommunication ops=\"auto\" pin=\"S3cretPin\"><umtsControl password=\"D1alIn\" user=\"web\"/>"
        "</mobileCommunication><wifi ssid=\"stop\" passphasePlain=\"W1fiPass\"/>"
        "<users><user name=\"anna\" passphraseCipher=\"H4shA\"/></users>"
        "<builtinUsers><account name=\"lu\" passphraseCipher=\"H4shB\"/></builtinUsers></ovra>";
    const tString out = ovra::redactedConfig(cfg);
    for (const char* secret : {"S3cretPin", "D1alIn", "W1fiPass", "H4shA", "H4shB"})
        EXPECT_EQ(out.find(secret), tString::npos) << secret;
    for (const char* kept : {"pin=\"\"", "password=\"\"", "passphasePlain=\"\"", "ops=\"auto\"", "user=\"web\"",
                             "ssid=\"stop\"", "name=\"anna\"", "name=\"lu\""})
        EXPECT_NE(out.find(kept), tString::npos) << kept;
    // Text that does not parse yields an empty result, never the raw input, so a broken file
    // cannot carry its secrets into the archive.
    EXPECT_EQ(ovra::redactedConfig("<ovra"), "");
}

// The list starts with 7za's add command and the archive in the staging directory; cfg.xml is
// taken from the staging copy.
TEST(LogCollectionFiles, TheArchiverGetsTheFilesThatExist) {
    testsupport::TempDir dir;
    const tString work = tString(dir.dir("work")).completePath();
    const tString staging = tString(dir.dir("work/logcollection.tmp")).completePath();
    dir.file("work/app_log_1.log", "a");
    dir.file("work/app_log_2.log", "b");
    dir.file("work/cfg.xml", "<ovra/>");
    dir.file("work/fileInfo.xml", "<x/>");
    dir.dir("work/events");
    dir.file("work/events/events.xml", "<events/>");
    dir.file("work/device.history", "h");
    dir.file("work/logcollection.tmp/cfg.xml", "<ovra/>");
    dir.file("version.txt", "v");
    // No boardId file is created, so it is missing from the expected command: files that do not
    // exist are left out.
    const ovra::tLogCollectionFiles files{work, staging, dir.name("version.txt"), dir.name("boardId")};
    const std::vector<std::string> expected{
        "7za", "a", "-tzip", staging + "log_collection.zip", work + "app_log_1.log", work + "app_log_2.log",
        work + "fileInfo.xml", staging + "cfg.xml", dir.name("version.txt"), work + "events/events.xml",
        work + "device.history"};
    EXPECT_EQ(ovra::logCollectionCommand(files), expected) << "never the work directory's own cfg.xml";
}

class LogCollection : public ControllerFixture {};

TEST_F(LogCollection, SevenZipPacksTheBlankedConfigurationIntoAnArchiveForTheOwnerOnly) {
    dir_.file("work/cfg.xml",
              std::string("<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n") + kNoServerLink +
                  "  <log sysLog=\"1\" envLog=\"0\"/>\n"
                  "  <mobileCommunication pin=\"S3cretPin\"/>\n  <wifi passphasePlain=\"W1fiPass\"/>\n</ovra>\n");
    // Set before start, so the controller's collection runs the real 7za, as this test requires.
    kt::setCommandRunner(nullptr);
    start();
    const std::string archive = work_ + "/log_collection.zip";
    ASSERT_TRUE(pk_proxy::addDeviceEvent(PK_EVENT_COLLECT_LOG_FILES, {}));
    bool done = false;
    // Up to 300 polls, 100 ms apart: about thirty seconds for the collection to finish.
    for (int i = 0; i < 300 && !done; ++i) {
        done = logged("prxy: log collection finished: log_collection.zip");
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(done);
    struct stat st {};
    ASSERT_EQ(::stat(archive.c_str(), &st), 0);
    // Masking with 0777 keeps only the permission bits; the archive must be readable and writable
    // by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const kt::CommandResult listing = kt::commandRunner().run({"7za", "l", archive}, 20000);
    for (const char* name : {"cfg.xml", "ovra.version.txt", "app_log_"})
        EXPECT_NE(listing.output.find(name), std::string::npos) << name << "\n" << listing.output;
    // With -so the extracted cfg.xml goes to standard output; -bso0 and -bsp0 silence 7-Zip's
    // messages and progress, so the output is the file alone.
    const kt::CommandResult cfg =
        kt::commandRunner().run({"7za", "e", "-so", "-bso0", "-bsp0", archive, "cfg.xml"}, 20000);
    EXPECT_NE(cfg.output.find("pin=\"\""), std::string::npos) << cfg.output;
    EXPECT_EQ(cfg.output.find("S3cretPin"), std::string::npos);
    EXPECT_EQ(cfg.output.find("W1fiPass"), std::string::npos);
    // The blanked copy in the staging directory does not outlive the collection.
    EXPECT_FALSE(tFileInfo::exists((work_ + "/logcollection.tmp/cfg.xml").c_str()));

    tString version;
    // The version text lies under the root's tmp directory, one CRLF-ended row per component,
    // library rows included.
    ASSERT_TRUE(version.loadFromFile((root_ + "/tmp/ovra.version.txt").c_str()));
    EXPECT_NE(version.find(" - "), std::string::npos);
    EXPECT_NE(version.find("\r\nlib. - solarCharger - 1.0.0\r\n"), std::string::npos) << version;
    EXPECT_TRUE(version.endsWith("\r\n"));
}

} // namespace
} // namespace controllertest
