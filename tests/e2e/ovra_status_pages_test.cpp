// The status pages of the running program over HTTP: ovra on the simulated
// board, a real client (curl) logged in as an operator with every right and
// as a viewer with the log and events rights only, and a headless browser
// that opens the system page and watches its charts being fed.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>

#include "kt/tProcess.h"
#include "kt/tString.h"
#include "ovra_process.h"
#include "web_client.h"
#include "testsupport/temp_dir.h"

namespace {

constexpr int kStartMs = 30000;

using Answer = e2e::WebAnswer;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A stand-in for the chart library: every value a series receives becomes a
// span naming the canvas its chart streams to, so the page's DOM shows
// what the charts were fed.
const char* const kChartRecorder = R"JS(
function TimeSeries() { this.canvasId = ''; }
TimeSeries.prototype.append = function(t, v) {
  var s = document.createElement('span');
  s.className = 'fed';
  s.setAttribute('data-canvas', this.canvasId);
  s.textContent = String(v);
  document.body.appendChild(s);
};
function SmoothieChart(options) { this.series = []; }
SmoothieChart.prototype.addTimeSeries = function(series, options) { this.series.push(series); };
SmoothieChart.prototype.streamTo = function(canvas, delay) {
  for (var i = 0; i < this.series.length; i++) this.series[i].canvasId = canvas.id;
};
)JS";

// The device carries the page control script; what the system page needs of it.
const char* const kPageControl = R"JS(
function pageCntrl_start() {}
function pageCntrl_setInterval(fcn, ms) { return setInterval(fcn, ms); }
)JS";

// Logs in, opens the system page in a frame and mirrors the frame's body
// into its own, which the browser's dump shows.  The frame on the port
// that never answers keeps the page loading, so the browser dumps only
// when the mirror has seen every chart fed and the thread table filled
// (and the stalled frame goes), or at its time-out.
std::string browserStart(int stallPort) {
    return R"HTML(<!DOCTYPE html><html><body><div id="mirror"></div><script>
var login = new XMLHttpRequest();
login.open('POST', '/sessionauthorize', false);
login.setRequestHeader('Content-Type', 'application/x-www-form-urlencoded');
login.send('user=op&password=op-Pass1');
var frame = document.createElement('iframe');
frame.src = '/system.html';
document.body.appendChild(frame);
var wanted = ['data-canvas="idCpuChart"', 'data-canvas="idRamChart"', 'data-canvas="idPowerChart"',
              '<th>min loop time [ms]</th>'];
setInterval(function() {
  var mirror = document.getElementById('mirror');
  try { mirror.innerHTML = frame.contentDocument.body.innerHTML; } catch (e) {}
  for (var i = 0; i < wanted.length; i++) if (mirror.innerHTML.indexOf(wanted[i]) < 0) return;
  var stall = document.getElementById('stall');
  if (stall) stall.parentNode.removeChild(stall);
}, 500);
</script><iframe id="stall" src="https://127.0.0.1:)HTML" +
           std::to_string(stallPort) + R"HTML(/stall"></iframe></body></html>
)HTML";
}

// A port that takes connections and never answers.
class SilentPort {
public:
    SilentPort() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), len) == 0 && listen(fd_, 8) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~SilentPort() { close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class OvraStatusPages : public ::testing::Test {
protected:
    OvraStatusPages() : root_(dir_.dir("root")), work_(dir_.dir("work")), port_(e2e::freePort()), web_(port_, work_) {
        dir_.dir("root/tmp");
        dir_.dir("work/web/js");
        dir_.dir("work/web/t");
        dir_.file("work/web/js/smoothie.js", kChartRecorder);
        dir_.file("work/web/js/pageControl.js", kPageControl);
        dir_.file("work/web_test_file.log", "log line");
        dir_.file("work/notes.txt", "not a log");
        dir_.file("work/cfg.xml",
                   "<?xml version=\"1.0\"?><ovra><users>"
                   "<user name=\"op\" role=\"2\" rights=\"16777215\" pwMatchRules=\"true\" passphraseCipher=\"" +
                       tString("op-Pass1").sha1() +
                       "\"/>"
                       "<user name=\"viewer\" role=\"1\" rights=\"48\" pwMatchRules=\"true\" passphraseCipher=\"" +
                       tString("view-Pass1").sha1() + "\"/></users></ovra>");
    }

    void start() {
        ovra_ = std::make_unique<e2e::OvraProcess>(
            std::vector<std::string>{"-path" + work_},
            std::vector<std::string>{"OVRA_ROOT=" + root_, "OVRA_CFG_WAIT_MS=1000", "OVRA_SIM_BOARD=1",
                                     "OVRA_WEB_PORTS=" + std::to_string(port_)},
            dir_.name("out.txt"));
        ASSERT_TRUE(ovra_->waitForOutput("web : start web server ... o.k.", kStartMs)) << ovra_->output();
    }

    std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }

    Answer curl(const std::string& path, const std::vector<std::string>& extra = {}) { return web_.get(path, extra); }
    std::string login(const std::string& user, const std::string& password) { return web_.login(user, password); }

    std::string output() const { return ovra_->output(); }

    testsupport::TempDir dir_;
    std::string root_;
    std::string work_;
    int port_;
    e2e::WebClient web_;
    std::unique_ptr<e2e::OvraProcess> ovra_;
};

TEST_F(OvraStatusPages, PagesAndLiveDataByRight) {
    start();
    const std::string op = login("op", "op-Pass1");
    const std::string viewer = login("viewer", "view-Pass1");
    ASSERT_FALSE(op.empty()) << output();
    ASSERT_FALSE(viewer.empty()) << output();

    Answer a = curl("/system.html", {"-b", op});
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(has(a.body, "<h1>system</h1>"));
    EXPECT_TRUE(has(a.body, "<h2>EPD Controller State</h2>"));
    EXPECT_TRUE(has(a.body, "<h2>System Volumes</h2>"));
    EXPECT_TRUE(has(a.body, "<tr><td>png</td><td>supported</td><td>supported</td></tr>"));
    EXPECT_TRUE(has(a.body, "<table id=\"idTblPkProc\""));
    a = curl("/system.html", {"-b", viewer});
    EXPECT_EQ(a.status, 200);
    EXPECT_FALSE(has(a.body, "EPD Controller State"));
    EXPECT_FALSE(has(a.body, "<table id=\"idTblPkProc\""));
    EXPECT_TRUE(has(a.body, "/web/js/smoothie.js"));

    a = curl("/ajaxSystem", {"-b", op});
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body.compare(0, 13, "{\"threads\":[{"), 0) << a.body;
    EXPECT_TRUE(std::regex_search(
        a.body, std::regex("\"name\":\"[^\"]+\",\"pid\":[0-9]+,\"state\":[0-9]+,\"load\":\"")));
    EXPECT_TRUE(std::regex_search(
        a.body, std::regex("\\],\"cpu\":\"[0-9]+\",\"freeRam\":\"[0-9]+\",\"power\":\"[0-9]+\",\"appRam\":\"[0-9]+\","
                           "\"gyro\":\\{\"ax\":[-0-9.e]+,\"ay\":[-0-9.e]+,\"az\":[-0-9.e]+,\"gx\":[-0-9.e]+,"
                           "\"gy\":[-0-9.e]+,\"gz\":[-0-9.e]+\\}\\}$")))
        << a.body;
    EXPECT_EQ(curl("/ajaxSystem", {"-b", viewer}).body.compare(0, 20, "{\"threads\":[],\"cpu\":"), 0);

    a = curl("/info.html", {"-b", viewer});
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(has(a.body, "<h2>firmware versions</h2>"));
    EXPECT_TRUE(has(a.body, "<td>luVorn.base pcp:</td>"));

    EXPECT_EQ(curl("/update.html", {"-b", viewer}).status, 403);
    a = curl("/update.html", {"-b", op});
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(has(a.body, "action=\"/upload/firmware.act\" enctype=\"multipart/form-data\""));
}

TEST_F(OvraStatusPages, EventSelectionIsStoredAndTheLogListLinksWhatTheFrontServes) {
    start();
    const std::string viewer = login("viewer", "view-Pass1");
    ASSERT_FALSE(viewer.empty()) << output();

    Answer a = curl("/event/configEvents.act?evntCfgT2C0=on", {"-b", viewer});
    EXPECT_EQ(a.status, 302);
    EXPECT_EQ(e2e::WebClient::header(a, "Location"), "/events.html");
    a = curl("/events.html?sort=idTop", {"-b", viewer});
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(has(a.body, "<input name=\"evntCfgT2C0\" type=\"checkbox\" checked=\"checked\"/>"));
    EXPECT_TRUE(has(a.body, "<input name=\"evntCfgT1C0\" type=\"checkbox\"/>"));
    EXPECT_TRUE(has(output(), "events cfg")) << output();

    a = curl("/log.html", {"-b", viewer});
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(has(a.body, "<a href=\"/log/web_test_file.log\">web_test_file.log</a>"));
    EXPECT_TRUE(has(a.body, "<a href=\"/log/events/events.xml\">events/events.xml</a>"));
    EXPECT_FALSE(has(a.body, "notes.txt"));
    EXPECT_FALSE(has(a.body, "/web/log.htm"));
    EXPECT_EQ(curl("/log/web_test_file.log", {"-b", viewer}).body, "log line");
    EXPECT_TRUE(has(curl("/log/events/events.xml", {"-b", viewer}).body, "<events>"));
}

TEST_F(OvraStatusPages, BrowserFeedsTheSystemPagesCharts) {
    if (kt::commandRunner().run({"chromium", "--version"}, 30000).status != 0) GTEST_SKIP() << "no chromium";
    const SilentPort silent;
    ASSERT_NE(silent.port(), 0);
    dir_.file("work/web/t/start.html", browserStart(silent.port()));
    start();
    // The page polls every two seconds; the time-out only bounds a page
    // that is never fed.
    const kt::CommandResult r = kt::commandRunner().run(
        {"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--ignore-certificate-errors",
         "--user-data-dir=" + dir_.dir("browser"),
         "--timeout=120000", "--dump-dom", url("/web/t/start.html")},
        180000);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& dom = r.output;
    ASSERT_TRUE(has(dom, "<h1>system</h1>")) << dom.substr(0, 2000);
    for (const char* canvas : {"idCpuChart", "idRamChart", "idPowerChart"})
        EXPECT_TRUE(has(dom, std::string("class=\"fed\" data-canvas=\"") + canvas + "\"")) << canvas;
    // The motion values reach their chart and spans where the board has them.
    if (has(dom, "Gyro:")) {
        EXPECT_TRUE(has(dom, "class=\"fed\" data-canvas=\"idGyroChart\""));
        EXPECT_TRUE(std::regex_search(dom, std::regex("<span id=\"idAx\">[-0-9.e]+</span>")));
    }
    // The thread table, filled as text from the answer.
    EXPECT_TRUE(has(dom, "<th>min loop time [ms]</th>"));
    EXPECT_TRUE(std::regex_search(dom, std::regex("<tr><td>[^<]+</td><td>[0-9]+</td><td>[A-Z]</td>")));
}

} // namespace
