// The running program against ways in that once were open: an
// administrator granting rights it lacks, idle connections that held every
// request thread, guessing one account's password from many addresses,
// refused uploads answered as stored, and the basic section changed by a
// user it is not shown to; and the start's own checks of the command line
// and the web ports, and the one address the ports listen on.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <regex>

#include "listening_sockets.h"
#include "testsupport/free_port.h"
#include "testsupport/time_scale.h"
#include "tls_client.h"
#include "web_sign.h"

namespace {

using Answer = e2e::WebAnswer;

class OvraWebHoles : public e2e::WebSign {
protected:
    void SetUp() override {
        dir_.dir("work/web");
        // conf administers with the configuration right only.
        seed("<basic bidMig=\"true\" cus=\"lu\" showAllFilesEna=\"true\" useWtwf=\"true\"/>",
             {{"op", 2, 16777215, "op-Pass1"},
              {"conf", 2, 2, "conf-Pass1"},
              {"plain", 1, 0, "plain-Pass1"},
              {"res", 64, 2, "res-Pass1"}});
    }

    Answer curl(const std::string& path, const std::vector<std::string>& extra = {}) { return web_.get(path, extra); }
    static std::string header(const Answer& a, const std::string& name) { return e2e::WebClient::header(a, name); }


    // The rights stored for the user named name, -1 when none is stored.
    long storedRights(const std::string& name) const {
        std::smatch m;
        const std::string text = config();
        const std::regex user("<user [^>]*name=\"" + name + "\"[^>]*>");
        if (!std::regex_search(text, m, user)) return -1;
        const std::string element = m.str();
        std::smatch r;
        return std::regex_search(element, r, std::regex("rights=\"([0-9]+)\"")) ? std::stol(r[1]) : -1;
    }
};

TEST_F(OvraWebHoles, AnAdministratorGrantsNoRightItLacks) {
    start();
    const std::string conf = sessionOf("conf");
    const std::string plain = handleOf(conf, "plain");
    ASSERT_FALSE(plain.empty()) << output();

    const std::string change = "/config/userChange.act?name=plain&role=user&userId=" + plain;
    curl(change + "&rightUpdate=on&rightLog=on", {"-b", conf});
    EXPECT_EQ(storedRights("plain"), 0);
    EXPECT_NE(output().find("wCnf: changing user " + plain + " refused: a right you do not hold"), std::string::npos);
    // The user so made could not read the configuration nor open the update page.
    const std::string asPlain = sessionOf("plain");
    EXPECT_NE(curl("/log/cfg.xml", {"-b", asPlain}).status, 200);
    EXPECT_NE(curl("/update.html", {"-b", asPlain}).status, 200);

    // The right conf holds may be granted; an administrator with every
    // right grants the others.
    curl(change + "&rightConfig=on", {"-b", conf});
    EXPECT_EQ(storedRights("plain"), 2);
    curl(change + "&rightConfig=on&rightUpdate=on&rightLog=on", {"-b", sessionOf("op")});
    EXPECT_EQ(storedRights("plain"), 2 + 4 + 16);
}

TEST_F(OvraWebHoles, IdleConnectionsDelayNoRequest) {
    start();
    auto timed = [&] {
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(curl("/login.html").status, 200);
        return std::chrono::steady_clock::now() - begin;
    };
    const auto alone = timed();
    // 32 connections that never ask: half never start their handshake,
    // half end it and send nothing.
    std::vector<int> silent;
    std::vector<std::unique_ptr<webtest::IdleTlsConnection>> shaken;
    for (int i = 0; i < 16; ++i) {
        silent.push_back(webtest::idleConnection(port_));
        shaken.push_back(std::make_unique<webtest::IdleTlsConnection>(port_));
        EXPECT_GE(silent.back(), 0);
        EXPECT_TRUE(shaken.back()->shakenHands());
    }
    // Within 2 s (more on a slow machine, but less than the 5 s a silent
    // client may take for its handshake), or three times an unhindered
    // request where the machine is slower still; the idle clients held the
    // answer for 27 s.
    const std::chrono::steady_clock::duration allowed =
        std::chrono::milliseconds(std::min(testsupport::scaledMs(2000), 4500));
    const auto limit = std::max(allowed, 3 * alone);
    EXPECT_LT(timed(), limit);
    // Logged in, too, and the program ends cleanly with them still open.
    EXPECT_FALSE(sessionOf("op").empty());
    stopCleanly(30000);
    for (int fd : silent) close(fd);
}

TEST_F(OvraWebHoles, AnAccountIsLockedOutForEveryAddress) {
    start();
    for (int i = 0; i < 5; ++i)
        curl("/sessionauthorize", {"--data", "user=op&password=wrong" + std::to_string(i)});
    // The right password from another address is refused while the account is locked.
    const Answer a =
        curl("/sessionauthorize", {"--interface", "127.0.0.2", "--data", "user=op&password=op-Pass1"});
    EXPECT_EQ(header(a, "Set-Cookie"), "");
    const std::string location = header(a, "Location");
    EXPECT_EQ(location.rfind("/login.html?locked=account&s=", 0), 0u) << location;
    const Answer page = curl(location, {"--interface", "127.0.0.2"});
    EXPECT_NE(page.body.find("This account is locked after too many failed log-ins. Try again in "),
              std::string::npos);
    // Another account from that address is not locked; the first address is.
    const Answer other =
        curl("/sessionauthorize", {"--interface", "127.0.0.2", "--data", "user=conf&password=conf-Pass1"});
    EXPECT_EQ(header(other, "Set-Cookie").rfind("ovra_session=", 0), 0u) << other.headers;
    const Answer first = curl("/sessionauthorize", {"--data", "user=conf&password=conf-Pass1"});
    EXPECT_EQ(header(first, "Location").rfind("/login.html?locked=address&s=", 0), 0u) << first.headers;
}

TEST_F(OvraWebHoles, RefusedUploadsAnswerAsRefused) {
    start();
    const std::string op = sessionOf("op");
    const std::string plain = sessionOf("plain");
    dir_.file("up.png", "png?");
    auto upload = [&](const char* action, const std::string& cookie, const std::string& name) {
        return curl(action, {"-b", cookie, "-F", "file=@" + dir_.name("up.png") + ";filename=" + name});
    };
    struct Case {
        const char* action;
        bool asOperator;
        const char* name;
    } refusals[] = {
        {"/upload/firmware.act", true, "notes.xyz"},       // a kind the sign does not take
        {"/upload/firmware.act", false, "pack.7z"},        // no update right
        {"/upload/sched.act", true, "fileInfo.xml"},       // the program's own file
        {"/upload/sched.act", false, "Planung_9.txt"},     // no schedule right
        {"/upload/image.act", false, "pic.png"},           // no image right
    };
    for (const Case& c : refusals) {
        const Answer a = upload(c.action, c.asOperator ? op : plain, c.name);
        EXPECT_EQ(a.status, 403) << c.action << " " << c.name;
        EXPECT_EQ(a.body, std::string("upload refused: ") + c.name);
    }
    EXPECT_NE(output().find("web : upload refused: notes.xyz"), std::string::npos);
    EXPECT_FALSE(std::ifstream(work_ + "/notes.xyz").good());
    EXPECT_FALSE(std::ifstream(work_ + "/pic.png").good());
    // The footer tells it.
    bool told = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!told && std::chrono::steady_clock::now() < deadline)
        told = curl("/ajaxLuVorn", {"-b", op, "--data", "{\"action\":\"ftrComm\"}"}).body.find(
                   "upload refused: pic.png") != std::string::npos;
    EXPECT_TRUE(told);
    // An upload with no file is no success either; an accepted one returns to its page.
    EXPECT_EQ(curl("/upload/sched.act", {"-b", op, "-F", "x=1"}).status, 403);
    const Answer accepted = upload("/upload/sched.act", op, "Planung_9.txt");
    EXPECT_EQ(accepted.status, 302);
    EXPECT_EQ(header(accepted, "Location"), "/schedule.html");
}

TEST_F(OvraWebHoles, OnlyThoseShownTheBasicSectionChangeItAndOnlyWhatTheySend) {
    start();
    const std::string op = sessionOf("op");
    const std::string everythingOff = "{\"action\":\"setBasicConfig\",\"cfgCusSrvAddr\":\"\"}";
    EXPECT_EQ(curl("/ajaxLuVorn", {"-b", op, "--data", everythingOff}).body, "{\"refused\":true}");
    EXPECT_TRUE(ovra_->waitForOutput("ajax: change basic configuration not allowed", 30000));

    const std::string res = sessionOf("res");
    EXPECT_EQ(curl("/ajaxLuVorn", {"-b", res, "--data", "{\"action\":\"setBasicConfig\",\"sleep\":true}"}).body,
              "{}");
    EXPECT_TRUE(ovra_->waitForOutput("config saved (src: ajx.ctx: basic config)", 30000));
    const std::string after = config();
    EXPECT_NE(after.find("saveEnergyEna=\"true\""), std::string::npos) << after;
    EXPECT_NE(after.find("<serverConnection server=\"server.ovra.local\" port=\"55755\" rtFrame=\"0\" ena=\"false\""),
              std::string::npos);
    EXPECT_NE(after.find("showAllFilesEna=\"true\""), std::string::npos);
    EXPECT_NE(after.find("useWtwf=\"true\""), std::string::npos);
    // A port beyond 16 bits is refused, not cut.
    curl("/ajaxLuVorn", {"-b", res, "--data", "{\"action\":\"setBasicConfig\",\"cfgCusSrvPort\":70000}"});
    EXPECT_TRUE(ovra_->waitForOutput("ajax: basic config not stored: cfgCusSrvPort must lie from 0 to 65535;", 30000));
    // (70000 cut to 16 bits would be 4464; a bare "4464" may well occur in a stored password hash.)
    const std::string kept = config();
    EXPECT_NE(kept.find("<serverConnection server=\"server.ovra.local\" port=\"55755\""), std::string::npos) << kept;
    EXPECT_EQ(kept.find("port=\"4464\""), std::string::npos) << kept;
}

TEST_F(OvraWebHoles, HelpPrintsTheUsageAndEnds) {
    for (const char* option : {"-h", "--help", "-?"}) {
        e2e::OvraProcess ovra({option}, {"OVRA_ROOT=" + root_}, dir_.name("help.txt"));
        ASSERT_TRUE(ovra.started());
        const int status = ovra.waitForExit(30000);
        ASSERT_TRUE(WIFEXITED(status)) << option;
        EXPECT_EQ(WEXITSTATUS(status), 0) << option;
        EXPECT_NE(ovra.output().find("usage: ovra [options]"), std::string::npos) << ovra.output();
        EXPECT_NE(ovra.output().find("OVRA_WEB_PORTS"), std::string::npos);
        EXPECT_EQ(ovra.output().find("main: app.starting"), std::string::npos);
    }
}

TEST_F(OvraWebHoles, BadWebPortsAreRefusedAndTheServedOnesLogged) {
    webPorts_ = "70000";
    launch({"OVRA_WEB_PORTS=70000"});
    ASSERT_TRUE(ovra_->waitForOutput("web : start web server ... failed", 30000)) << output();
    EXPECT_NE(output().find("web : ports \"70000\" refused: give \"https[,http]\", each a port from 0 to 65535"),
              std::string::npos);
    stopCleanly(30000);

    // A listen address of its own, named in the log with the ports served,
    // and the only one the program listens on.
    ovra_.reset();
    const std::string http = std::to_string(testsupport::freePort());
    webPorts_ = std::to_string(port_) + "," + http;
    start({"OVRA_WEB_ADDRESS=127.0.0.1"});
    EXPECT_NE(output().find("web : use https on port " + std::to_string(port_) +
                            " of 127.0.0.1, redirect from http port " + http),
              std::string::npos)
        << output();
    EXPECT_EQ(curl("/login.html").status, 200);
    const std::vector<std::string> held = e2e::listeningSockets(ovra_->pid());
    for (const std::string& port : {std::to_string(port_), http})
        EXPECT_NE(std::find(held.begin(), held.end(), "tcp 127.0.0.1:" + port), held.end()) << port;
    for (const std::string& socket : held) EXPECT_TRUE(e2e::onLoopback(socket)) << socket;
}

} // namespace
