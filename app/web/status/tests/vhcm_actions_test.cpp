/*
 * Tests the two image-pairing web actions against the shared fake controller: assigning an image
 * to a reference image and removing that pairing. Each action decodes its form query, checks that
 * both names are plain file names and that the files exist in the work directory, then calls the
 * controller. It saves only when the controller reports success. The fake records calls and log
 * lines in order, and SetUp points its work directory at a temporary dir holding four image files.
 */
#include <gtest/gtest.h>

#include "fake_controller.h"
#include "testsupport/temp_dir.h"
#include "webstatus/pk_wa_imageVhcm.h"

using namespace webstatustest;

namespace {

class VhcmActions : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected log lines join fake.workDir directly with the file name, so they follow
        // whatever this value becomes.
        fake.workDir = tString(dir.path()).completePath();
        dir.file("ref.png", "r");
        dir.file("alt.png", "a");
        dir.file("with blank.png", "b");
        dir.file("a+b.png", "p");
    }
    bool logged(const std::string& line) const {
        for (const std::string& l : fake.log)
            if (l == line) return true;
        return false;
    }
    FakeScope scope;
    testsupport::TempDir dir;
    tstPkGeneralMethods methods = fakeMethods();
    pk_wa_imageAssignVhcmImg assign{&methods};
    pk_wa_imageRemoveVhcmAssignement remove{&methods};
};

TEST_F(VhcmActions, PathsAndTarget) {
    EXPECT_EQ(assign.path(), "/img/assignVhcmImg.act");
    EXPECT_EQ(remove.path(), "/img/removeVhcmAssignement.act");
    EXPECT_EQ(assign.target(), "/images.html");
    EXPECT_EQ(remove.target(), "/images.html");
    EXPECT_EQ(assign.type(), tWebAction::GET_FORM);
}

TEST_F(VhcmActions, AssignCallsTheFacadeWithPlainNamesAndSaves) {
    // The facade gets the reference name first and plain names without the directory; only the log
    // shows full paths.
    assign.handleAction("vhcmImg=alt.png&refName=ref.png");
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"assign ref.png alt.png", "save vhcm assignment"}));
    EXPECT_TRUE(logged("webI: successful assigned '" + fake.workDir + "alt.png' as vhcm image to '" + fake.workDir +
                       "ref.png'"));
}

TEST_F(VhcmActions, ARefusedAssignmentIsLoggedAndNotSaved) {
    fake.assignAnswer = false;
    assign.handleAction("vhcmImg=ref.png&refName=ref.png");
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"assign ref.png ref.png"}));
    EXPECT_TRUE(logged("webI: error while assigning '" + fake.workDir + "ref.png' as vhcm image to '" + fake.workDir +
                       "ref.png' occured"));
}

// A literal + and %2B both end up as a blank here. So a%2Bb.png looks for "a b.png" and misses the
// stored a+b.png, while with%2Bblank.png finds "with blank.png".
TEST_F(VhcmActions, MissingFilesAndPlusSignsAreReportedAsNotExisting) {
    const struct {
        const char* query;
        const char* vhcm;
        bool exists;
    } cases[] = {
        {"vhcmImg=gone.png&refName=ref.png", "gone.png", false},
        {"vhcmImg=a%2Bb.png&refName=ref.png", "a b.png", false},  // the stored name has a "+"
        {"vhcmImg=with+blank.png&refName=ref.png", "with blank.png", true},
        {"vhcmImg=with%2Bblank.png&refName=ref.png", "with blank.png", true},
    };
    for (const auto& c : cases) {
        fake.calls.clear();
        fake.log.clear();
        assign.handleAction(c.query);
        const std::string missing = "webI: images do not exist ('" + fake.workDir + c.vhcm + "' and/or '" +
                                    fake.workDir + "ref.png')";
        EXPECT_EQ(logged(missing), !c.exists) << c.query;
        // The facade is called only when both files exist.
        EXPECT_EQ(fake.calls.empty(), !c.exists) << c.query;
    }
}

TEST_F(VhcmActions, NamesThatAreNoPlainFileNamesTouchNothing) {
    // Path parts, a slash, an empty value and a missing field each give exactly one "no plain file
    // name" log line and no call.
    for (const char* query : {"vhcmImg=..%2Fcfg.xml&refName=ref.png", "vhcmImg=alt.png&refName=%2Fetc%2Fpasswd",
                              "vhcmImg=alt.png&refName=..", "vhcmImg=&refName=ref.png", "refName=ref.png"}) {
        fake.calls.clear();
        fake.log.clear();
        assign.handleAction(query);
        EXPECT_TRUE(fake.calls.empty()) << query;
        ASSERT_EQ(fake.log.size(), 1u) << query;
        EXPECT_NE(fake.log[0].find("is no plain file name"), std::string::npos) << query;
    }
    fake.calls.clear();
    // Removal checks its reference name the same way, and a null query makes neither action call
    // anything.
    remove.handleAction("vhcmName=alt.png&refName=..%2F..%2Fx");
    EXPECT_TRUE(fake.calls.empty());
    assign.handleAction(nullptr);
    remove.handleAction(nullptr);
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(VhcmActions, RemoveLogsAndSavesOnlyWhenSomethingWasRemoved) {
    // Removal passes only the reference name to the facade; the other name appears only in the
    // log.
    remove.handleAction("vhcmName=alt.png&refName=ref.png");
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"remove ref.png", "save vhcm unassignment"}));
    EXPECT_TRUE(logged("webI: successful removed assignement ('" + fake.workDir + "alt.png' was vhcm image for '" +
                       fake.workDir + "ref.png')"));

    fake.calls.clear();
    fake.log.clear();
    // When the controller reports nothing removed, neither a save nor a log line follows.
    fake.removeAnswer = false;
    remove.handleAction("vhcmName=alt.png&refName=ref.png");
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"remove ref.png"}));
    EXPECT_TRUE(fake.log.empty());
}

} // namespace
