// The remote-file step of the cache and the local names of remote pictures.
#include "fbc/remote_file_name.h"
#include "fbc_fixture.h"

namespace fbctest {
namespace {

TEST(RemoteFileName, OnlyDisplayablePicturesOfTheLinkItself) {
    struct Case {
        const char* link;
        const char* name;
    } cases[] = {
        {"http://srv/pics/stop.png", "stop.png"},
        {"https://srv/a/b/plan.PDF", "plan.PDF"},
        {"http://srv/page.xrt", "page.xrt"},
        {"stop.jpg", "stop.jpg"},
        {"http://srv/cfg.xml", ""},
        {"http://srv/fileInfo.xml", ""},
        {"http://srv/Planung_1.txt", ""},
        {"http://srv/test_slfInfo.png", ""},
        {"http://srv/EWF.SVG", ""},
        {"http://srv/fbc.png", ""},
        {"http://srv/dir/", ""},
        {"http://srv/..", ""},
        {"http://srv/stop.png?v=2", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ovra::remoteFileName(c.link), c.name) << c.link;
}

// The first run of the program is once per process: one test walks it.
TEST_F(CacheTest, RemoteLinksAreFetchedEveryFiveSecondsAndTheFirstRunRemovesSafeLocalCopies) {
    auto cache = makeCache();
    png("stop.png", 0xFF000000);
    dir_.file("cfg.xml", "<ovra/>");

    cache->checkRemoteFiles();  // arms the first delay
    clock_->advanceMs(9000);
    cache->checkRemoteFiles();
    EXPECT_TRUE(sign().retrieved.empty());
    clock_->advanceMs(1000);
    cache->checkRemoteFiles();  // an empty list keeps the first run pending
    EXPECT_TRUE(sign().retrieved.empty());

    sign().remoteList.add("http://srv/pics/stop.png", 1, true);
    sign().remoteList.add("http://srv/cfg.xml", 0, false);
    sign().remoteList.add("", 0, false);
    clock_->advanceMs(4000);
    cache->checkRemoteFiles();
    EXPECT_TRUE(sign().retrieved.empty());
    clock_->advanceMs(1000);
    cache->checkRemoteFiles();
    EXPECT_EQ(sign().removed, std::vector<std::string>({"stop.png|remote file"}));
    EXPECT_FALSE(tFileInfo::exists(dir_.name("stop.png").c_str()));
    EXPECT_TRUE(tFileInfo::exists(dir_.name("cfg.xml").c_str()));
    EXPECT_TRUE(log_.contains("iBuf: first remote file run, remove file for link: 'http://srv/pics/stop.png'"));
    EXPECT_TRUE(log_.contains("iBuf: link names no picture of its own, nothing removed: 'http://srv/cfg.xml'"));
    EXPECT_EQ(sign().retrieved,
              std::vector<std::string>({"http://srv/pics/stop.png|1|1", "http://srv/cfg.xml|0|0"}));

    png("stop.png", 0xFF000000);
    clock_->advanceMs(5000);
    cache->checkRemoteFiles();
    EXPECT_EQ(sign().removed.size(), 1u);
    EXPECT_TRUE(tFileInfo::exists(dir_.name("stop.png").c_str()));
    EXPECT_EQ(sign().retrieved.size(), 4u);

    // A cache made again later in the same program removes nothing either.
    auto again = makeCache();
    again->checkRemoteFiles();
    clock_->advanceMs(10000);
    again->checkRemoteFiles();
    EXPECT_EQ(sign().removed.size(), 1u);
    EXPECT_EQ(sign().retrieved.size(), 6u);
}

} // namespace
} // namespace fbctest
