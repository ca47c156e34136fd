// The commissioning round trip in a real browser: headless Chromium,
// driven over its DevTools pipe, logs in, fills the form on
// "/startup.html", submits it, follows the wait page until it forwards to
// the overview, and the board record of the simulated board holds what was
// typed.  Skipped where no Chromium is installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "json/tJson.h"
#include "kt/tFile.h"
#include "kt/tString.h"
#include "ovra_process.h"
#include "web_client.h"
#include "pk_boardId.h"
#include "testsupport/temp_dir.h"

namespace {

// The test is skipped when no executable exists at this path.
constexpr const char* kChromium = "/usr/bin/chromium";

// Chromium with the DevTools protocol on its pipe: commands go to its fd 3,
// answers and events come from its fd 4, each message ending in a zero byte.
class Browser {
public:
    // The child gets the two pipe ends on fd 3 and 4 with its output silenced, and the parent
    // keeps the other ends. If a pipe cannot be made, both descriptors stay -1 and every call
    // fails.
    explicit Browser(const std::string& profile) {
        int toBrowser[2], fromBrowser[2];
        if (pipe(toBrowser) != 0 || pipe(fromBrowser) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toBrowser[0], 3);
            dup2(fromBrowser[1], 4);
            // stdout and stderr go to /dev/null, so browser output does not mix with test output.
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, 1);
            dup2(devNull, 2);
            const std::string dataDir = "--user-data-dir=" + profile;
            execl(kChromium, kChromium, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                  "--remote-debugging-pipe", "--ignore-certificate-errors", dataDir.c_str(), "about:blank", static_cast<char*>(nullptr));
            // Reached only when exec fails; _exit ends the forked copy of the test process without
            // running its cleanup.
            _exit(127);
        }
        close(toBrowser[0]);
        close(fromBrowser[1]);
        // The ends the child uses are closed here, so reading in_ sees end of file once the
        // browser exits.
        out_ = toBrowser[1];
        in_ = fromBrowser[0];
    }
    ~Browser() {
        if (out_ >= 0) close(out_);
        if (in_ >= 0) close(in_);
        if (pid_ > 0) {
            // The browser is killed outright and reaped, so no process outlives the test.
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Sends a command and waits for its answer's "result"; false after the
    // deadline or on an error answer.
    bool call(const std::string& method, const tJson& params, tJson* result, const std::string& session = "") {
        tJson command;
        // Each command gets the next id, and its answer is matched by that id.
        command.set("id", ++lastId_);
        command.set("method", method.c_str());
        command.set("params", params);
        if (!session.empty()) command.set("sessionId", session.c_str());
        const tString text = command.getJson();
        // text.size() + 1 bytes go out, including the string's closing zero, which ends the
        // message on the pipe.
        if (write(out_, text.c_str(), text.size() + 1) != ssize_t(text.size() + 1)) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            tJson message;
            if (!next(&message, deadline)) return false;
            // Events and answers to other ids are read and skipped until this answer arrives or
            // the deadline passes.
            if (message.getInt("id") != lastId_) continue;
            // With no result wanted, only the absence of "error" counts; otherwise the answer must
            // also carry a "result" object.
            return !message.has("error") && (!result || message.getObject("result", *result));
        }
        return false;
    }

    // Runs script in the page and gives its value as text.
    tString evaluate(const std::string& script) {
        tJson params, result, value;
        params.set("expression", script.c_str());
        params.set("awaitPromise", true);
        params.set("returnByValue", true);
        // On any failure the text is empty, which waitFor treats as not yet matched.
        if (!call("Runtime.evaluate", params, &result, session_) || !result.getObject("result", value)) return "";
        tString text;
        if (value.getString("value", text)) return text;
        // Values that are not strings are read as integers, so a length of 1 gives "1".
        return tString::fromInt(value.getInt("value"));
    }

    bool openPage() {
        tJson params, result;
        // A blank page target is made first, then attached to with flatten, so its messages come
        // over the same pipe tagged by session id.
        if (!call("Target.createTarget", [] {
                tJson p;
                p.set("url", "about:blank");
                return p;
            }(), &result))
            return false;
        params.set("targetId", result.getString("targetId").c_str());
        params.set("flatten", true);
        if (!call("Target.attachToTarget", params, &result)) return false;
        // Later page commands go with this session; an empty session counts as failure.
        session_ = result.getString("sessionId");
        return !session_.empty();
    }

    bool navigate(const std::string& url) {
        tJson params;
        params.set("url", url.c_str());
        return call("Page.navigate", params, nullptr, session_);
    }

    // Waits until script evaluates to expected (pages load and forward on
    // their own time).
    bool waitFor(const std::string& script, const std::string& expected, int seconds) {
        // Evaluated every 200 ms until the deadline.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (evaluate(script) == expected) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

private:
    bool next(tJson* message, std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            // Messages are split at zero bytes; any text after the first message stays in buffer_
            // for the next call.
            const size_t end = buffer_.find('\0');
            if (end != std::string::npos) {
                const std::string text = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return message->parse(text.c_str(), text.size());
            }
            // Each poll waits only for the time left before the caller's deadline.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{in_, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0) return false;
            char chunk[65536];
            const ssize_t n = read(in_, chunk, sizeof chunk);
            // End of file or a read error ends the wait with false.
            if (n <= 0) return false;
            buffer_.append(chunk, size_t(n));
        }
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int in_ = -1;
    int lastId_ = 0;
    std::string buffer_;
    std::string session_;
};

TEST(BrowserStartup, CommissioningFormRoundTrip) {
    if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "no Chromium installed";
    testsupport::TempDir dir;
    const std::string root = dir.dir("root");
    const std::string work = dir.dir("work");
    dir.dir("root/tmp");
    // The config holds one user, op, whose password hash is computed from the password typed at
    // login below.
    dir.file("work/cfg.xml", "<?xml version=\"1.0\"?><ovra><users>"
                             "<user name=\"op\" role=\"2\" rights=\"16777215\" pwMatchRules=\"true\" passphraseCipher=\"" +
                                 tString("op-Pass1").sha1() + "\"/></users></ovra>");
    const int port = e2e::freePort();
    e2e::OvraProcess ovra({"-path" + work},
                          {"OVRA_ROOT=" + root, "OVRA_CFG_WAIT_MS=1000", "OVRA_SIM_BOARD=1",
                           "OVRA_WEB_PORTS=" + std::to_string(port)},
                          dir.name("out.txt"));
    // Waiting for this output line keeps the browser from connecting before the web server is up.
    ASSERT_TRUE(ovra.waitForOutput("web : start web server ... o.k.", 30000)) << ovra.output();

    Browser browser(dir.dir("profile"));
    ASSERT_TRUE(browser.openPage());
    // The browser accepts the server's certificate because it was started with
    // --ignore-certificate-errors.
    const std::string base = "https://127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(browser.navigate(base + "/login.html"));
    ASSERT_TRUE(browser.waitFor("document.readyState", "complete", 30));
    // Each script ends in 'ok', so evaluate gets a string value back.
    browser.evaluate("document.getElementById('idPkLoginUser').value = 'op';"
                     "document.getElementById('idPkLoginPw').value = 'op-Pass1';"
                     "document.getElementById('idPkLoginSubmit').click(); 'ok'");
    // Login counts as done once the page has moved on to /index.html.
    ASSERT_TRUE(browser.waitFor("location.pathname", "/index.html", 30)) << ovra.output();

    ASSERT_TRUE(browser.navigate(base + "/startup.html"));
    // The form is ready once its serial field exists.
    ASSERT_TRUE(browser.waitFor("document.getElementsByName('serial').length", "1", 30)) << ovra.output();
    // What a technician types and scans; everything else stays as shown.
    browser.evaluate("function put(n, v) { document.getElementsByName(n)[0].value = v; }"
                     "put('serial', 'LU4242'); put('luVornBaseSerial', '3000000001'); put('heatingRes', '3300');"
                     "put('in1219ACurFac', '0.940'); put('cfgPort2DisplayId', 'LU987654321');"
                     "document.getElementsByName('cfgStartupLcdRotate')[0].checked = true; 'ok'");
    // The form that posts to /commit/startup is submitted by clicking its submit button.
    browser.evaluate("document.querySelector('form[action=\"/commit/startup\"] input[type=\"submit\"]').click(); 'ok'");

    // The commit takes the save's seconds; the wait page then forwards.
    EXPECT_TRUE(browser.waitFor("location.pathname", "/index.html", 90)) << browser.evaluate("location.href");
    // The board record is read back from the work directory, apart from anything the browser
    // shows.
    pk_boardId record(true, nullptr, work);
    ASSERT_TRUE(record.bid_read());
    // The serial was typed as LU4242, and the record is expected to hold its number, 4242.
    EXPECT_EQ(4242u, record.bid_getLuVornDeviceSerial());
    EXPECT_EQ(3000000001u, record.bid_getLuVornBaseSerial());
    EXPECT_EQ(3300u, record.bid_getHeatingResistance_mOhm());
    EXPECT_EQ(940u, record.bid_getCurrentFaktor_m());
    EXPECT_EQ(987654321u, record.bid_getDisplayId(2));
    EXPECT_TRUE(record.bid_getLcdRotateActive());
}

} // namespace
