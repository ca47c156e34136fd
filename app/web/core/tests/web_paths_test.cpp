/*
 * Checks the webpaths helpers. resolveInside keeps a relative name inside a directory and follows
 * a symlink only if its target stays there. logSource maps a relative path and two flags to a
 * download source kind and a bare file name. framebufferDisplay reads a display number from a
 * /fbc_ path, and uploadRight maps an upload file name to the right it needs.
 */
#include "web_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "testsupport/temp_dir.h"

using webpaths::tLogSource;

TEST(WebPaths, ResolvedFilesStayInTheirDirectory) {
    testsupport::TempDir dir;
    dir.dir("web/img");
    dir.file("web/img/a.svg", "<svg/>");
    dir.file("secret.txt", "x");
    // out.txt links outside the web folder and must be refused; in.svg uses a relative link that
    // stays inside and must be accepted.
    ASSERT_EQ(symlink((dir.path() + "/secret.txt").c_str(), dir.name("web/out.txt").c_str()), 0);
    ASSERT_EQ(symlink("img/a.svg", dir.name("web/in.svg").c_str()), 0);
    const tString web = dir.name("web");
    EXPECT_FALSE(webpaths::resolveInside(web, "img/a.svg").empty());
    EXPECT_FALSE(webpaths::resolveInside(web, "in.svg").empty());
    // Each of these is refused: parent steps, an absolute path, an outward link, a directory, an
    // empty name, a doubled slash and a missing file.
    for (const char* hostile : {"../secret.txt", "img/../../secret.txt", "/etc/passwd", "out.txt", "img", "",
                                "img//a.svg", "missing.css"})
        EXPECT_EQ(webpaths::resolveInside(web, hostile), "") << hostile;
}

TEST(WebPaths, LogDownloadsAreWhatTheLogPageLists) {
    const struct {
        const char* relative;
        bool showAll;
        bool keepTmp;
        tLogSource::Kind kind;
        const char* name;
    } cases[] = {
        {"app_log_1.log", false, false, tLogSource::WORK, "app_log_1.log"},
        {"device.history", false, false, tLogSource::WORK, "device.history"},
        {"notes.txt", false, false, tLogSource::NONE, ""},
        {"notes.txt", true, false, tLogSource::WORK, "notes.txt"},
        {"cfg.xml", false, false, tLogSource::CONFIG, "cfg.xml"},
        {"events/events.xml", false, false, tLogSource::EVENTS, "events.xml"},
        {"tmp/x.log", false, false, tLogSource::NONE, ""},
        {"tmp/x.log", false, true, tLogSource::TMP, "x.log"},
        {"etc/shadow", true, true, tLogSource::NONE, ""},
        {"/etc/passwd", true, true, tLogSource::NONE, ""},
        {"security/web_cert.pem", true, true, tLogSource::NONE, ""},
        {"events/../cfg.xml", true, true, tLogSource::NONE, ""},
        {"..", true, true, tLogSource::NONE, ""},
        {"tmp/a/b.log", true, true, tLogSource::NONE, ""},
    };
    // Other names such as notes.txt are listed only with showAll, and tmp only with keepTmp and
    // only one level deep. The events folder is stripped from the name. etc, security, absolute
    // paths and parent steps are refused even with both flags set.
    for (const auto& c : cases) {
        const tLogSource s = webpaths::logSource(c.relative, c.showAll, c.keepTmp);
        EXPECT_EQ(s.kind, c.kind) << c.relative;
        EXPECT_EQ(s.name, c.name) << c.relative;
    }
}

TEST(WebPaths, FramebufferDisplayIsTheLowByteOfTheNumber) {
    // Text without digits gives 0.
    EXPECT_EQ(webpaths::framebufferDisplay("/fbc_abc"), 0);
    // 257 keeps only its low byte, which is 1.
    EXPECT_EQ(webpaths::framebufferDisplay("/fbc_257"), 1);
    // Digits stop at the dot, so "3.png" gives 3.
    EXPECT_EQ(webpaths::framebufferDisplay("/fbc_3.png"), 3);
    // 99999999999999 is 0x5AF3107A3FFF, whose low byte is 255.
    EXPECT_EQ(webpaths::framebufferDisplay("/fbc_99999999999999"), 255);
}

TEST(WebPaths, UploadsNeedTheRightOfTheirKind) {
    const struct {
        const char* name;
        uint32_t right;
    } cases[] = {
        {"image.png", rightImages},     {"plan.txt", rightSched},        {"update.7z", rightUpdate},
        {"font.ttf", rightUpdate},      {"luRadio_2.bin", rightUpdate},  {"cfg.xml", 0},
        {"fileInfo.xml", 0},            {"ttsInfo.xml", 0},              {"events.xml", 0},
        {"statistics.stat", 0},         {"centralSchedules.xml", 0},     {"other.bin", 0},
        {"script.sh", 0},               {"app_log_1.log", 0},            {"boardId.rec", 0},
    };
    // png needs rightImages, txt rightSched, and 7z, ttf and luRadio_N.bin rightUpdate; every
    // other name here maps to 0.
    for (const auto& c : cases) EXPECT_EQ(webpaths::uploadRight(c.name), c.right) << c.name;
}
