/*
 * Tests the info, update and log pages against a fake device whose rights, settings, work
 * directory and version table are set per test. fakeMethods routes each general method to the
 * global device through lambdas that read it when called, so later changes in a test take effect
 * without rebuilding methods. SetUp resets the device and points it at a fresh work directory
 * under a temporary dir. Checks compare exact HTML or search it for pieces, including escaping of
 * version texts and percent-encoding of file names in links.
 */
#include <gtest/gtest.h>

#include "core/pk_lang.h"
#include "core/tParam.h"
#include "pk_wp_info.h"
#include "pk_wp_log.h"
#include "pk_wp_update.h"
#include "testsupport/temp_dir.h"

namespace {

struct tFakeDevice {
    uint32_t rights = 0;
    bool showAll = false;
    bool keepTmp = false;
    tString workDir;
};
tFakeDevice device;

tstPkGeneralMethods fakeMethods() {
    tstPkGeneralMethods m;
    // A right counts as held only when all of its bits are set in device.rights. So 0 grants
    // nothing, and 0xffffff grants any right whose bits lie in the low 24.
    m.user_hasRight = [](int, teUserRight r) { return (device.rights & r) == r; };
    m.getBasicConfig = [](tBasicConfig* b) {
        b->showAllFilesEna = device.showAll;
        return true;
    };
    // Only the save-all-images flag can be true, and only when keepTmp is set; every other global
    // bool reads false.
    m.get_globalBool = [](teCfgValueBool i) { return i == CFG_BOOL_SAVE_ALL_IMAGES && device.keepTmp; };
    m.workDir = []() -> const tString& { return device.workDir; };
    m.versionInformation = [](bool) {
        // The second row carries markup so the info test can check that version texts are escaped.
        return tVersionTable{{"sys.", "kernel", "6.1"}, {"aux.", "radio", "<b>1.2</b>"}};
    };
    return m;
}

bool has(const tString& text, const tString& part) { return text.find(part) != tString::npos; }

class Pages : public ::testing::Test {
protected:
    void SetUp() override {
        device = tFakeDevice();
        // dir.dir creates the work subdirectory; the trailing slash is part of the path the fake's
        // workDir returns.
        device.workDir = dir.dir("work") + "/";
    }
    // English is selected so the expected page texts match.
    pk_lang lang{PK_LANG_ENGLISH};
    testsupport::TempDir dir;
    tstPkGeneralMethods methods = fakeMethods();
};

TEST_F(Pages, InfoPageAsWrittenWithEscapedVersions) {
    // The second argument supplies the serial number. With nullptr, the serial cell shows 0.
    const pk_wp_info page(&methods, [] { return 4711u; });
    EXPECT_EQ(page.getPageContent(true),
              "<h1>Info</h1>\r\n<h2><a href=\"/\" onclick=\"comm_action( 'ajxSlfInfo', {task:'show'}, null ); return "
              "false;\" >self info</a></h2><h2>firmware versions</h2><a "
              "href=\"/web/doc/luvorn.core.release_de.pdf\">release notes german</a><br/><a "
              "href=\"/web/doc/luvorn.core.release_en.pdf\">release notes english</a><br/><table>\r\n<tr>\r\n "
              "<th>component</th>\r\n <th>type</th>\r\n <th>version</th>\r\n</tr>\r\n<tr>\r\n"
              "<tr><td>sys.</td><td>kernel</td><td>6.1</td></tr>"
              "<tr><td>aux.</td><td>radio</td><td>&lt;b&gt;1.2&lt;/b&gt;</td></tr></table>\r\n"
              "<h2>components</h2><table><tr><td>serial number</td><td>luVorn.base pcp:</td><td>4711</td></tr>"
              "</table>");
    const pk_wp_info noSerial(&methods, nullptr);
    EXPECT_TRUE(has(noSerial.getPageContent(true), "<td>luVorn.base pcp:</td><td>0</td>"));
    // Without the right its command needs, the self-information link is not offered.
    const tString plain = page.getPageContent(false);
    EXPECT_FALSE(has(plain, "ajxSlfInfo"));
    EXPECT_TRUE(has(plain, "<h1>Info</h1>\r\n<h2>firmware versions</h2>"));
}

TEST_F(Pages, UpdateFormAndItsTexts) {
    const tString content = pk_wp_update::getPageContent();
    EXPECT_EQ(content.find("<h1>file upload</h1><div>\r"), 0u);
    EXPECT_TRUE(has(content, "</div><form method=\"POST\" id=\"idUploadForm\" name=\"nameUploadForm\" "
                             "action=\"/upload/firmware.act\" enctype=\"multipart/form-data\"><table border=\"0\" "
                             "cellpadding=\"5\" cellspacing=\"0\"><tr><td><input type=\"file\" id=\"idFile_\" "
                             "name=\"file\"/></td></tr><tr><td><input id=\"idSubmit\" type=\"submit\" "
                             "value=\"upload\"/></td></tr></table></form><br><div id=\"idProgress\"></div>"));
    EXPECT_TRUE(has(content, "\"Upload complete, firmware will be installed\""));
    EXPECT_TRUE(has(content, "\"Upload failed, please try again\""));
    EXPECT_TRUE(has(content, "Select an update file (7z archive)"));

    pk_wp_update page(&methods);
    // Rights start at 0, so the page is refused and page() returns an empty string. Setting rights
    // to 4 grants the right it checks.
    EXPECT_FALSE(page.isAllowed(nullptr));
    EXPECT_EQ(page.page(nullptr, nullptr), "");
    device.rights = 4;
    EXPECT_TRUE(page.isAllowed(nullptr));
}

// The names the table links, in order.
std::vector<tString> links(const tString& content) {
    // Each pass drops everything up to the next log link and keeps the text up to the closing
    // quote, so the result is the href names in page order.
    std::vector<tString> out;
    tString rest = content;
    while (rest.contains("<a href=\"/log/")) {
        rest = rest.strAfter("<a href=\"/log/");
        out.push_back(rest.strBefor("\""));
    }
    return out;
}

TEST_F(Pages, LogPageListsLogFilesByTheirDownloadNames) {
    dir.dir("work/events");
    dir.dir("tmp");
    for (const char* name : {"work/app_log_1.log", "work/cfg.xml", "work/device.history", "work/log_collection.zip",
                             "work/notes.txt", "work/a b#.log", "work/events/events.xml", "work/events/x.png",
                             "tmp/upd.png", "tmp/epd.log"})
        dir.file(name, "x");
    pk_wp_log page(nullptr, &methods, dir.path() + "/tmp");

    tString content = page.getPageContent(nullptr);
    // By default notes.txt, events/x.png and both tmp files are left out. The names are sorted,
    // and the blank and # in "a b#.log" are percent-encoded in the link but shown as is in its
    // text.
    EXPECT_EQ(links(content), (std::vector<tString>{"a%20b%23.log", "app_log_1.log", "cfg.xml", "device.history",
                                                    "events/events.xml", "log_collection.zip"}));
    EXPECT_TRUE(has(content, ">a b#.log</a></td><td>"));
    EXPECT_TRUE(has(content, "<h1>log files</h1>"));
    EXPECT_TRUE(has(content, "<table border=\"1\" cellpadding=\"5\" cellspacing=\"3\"><tr><th>name</th><th>changed"
                             "</th><th>size</th></tr>"));
    EXPECT_TRUE(has(content, "<a href=\"/log/cfg.xml\">cfg.xml</a></td><td>"));
    EXPECT_TRUE(has(content, "</td><td>1 B</td></tr>\r\n"));

    // Showing all files, keeping temporary images and holding every right adds the remaining
    // files, puts temporary files under a tmp/ prefix, and turns the heading into a link.
    device.showAll = true;
    device.keepTmp = true;
    device.rights = 0xffffff;
    content = page.getPageContent(nullptr);
    EXPECT_EQ(links(content), (std::vector<tString>{"a%20b%23.log", "app_log_1.log", "cfg.xml", "device.history",
                                                    "events/events.xml", "events/x.png", "log_collection.zip",
                                                    "notes.txt", "tmp/epd.log", "tmp/upd.png"}));
    EXPECT_TRUE(has(content, "<h1><a href=\"/web/log.htm\">log files</a></h1>"));
}

TEST_F(Pages, LogPageNameInTwoListsOnce) {
    dir.file("work/same.log", "x");
    // The temporary directory is the work directory itself: every name twice.
    pk_wp_log page(nullptr, &methods, device.workDir);
    device.keepTmp = true;
    const tString content = page.getPageContent(nullptr);
    size_t n = 0;
    // Counts the displayed name; a single hit means a file found in both lists is shown once.
    for (size_t at = content.find(">same.log<"); at != tString::npos; at = content.find(">same.log<", at + 1)) ++n;
    EXPECT_EQ(n, 1u);
}

} // namespace
