/*
 * Drives tWebServer over plain HTTP on loopback with a page, an action and two ajax handlers that
 * SetUp registers. The tests cover readiness, dispatch by path, the Connection header, origin
 * checks on actions and parallel requests. Each request goes through webtest::exchange, and the
 * answer is taken apart with the client helpers. The upload tests build their own server. Its hook
 * handles /up by calling mg_upload into the global uploadDir, and storedHook records each stored
 * path in the shared list.
 */
#include "web/tWebServer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdlib>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <mutex>
#include <vector>

#include "http_client.h"
#include "kt/tFile.h"
#include "testsupport/file_call_recorder.h"
#include "testsupport/temp_dir.h"

namespace {

std::atomic<int> preCalls{0};
// Returning 0 lets every request continue to the registered handlers. The counter only shows
// whether the hook ran.
int countingPre(mg_connection*) {
    ++preCalls;
    return 0;
}

class tPage : public tWebPage {
public:
    tPage() : tWebPage("/p.html") {}
    // A request is refused only for the exact query "deny=1", which gives 403. A request without a
    // query is allowed.
    bool isAllowed(mg_connection* conn) override {
        const char* q = mg_get_request_info(conn)->query_string;
        return !q || tString(q) != "deny=1";
    }
    // The page echoes its query, so "/p.html?a=1" answers "page:a=1".
    tString page(mg_connection*, const char* query) override { return tString("page:") + query; }
};

struct tAction : public tWebAction {
    tAction() : tWebAction("/x.act", "/done.html#anchor") {}
    bool isAllowed(mg_connection*) override { return true; }
    void handleAction(const char* query) override {
        // The parallel test runs this action from many server threads at once, so the list is
        // guarded.
        std::lock_guard<std::mutex> g(lock);
        seen.push_back(query);
    }
    std::mutex lock;
    std::vector<tString> seen;
};

struct tEcho : public tWebAjax {
    explicit tEcho(const char* path, bool list) : tWebAjax(path, list) {}
    tString handleAjax(const char*, mg_connection* conn) override {
        bool tooLong = false;
        // At most 10 bytes of the posted body are read. tooLong marks that more arrived, so
        // "0123456789A" gives "0123456789" and true.
        const tString body = tWebServer::getPostContent(conn, 10, &tooLong);
        // Only the inner fields are returned. The test expects the handler registered with list
        // set to answer them wrapped in braces, and the other as they are.
        return "\"body\":\"" + body + "\",\"long\":" + (tooLong ? "true" : "false");
    }
};

// The Host carries the port, so the action's origin check has a same-site address to compare with.
std::string get(int port, const std::string& target, const std::string& extra = "") {
    return webtest::exchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
                                       extra + "\r\n");
}

std::string post(int port, const std::string& target, const std::string& body, const std::string& extra = "") {
    return webtest::exchange(port, "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                       "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
                                       "\r\n" + body);
}

class WebServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp does not call setReady, so each test chooses when the server begins to serve.
        server = std::make_unique<tWebServer>(&countingPre, nullptr, nullptr, 0);
        ASSERT_TRUE(server->serverRunning());
        port = server->port();
        ASSERT_GT(port, 0);
        action = new tAction;
        server->addPage(new tPage);
        server->addAction(action);
        server->addAjax(new tEcho("/obj", false));
        server->addAjax(new tEcho("/list", true));
    }
    std::unique_ptr<tWebServer> server;
    tAction* action = nullptr;
    int port = 0;
};

TEST_F(WebServerTest, AnswersUnavailableUntilReadyWithoutCallingTheHook) {
    preCalls = 0;
    // Before setReady, the answer is 503 and the hook is never called. Afterwards a single request
    // calls it once.
    EXPECT_EQ(webtest::status(get(port, "/p.html")), 503);
    EXPECT_EQ(preCalls.load(), 0);
    server->setReady();
    EXPECT_EQ(webtest::status(get(port, "/p.html")), 200);
    EXPECT_EQ(preCalls.load(), 1);
}

TEST_F(WebServerTest, DispatchesPagesActionsAndAjaxByPath) {
    server->setReady();
    const std::string page = get(port, "/p.html?a=1");
    EXPECT_EQ(webtest::body(page), "page:a=1");
    EXPECT_EQ(webtest::status(get(port, "/p.html?deny=1")), 403);
    EXPECT_EQ(webtest::status(get(port, "/nothing.html")), 404);

    const std::string act = get(port, "/x.act?v=2");
    EXPECT_EQ(webtest::status(act), 302);
    EXPECT_EQ(webtest::headerValue(act, "Location"), "/done.html#anchor");
    ASSERT_EQ(action->seen.size(), 1u);
    EXPECT_EQ(action->seen[0], "v=2");

    EXPECT_EQ(webtest::body(post(port, "/obj", "0123456789")), "\"body\":\"0123456789\",\"long\":false");
    // The eleventh byte is beyond the 10-byte limit, so the body is cut and long is true.
    EXPECT_EQ(webtest::body(post(port, "/list", "0123456789A")), "{\"body\":\"0123456789\",\"long\":true}");
}

// The server ends every connection after its answer: a client not told so
// would send its next request into the closing connection.
TEST_F(WebServerTest, EveryAnswerSaysOnceThatTheConnectionEnds) {
    // Counts the connection headers case-insensitively after a line break, so a duplicate or oddly
    // cased header is caught and the status line is never counted.
    const auto connectionHeaders = [](const std::string& answer) {
        std::string head = answer.substr(0, answer.find("\r\n\r\n"));
        std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
        size_t count = 0;
        for (size_t at = head.find("\r\nconnection:"); at != std::string::npos; at = head.find("\r\nconnection:", at + 1))
            ++count;
        return count;
    };
    // Taken before setReady, so the 503 answer is checked as well.
    const std::string unavailable = get(port, "/p.html");
    server->setReady();
    const struct {
        const char* what;
        std::string answer;
        int status;
    } cases[] = {
        {"not ready", unavailable, 503},
        {"page", get(port, "/p.html"), 200},
        {"refused page", get(port, "/p.html?deny=1"), 403},
        {"missing", get(port, "/nothing.html"), 404},
        {"action", get(port, "/x.act?v=1"), 302},
        {"foreign action", get(port, "/x.act?v=1", "Origin: http://evil.example\r\n"), 403},
        {"ajax", post(port, "/obj", "1"), 200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(webtest::status(c.answer), c.status) << c.what;
        EXPECT_EQ(webtest::headerValue(c.answer, "Connection"), "close") << c.what;
        EXPECT_EQ(connectionHeaders(c.answer), 1u) << c.what;
    }
}

// A request with no Origin or Referer, a same-origin Origin or a same-site Referer passes. A
// foreign Origin fails, and so does "null". A foreign Referer whose path only contains the address
// fails. So does a host that merely starts with the address. PORT is replaced with the real port
// before sending.
TEST_F(WebServerTest, RefusesActionsFromAnotherSite) {
    server->setReady();
    const struct {
        const char* header;
        int status;
    } cases[] = {
        {"", 302},
        {"Origin: http://127.0.0.1:PORT\r\n", 302},
        {"Referer: http://127.0.0.1:PORT/config.html\r\n", 302},
        {"Origin: http://evil.example\r\n", 403},
        {"Origin: null\r\n", 403},
        {"Referer: http://evil.example/127.0.0.1:PORT\r\n", 403},
        {"Origin: http://127.0.0.1:PORT.evil.example\r\n", 403},
    };
    for (const auto& c : cases) {
        std::string h = c.header;
        const size_t at = h.find("PORT");
        if (at != std::string::npos) h.replace(at, 4, std::to_string(port));
        EXPECT_EQ(webtest::status(get(port, "/x.act?v=1", h)), c.status) << c.header;
    }
    // Only the three accepted cases reached handleAction.
    EXPECT_EQ(action->seen.size(), 3u);
}

TEST_F(WebServerTest, ManyParallelRequestsAreAllAnswered) {
    server->setReady();
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    // 20 threads each send 10 actions, so 200 redirects and 200 recorded queries are expected.
    for (int t = 0; t < 20; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i)
                if (webtest::status(get(port, "/x.act?n=1")) == 302) ++ok;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok.load(), 200);
    EXPECT_EQ(action->seen.size(), 200u);
}

// The upload test: a server whose hook stores what arrives.
std::vector<tString> uploaded;
std::mutex uploadedLock;
tString uploadDir;
// Records the path of each stored file, in the order of storing.
void storedHook(mg_connection*, const char* path) {
    std::lock_guard<std::mutex> g(uploadedLock);
    uploaded.push_back(path);
}
// The filter sees the cleaned stored name and rejects just "refused.png".
bool filter(mg_connection*, const char*, const char* stored) { return tString(stored) != "refused.png"; }
int uploadPre(mg_connection* conn) {
    // Paths other than /up return 0 and go on to the normal handling.
    if (tString(mg_get_request_info(conn)->local_uri) != "/up") return 0;
    // The answer's body is mg_upload's return value, checked by the tests as the count of files
    // stored.
    const int n = mg_upload(conn, uploadDir.c_str());
    const tString count = tString::fromInt(n);
    mg_printf(conn, "HTTP/1.1 200 OK\r\nContent-Length: %u\r\n\r\n%s", static_cast<unsigned>(count.size()),
              count.c_str());
    return 1;
}

// One part per file, each opened by the boundary line. The header below names the boundary without
// its two leading dashes, and the body ends with the boundary followed by "--".
std::string multipart(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string body;
    for (const auto& f : files)
        body += "------ovraTestBoundary7MA4YWxk\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + f.first +
                "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + f.second + "\r\n";
    body += "------ovraTestBoundary7MA4YWxk--\r\n";
    return body;
}

TEST(WebUploadTest, StoresUnderCleanedNamesOnlyWhatTheFilterAccepts) {
    testsupport::TempDir dir;
    uploadDir = dir.path();
    uploaded.clear();
    tWebServer server(&uploadPre, nullptr, &storedHook, 0);
    server.setUploadFilter(&filter);
    server.setReady();
    // Each name is cut to its last path part, unusual characters become '_' and a leading dot is
    // dropped. "C:\Users\x\my pic;1.png" becomes "my_pic_1.png". ".." is stored nowhere and
    // "refused.png" is filtered out, which leaves 4 files.
    const std::string body = multipart({{"../../etc/evil.png", "A"},
                                        {"C:\\Users\\x\\my pic;1.png", "B"},
                                        {"..", "C"},
                                        {".hidden.png", "D"},
                                        {"refused.png", "E"},
                                        {"/abs/ok.txt", "F"}});
    const std::string answer =
        post(server.port(), "/up", body, "Content-Type: multipart/form-data; boundary=----ovraTestBoundary7MA4YWxk\r\n");
    EXPECT_EQ(webtest::body(answer), "4");
    const std::vector<tString> expect = {dir.name("evil.png"), dir.name("my_pic_1.png"), dir.name("hidden.png"),
                                         dir.name("ok.txt")};
    EXPECT_EQ(uploaded, expect);
    tString content;
    ASSERT_TRUE(content.loadFromFile(dir.name("my_pic_1.png").c_str()));
    EXPECT_EQ(content, "B");
    // Nothing else: no temporary file, nothing outside.
    EXPECT_EQ(tFileInfo::getFileList(dir.path().c_str(), false).size(), 4u);
    EXPECT_FALSE(tFileInfo::exists(dir.name("../evil.png").c_str()));
}

// An upload is saved as every file of the sign: its content synced before
// the rename into place, the directory after it; a failed sync stores
// nothing and leaves no temporary file.
TEST(WebUploadTest, SyncsTheFileBeforeItsRenameAndTheDirectoryAfter) {
    testsupport::TempDir dir;
    char real[PATH_MAX];
    // The recorded calls use resolved paths, so the expected paths are built from realpath of the
    // directory.
    ASSERT_NE(::realpath(dir.path().c_str(), real), nullptr);
    const std::string where = real;
    uploadDir = dir.path();
    uploaded.clear();
    tWebServer server(&uploadPre, nullptr, &storedHook, 0);
    server.setReady();
    const std::string type = "Content-Type: multipart/form-data; boundary=----ovraTestBoundary7MA4YWxk\r\n";
    {
        testsupport::FileCallRecorder calls;
        EXPECT_EQ(webtest::body(post(server.port(), "/up", multipart({{"plan.txt", "new plan"}}), type)), "1");
        const std::vector<std::string> seen = calls.calls();
        const std::string target = " " + where + "/plan.txt";
        // Finds the rename from a temporary name beginning "plan.txt.~up" to the final path.
        const auto renamed = std::find_if(seen.begin(), seen.end(), [&](const std::string& c) {
            return c.rfind("rename " + where + "/plan.txt.~up", 0) == 0 && c.size() > target.size() &&
                   c.compare(c.size() - target.size(), target.size(), target) == 0;
        });
        ASSERT_NE(renamed, seen.end()) << ::testing::PrintToString(seen);
        // The temporary path lies between "rename " (7 characters) and the next space.
        const std::string temporary = renamed->substr(7, renamed->find(' ', 7) - 7);
        const auto synced = std::find(seen.begin(), seen.end(), "fsync " + temporary);
        // The temporary file was fsynced before the rename, and the directory was fsynced after
        // it.
        EXPECT_LT(synced, renamed) << ::testing::PrintToString(seen);
        EXPECT_NE(std::find(renamed, seen.end(), "fsync-directory " + where), seen.end())
            << ::testing::PrintToString(seen);
    }
    tString content;
    ASSERT_TRUE(content.loadFromFile(dir.name("plan.txt").c_str()));
    EXPECT_EQ(content, "new plan");
    {
        testsupport::FileCallRecorder calls;
        // The fsync of the temporary file fails with EIO. Nothing is stored, the old content
        // stays, no temporary file is left, and storedHook is not called again.
        calls.failNext("fsync", "plan.txt.~up", EIO);
        EXPECT_EQ(webtest::body(post(server.port(), "/up", multipart({{"plan.txt", "newer plan"}}), type)), "0");
    }
    ASSERT_TRUE(content.loadFromFile(dir.name("plan.txt").c_str()));
    EXPECT_EQ(content, "new plan");
    EXPECT_EQ(tFileInfo::getFileList(dir.path().c_str(), false), tStringList{"plan.txt"});
    EXPECT_EQ(uploaded, std::vector<tString>{dir.name("plan.txt")});
}

} // namespace
