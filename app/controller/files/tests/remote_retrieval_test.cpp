// Fetching pictures from URLs: the wrapper's output lines, the real
// wrapper and curl against a server on loopback, refused links and files
// of the outside renderer.
#include <sys/stat.h>

#include "controller_fixture.h"
#include "download_result.h"
#include "loopback_http.h"
#include "protocol/pk_messageEvents.h"

namespace controllertest {
namespace {

// Each case passes raw wrapper output to parseDownloadOutput. An escape sequence, a carriage
// return and underscores do not stop the status being read ("2_0_4" gives 204). Text after the
// number is ignored ("404 x" gives 404). Text that is not a number, a missing number or 20000 keep
// kind HTTP_STATUS with status -1. Empty output is NO_RESPONSE.
TEST(DownloadOutput, ReadsTheMarkersAfterCleaning) {
    using R = ovra::tDownloadResult;
    struct Case {
        const char* output;
        R::Kind kind;
        int status;
    } cases[] = {
        {"", R::NO_RESPONSE, -1},
        {"curl http: 200\n", R::HTTP_STATUS, 200},
        {"\x1b[0mcurl http: 2_0_4\r\n", R::HTTP_STATUS, 204},
        {"curl http: abc", R::HTTP_STATUS, -1},
        {"curl http: ", R::HTTP_STATUS, -1},
        {"curl http: 20000", R::HTTP_STATUS, -1},
        {"curl http: 404 x", R::HTTP_STATUS, 404},
        {"curl error: (6) Could not resolve host", R::CURL_ERROR, -1},
        {"something else", R::UNKNOWN, -1},
    };
    for (const Case& c : cases) {
        const R r = ovra::parseDownloadOutput(c.output);
        EXPECT_EQ(r.kind, c.kind) << c.output;
        EXPECT_EQ(r.status, c.status) << c.output;
    }
}

class RemoteRetrieval : public ControllerFixture {
protected:
    void SetUp() override {
        // The real wrapper, started for real.
        dir_.dir("work/bin");
        tString script;
        ASSERT_TRUE(script.loadFromFile(OVRA_DOWNLOAD_WRAPPER));
        const std::string installed = dir_.file("work/bin/wrap_curl.sh", script);
        ::chmod(installed.c_str(), 0755);
        kt::setCommandRunner(nullptr);
        start();
    }

    // Keeps only entries whose text matches exactly. When getEventList fails, the result is empty,
    // so a size assertion fails instead of indexing into nothing.
    static std::vector<pk_messageEvent> journal(const std::string& text) {
        pk_messageEventsRsp list(1);
        std::vector<pk_messageEvent> out;
        if (!pk_proxy::getEventList(&list)) return out;
        for (unsigned i = 0; i < list.count(); ++i) {
            pk_messageEvent e;
            if (list.getEvent(e, i) && e.text == text) out.push_back(e);
        }
        return out;
    }

    // work_ comes from the fixture; every fetched or moved file is looked for here.
    std::string work(const std::string& name) const { return work_ + "/" + name; }

    // A real picture: the frame buffer cache removes work files it cannot read.
    static std::string png() {
        tString bytes;
        bytes.loadFromFile(OVRA_SMALL_PNG);
        return bytes;
    }
};

// Four fetches, one per outcome. requests() == 4 shows that even the fetch of a file already
// present reached the server.
TEST_F(RemoteRetrieval, EachAnswerOfTheServerHasItsOutcome) {
    const std::string picture = png();
    ASSERT_FALSE(picture.empty());
    LoopbackHttp server({{"/fresh.png", {200, picture}},
                         {"/same.png", {200, "new bytes", true}},
                         {"/teapot.png", {418, "short and stout"}}});
    // Seeding work/same.png lets the test show that the present file is kept unchanged, although
    // the route would answer "new bytes".
    dir_.file("work/same.png", picture);

    // Only this fetch passes show true, so the final waitForLog can only come from it.
    EXPECT_TRUE(pk_proxy::retrieveFile(server.url("/fresh.png"), true, 1));
    tString body;
    ASSERT_TRUE(body.loadFromFile(work("fresh.png").c_str()));
    EXPECT_EQ(body, picture);
    ASSERT_EQ(journal("remote file downloaded").size(), 1u);
    EXPECT_EQ(journal("remote file downloaded")[0].subEvents, (tStringList{"name: fresh.png"}));

    EXPECT_TRUE(pk_proxy::retrieveFile(server.url("/same.png"), false, 0));
    EXPECT_TRUE(logged("prxy: file allready present (" + server.url("/same.png") + ")"));
    ASSERT_TRUE(body.loadFromFile(work("same.png").c_str()));
    EXPECT_EQ(body, picture);

    // The server has no route for /gone.png. The expected outcome is a "not found" log line, a
    // journal entry giving the reason, and no file left behind.
    EXPECT_FALSE(pk_proxy::retrieveFile(server.url("/gone.png"), false, 0));
    EXPECT_TRUE(logged("prxy: file not found on server (" + server.url("/gone.png") + ")"));
    ASSERT_EQ(journal("remote file download not possible").size(), 1u);
    EXPECT_EQ(journal("remote file download not possible")[0].subEvents,
              (tStringList{"name: gone.png", "reason: file not present"}));
    EXPECT_FALSE(tFileInfo::exists(work("gone.png").c_str())) << "no page of an error is kept";

    // A status the code does not accept (418) is journalled as a download error, not as "not
    // possible", and its body is not kept either.
    EXPECT_FALSE(pk_proxy::retrieveFile(server.url("/teapot.png"), false, 0));
    EXPECT_TRUE(logged("prxy: invalid curl response (curl http: 418)"));
    ASSERT_EQ(journal("remote file download error").size(), 1u);
    EXPECT_FALSE(tFileInfo::exists(work("teapot.png").c_str()));
    EXPECT_EQ(server.requests(), 4);
    EXPECT_TRUE(waitForLog("plat: added update task")) << "the fetched picture is shown (event 22)";
}

// Leaving the block ends the server, so the kept URL points at a port with no listener. The
// journal text here has no "remote" prefix, and its reason carries curl's own error text.
TEST_F(RemoteRetrieval, AHostThatCannotBeReachedIsJournalled) {
    // A port nobody listens on: the server is gone before the fetch.
    std::string url;
    {
        LoopbackHttp server({});
        url = server.url("/late.png");
    }
    EXPECT_FALSE(pk_proxy::retrieveFile(url, false, 0));
    const auto entries = journal("file download not possible");
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_EQ(entries[0].subEvents.size(), 2u);
    EXPECT_EQ(entries[0].subEvents[0], "name: late.png");
    EXPECT_NE(entries[0].subEvents[1].find("reason: curl error:"), std::string::npos) << entries[0].subEvents[1];
}

TEST_F(RemoteRetrieval, AnOutputWithoutStatusNumberOnlyLogs) {
    // Replaces the installed wrapper with one printing the marker without a number, so the parsed
    // status is -1. The URL is never contacted because the script ignores it.
    dir_.file("work/bin/wrap_curl.sh", "#!/bin/sh\necho 'curl http: none'\n");
    EXPECT_FALSE(pk_proxy::retrieveFile("http://127.0.0.1:9/x.png", false, 0));
    EXPECT_TRUE(logged("prxy: invalid curl response (-1)"));
    EXPECT_TRUE(journal("remote file download error").empty());
}

// Every link is refused before the wrapper runs, as requests() == 0 confirms. The links cover
// schemes other than http and https, the names of configuration, schedule, statistics and journal
// files, an empty or ".." path, a traversal hidden in a query, and a leading "-".
TEST_F(RemoteRetrieval, HostileLinksAreRefusedBeforeAnythingRuns) {
    LoopbackHttp server({{"/cfg.xml", {200, "<ovra/>"}}});
    const std::string links[] = {
        "file:///etc/passwd.png",
        "ftp://127.0.0.1/a.png",
        "gopher://127.0.0.1/a.png",
        server.url("/cfg.xml"),
        server.url("/centralSchedules.xml"),
        server.url("/Planung_1.txt"),
        server.url("/statistics.stat"),
        server.url("/events.xml"),
        server.url("/fileInfo.xml"),
        server.url("/"),
        server.url("/.."),
        server.url("/a.png?next=../../cfg.xml"),
        "-o/etc/x.png",
    };
    for (const std::string& link : links) {
        EXPECT_FALSE(pk_proxy::retrieveFile(link, false, 0)) << link;
        EXPECT_TRUE(logged("prxy: remoteFile: refused to fetch '" + link + "'")) << link;
    }
    EXPECT_EQ(server.requests(), 0);
    tString cfg;
    // cfg.xml must already exist in the work directory and must not have taken the server's
    // "<ovra/>" body.
    ASSERT_TRUE(cfg.loadFromFile(work("cfg.xml").c_str()));
    EXPECT_EQ(cfg.find("<ovra/>"), std::string::npos);
}

TEST_F(RemoteRetrieval, OneFetchOfALinkAtATime) {
    // A wrapper that takes its time, so that a second fetch of the same
    // link arrives while the first one runs.
    dir_.file("work/bin/wrap_curl.sh", "#!/bin/sh\nsleep 1\necho 'curl http: 304'\n");
    std::atomic<int> fetched{0};
    const auto fetch = [&fetched] { fetched += pk_proxy::retrieveFile("http://127.0.0.1:9/slow.png", false, 0); };
    std::thread first(fetch);
    std::thread second(fetch);
    first.join();
    second.join();
    // Each thread adds 1 for true, so 1 means exactly one of the two fetches ran.
    EXPECT_EQ(fetched.load(), 1);
    EXPECT_TRUE(logged("prxy: remoteFile: 'http://127.0.0.1:9/slow.png' is being fetched already"));
    EXPECT_TRUE(pk_proxy::retrieveFile("http://127.0.0.1:9/slow.png", false, 0)) << "free again afterwards";
}

TEST_F(RemoteRetrieval, RenderedFilesMoveInUnlessTheNameIsTakenOrUnsafe) {
    const std::string out = dir_.dir("render");
    const std::string picture = png();
    dir_.file("render/page.png", picture);
    EXPECT_TRUE(pk_proxy::addAndConvertFile(out + "/page.png"));
    EXPECT_TRUE(tFileInfo::exists(work("page.png").c_str()));
    EXPECT_FALSE(tFileInfo::exists((out + "/page.png").c_str()));

    dir_.file("render/page.png", "again");
    // A second file of the same name is refused. The earlier picture in the work directory stays,
    // and so does the new file in the render directory.
    EXPECT_FALSE(pk_proxy::addAndConvertFile(out + "/page.png"));
    tString kept;
    ASSERT_TRUE(kept.loadFromFile(work("page.png").c_str()));
    EXPECT_EQ(kept, picture);
    EXPECT_TRUE(tFileInfo::exists((out + "/page.png").c_str())) << "both stay where they are";

    // A missing source and ".." are both refused.
    EXPECT_FALSE(pk_proxy::addAndConvertFile(out + "/missing.png"));
    EXPECT_FALSE(pk_proxy::addAndConvertFile(out + "/.."));
}

} // namespace
} // namespace controllertest
