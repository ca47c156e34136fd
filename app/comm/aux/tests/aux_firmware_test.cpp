/*
 * Exercises the aux firmware helpers from two sides. checkHexImage judges an image text against a
 * flash size and reports only its first fault, with the line where it lies. findFirmwareFile,
 * versionOfFile, checkFirmwareFile and FlashRecord are then used in the order a flash would use
 * them: pick the file from a directory, read its version from the name, digest its contents and
 * keep that digest in a file.
 */
#include "aux/aux_firmware.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testsupport/temp_dir.h"

using namespace auxctl;

namespace {
const char* kGoodHex =
    ":100000000C9434000C9446000C9446000C9446006A\n"
    ":00000001FF\n";
}

TEST(AuxFirmware, HexImagesAreCheckedRecordByRecord) {
    // Each case pairs an image text and a flash size with the expected verdict and message; line
    // numbers in the message count from 1.
    struct Case {
        std::string text;
        size_t flash;
        bool ok;
        const char* why;
    } cases[] = {
        {kGoodHex, 1024, true, ""},
        {":100000000C9434000C9446000C9446000C9446006B\n:00000001FF\n", 1024, false, "check sum error (line 1)"},
        {":100000000C9434000C9446000C9446000C9446006A\n", 1024, false, "no end record"},
        {kGoodHex, 8, false, "image larger than the module's flash (line 1)"},
        {":020000040002F8\n:100000000C9434000C9446000C9446000C9446006A\n:00000001FF\n", kModuleFlashBytes, false,
         "image larger than the module's flash (line 2)"},
        {"garbage\n", 1024, false, "malformed record (line 1)"},
        {":0G0000000C\n", 1024, false, "not a hex digit (line 1)"},
        {":00000001FF\n:00000001FF\n", 1024, false, "record after the end record (line 2)"},
    };
    for (const Case& c : cases) {
        // why is fresh for every case, so the empty expectation on success also checks that
        // nothing was written into it.
        std::string why;
        EXPECT_EQ(checkHexImage(c.text, c.flash, why), c.ok) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
    }
}

TEST(AuxFirmware, FilesAreFoundByNameAndTheirDigestKeptAcrossRestarts) {
    testsupport::TempDir dir;
    // An empty directory yields an empty path, and the readme.txt written next shows that files of
    // other names are passed over.
    EXPECT_EQ(findFirmwareFile(dir.path()), "");
    std::ofstream(dir.path() + "/readme.txt") << "x";
    std::ofstream(dir.path() + "/luRadio_v1.26.3.hex") << kGoodHex;
    const tString file = findFirmwareFile(dir.path());
    EXPECT_EQ(file, dir.path() + "/luRadio_v1.26.3.hex");
    EXPECT_TRUE(versionOfFile(file) == (Version{1, 26, 3}));

    std::string why, sha;
    ASSERT_TRUE(checkFirmwareFile(file, why, sha)) << why;
    // The digest comes back as a 64-character string.
    EXPECT_EQ(sha.size(), 64u);
    std::ofstream(dir.path() + "/empty") << "";
    EXPECT_FALSE(checkFirmwareFile(dir.path() + "/empty", why, sha));
    EXPECT_EQ(why, "empty");

    // Before remember() the record reads empty; a second FlashRecord on the same path must read
    // the stored digest, which is how it survives a restart.
    const FlashRecord record(dir.path() + "/flashed");
    EXPECT_EQ(record.lastFlashed(), "");
    ASSERT_TRUE(record.remember(sha));
    EXPECT_EQ(FlashRecord(dir.path() + "/flashed").lastFlashed(), sha);
}
