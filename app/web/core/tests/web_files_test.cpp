/*
 * Checks that building pk_web_files writes the generated web files into the work directory's web
 * folder on every construction, overwriting local edits. It also checks that getFile maps request
 * URIs to generated or installed files, and returns an empty string for files that are absent or
 * outside the folder.
 */
#include "webcore/pk_web_files.h"

#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"
#include "web_files_content.h"

TEST(WebFiles, EveryStartRestoresTheTwelveFiles) {
    testsupport::TempDir dir;
    {
        // The first object writes the files and ends before the edit, so the second construction
        // must restore the edited one.
        pk_web_files files(dir.path());
    }
    dir.file("web/format.css", "changed");
    pk_web_files files(dir.path());
    // The count is fixed here, so adding or removing a generated file fails this test.
    ASSERT_EQ(webfiles::generatedFiles().size(), 12u);
    for (const auto& f : webfiles::generatedFiles()) {
        tString content;
        ASSERT_TRUE(content.loadFromFile(dir.name(std::string("web/") + f.name).c_str())) << f.name;
        EXPECT_EQ(content, f.content) << f.name;
    }
    tString css;
    ASSERT_TRUE(css.loadFromFile(dir.name("web/format.css").c_str()));
    // The 7-byte "changed" text must have been replaced by the generated content.
    EXPECT_EQ(css.size(), 4239u);
}

TEST(WebFiles, UrisMapToGeneratedOrInstalledFiles) {
    testsupport::TempDir dir;
    pk_web_files files(dir.path());
    const tString web = dir.path() + "/web/";
    // A URI name can differ from the file it is served from: xadd.svg is answered with add.svg.
    EXPECT_EQ(files.getFile("/web/img/xadd.svg"), web + "add.svg");
    EXPECT_EQ(files.getFile("/web/js/jquery-1.12.3.js"), "");
    dir.dir("web/js");
    dir.file("web/js/jquery-1.12.3.js", "x");
    dir.file("web/Chart.js", "c");
    // Files installed after construction are found without building a new object.
    EXPECT_NE(files.getFile("/web/js/jquery-1.12.3.js"), "");
    // Chart.js asked for under /web/js/ is served from the root of the web folder.
    EXPECT_TRUE(files.getFile("/web/js/Chart.js").endsWith("/web/Chart.js"));
    EXPECT_EQ(files.getFile("/web/../cfg.xml"), "");
}
