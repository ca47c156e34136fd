/*
 * A gtest fixture that runs ovra in a temporary directory of its own. seed writes cfg.xml with
 * users whose passphrases are stored as SHA-1 and remembers those users. launch or start then runs
 * the program on the simulated board with -path work_, so seed goes first. sessionOf logs a
 * remembered user in through web_ once start has the web server up. stopCleanly and endsCleanly
 * require exit status 0.
 */
#include "web_sign.h"

#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>

#include "kt/tString.h"
#include "testsupport/free_port.h"

namespace e2e {

namespace {

constexpr int kWebStartMs = 30000;

} // namespace

// Initialization follows the header's order of declaration: root_ and work_ use dir_, and web_
// uses port_ and work_. Reordering the members in the header would let them read values that are
// not yet set.
WebSign::WebSign()
    : root_(dir_.dir("root")), work_(dir_.dir("work")), port_(testsupport::freePort()), webPorts_(std::to_string(port_)),
      web_(port_, work_) {
    // The program keeps its journals in the root's tmp.
    dir_.dir("root/tmp");
}

void WebSign::seed(const std::string& settings, const std::vector<SignUser>& users) {
    // The central-server link is off unless the test sets it (on the
    // loopback): tests reach nothing beyond it.
    const bool ownLink = settings.find("<serverConnection") != std::string::npos;
    // A disabled serverConnection is put in front unless the settings carry their own element.
    std::string text = std::string("<?xml version=\"1.0\"?><ovra>") +
                       (ownLink ? "" : "<serverConnection ena=\"false\"/>") + settings + "<users>";
    for (const SignUser& u : users)
        text += "<user name=\"" + u.name + "\" role=\"" + std::to_string(u.role) + "\" rights=\"" +
                std::to_string(u.rights) + "\" pwMatchRules=\"true\" passphraseCipher=\"" +
                tString(u.password).sha1() + "\"/>";
    // The users are kept so that sessionOf can look up their passwords later.
    dir_.file("work/cfg.xml", text + "</users></ovra>");
    users_ = users;
}

void WebSign::launch(const std::vector<std::string>& environment) {
    // The test's own variables come after the three base ones.
    std::vector<std::string> env = {"OVRA_ROOT=" + root_, "OVRA_CFG_WAIT_MS=1000", "OVRA_SIM_BOARD=1"};
    env.insert(env.end(), environment.begin(), environment.end());
    ovra_ = std::make_unique<OvraProcess>(std::vector<std::string>{"-path" + work_}, env, dir_.name("out.txt"));
    ASSERT_TRUE(ovra_->started());
}

void WebSign::start(const std::vector<std::string>& environment) {
    std::vector<std::string> env = environment;
    env.push_back("OVRA_WEB_PORTS=" + webPorts_);
    launch(env);
    // A failed ASSERT inside launch returns only from launch; this check keeps start from waiting
    // on a program that did not start.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ovra_->waitForOutput("web : start web server ... o.k.", kWebStartMs)) << output();
}

std::string WebSign::sessionOf(const std::string& user) {
    if (HasFatalFailure()) return {};
    const auto seeded = std::find_if(users_.begin(), users_.end(), [&](const SignUser& u) { return u.name == user; });
    WebAnswer answer;
    // An unknown user name gives an empty cookie without any request, so it fails with status 0.
    const std::string cookie = seeded == users_.end() ? std::string() : web_.login(user, seeded->password, &answer);
    // FAIL() needs a void function; from the lambda it still counts as fatal.
    if (cookie.empty())
        [&] {
            // Both the HTTP status and curl's exit status are reported, to tell a refused log-in
            // from a connection that never came.
            FAIL() << "log-in of '" << user << "' failed: status " << answer.status << ", curl status "
                   << answer.curlStatus << "\n" << answer.headers << "\n" << output();
        }();
    return cookie;
}

void WebSign::stopCleanly(int timeoutMs) {
    ovra_->signal(SIGTERM);
    endsCleanly(timeoutMs);
}

void WebSign::endsCleanly(int timeoutMs) {
    // WIFEXITED is asserted first, because WEXITSTATUS only means something for a normal exit.
    const int status = ovra_->waitForExit(timeoutMs);
    ASSERT_TRUE(WIFEXITED(status)) << output();
    EXPECT_EQ(0, WEXITSTATUS(status));
}

std::string WebSign::config() const {
    std::ifstream in(work_ + "/cfg.xml");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string WebSign::handleOf(const std::string& cookie, const std::string& name) const {
    const std::string page = web_.get("/config.html", {"-b", cookie}).body;
    // Finds the row whose name field holds the user's name, then the first hidden userId after it;
    // value="7" gives "7".
    const size_t row = page.find("name=\"name\" type=\"text\" value=\"" + name + "\"");
    if (row == std::string::npos) return {};
    const std::string marker = "name=\"userId\" type=\"hidden\" value=\"";
    const size_t at = page.find(marker, row);
    if (at == std::string::npos) return {};
    // Takes the text from just after the marker up to the next quote.
    return page.substr(at + marker.size(), page.find('"', at + marker.size()) - at - marker.size());
}

} // namespace e2e
