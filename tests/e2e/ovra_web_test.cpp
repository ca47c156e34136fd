// The web interface of the running program: ovra on the simulated board
// serves HTTPS with the certificate it made and the redirect to it on two
// free ports, and a real client (curl, trusting that certificate) logs in,
// fetches, uploads and tries the attacks the sign has to withstand.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "listening_sockets.h"
#include "web_sign.h"
#include "testsupport/free_port.h"
#include "testsupport/time_scale.h"

namespace {

using Answer = e2e::WebAnswer;

class OvraWeb : public e2e::WebSign {
protected:
    OvraWeb() : httpPort_(testsupport::freePort()) {
        webPorts_ += "," + std::to_string(httpPort_);
        dir_.dir("work/web");
        dir_.file("work/web/mine.css", "body{}");
        dir_.file("work/secret.txt", "secret");
        dir_.file("work/web_test_file.log", "log line");
        dir_.file("root/tmp/x.log", "tmp log");
        symlink("/etc/passwd", (work_ + "/web/link.css").c_str());
        symlink("/etc/passwd", (work_ + "/app_log_link.log").c_str());
        seed("", {{"op", 2, 16777215, "op-Pass1"}, {"viewer", 1, 0, "view-Pass1"}});
    }

    std::string certificate() const { return work_ + "/security/web_cert.pem"; }

    Answer curl(const std::string& path, const std::vector<std::string>& extra = {}) const {
        return web_.get(path, extra);
    }
    static std::string header(const Answer& a, const std::string& name) { return e2e::WebClient::header(a, name); }
    std::string login(const std::string& user, const std::string& password) const {
        return web_.login(user, password);
    }

    const int httpPort_;
};

TEST_F(OvraWeb, LogInSessionsAndThePartsEdgeCases) {
    start();

    EXPECT_EQ(curl("/web/mine.css").body, "body{}");
    EXPECT_EQ(curl("/web/format.css").body.size(), 4239u);
    EXPECT_NE(output().find("wFil: generate 12 web file(s) if necessary in " + work_ + "/web/"), std::string::npos);
    Answer a = curl("/index.html");
    EXPECT_EQ(a.status, 302);
    EXPECT_EQ(header(a, "Location"), "/login.html");
    a = curl("/login.html");
    EXPECT_EQ(a.status, 200);
    EXPECT_NE(a.body.find("<h2>luVorn login</h2>"), std::string::npos);
    EXPECT_NE(a.body.find("name=\"user\""), std::string::npos);
    EXPECT_NE(a.body.find("name=\"password\""), std::string::npos);

    // The built-in account still has its default password: the password page first.
    const Answer lu = curl("/sessionauthorize", {"--data-urlencode", "user=lu", "--data-urlencode",
                                                 "password=!coRvidale@7081"});
    EXPECT_EQ(header(lu, "Location"), "/chpw.html");
    const std::string luCookie = header(lu, "Set-Cookie").substr(0, header(lu, "Set-Cookie").find(';'));
    EXPECT_EQ(header(curl("/index.html", {"-b", luCookie}), "Location"), "/chpw.html");
    EXPECT_EQ(header(curl("/fbc_1", {"-b", luCookie}), "Location"), "/chpw.html");
    EXPECT_EQ(curl("/web/mine.css", {"-b", luCookie}).body, "body{}");

    const std::string op = login("op", "op-Pass1");
    ASSERT_FALSE(op.empty()) << output();
    EXPECT_NE(output().find("web : sess.access.granted(user:'op'[1],peer:127.0.0.1)"), std::string::npos);
    EXPECT_EQ(curl("/stayOnline", {"-b", op}).body, "{result : \"o.k.\"}");
    EXPECT_EQ(curl("/stayOnline").status, 302);
    a = curl("/fbc_257", {"-b", op});
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(header(a, "Content-Type"), "image/png");
    EXPECT_EQ(curl("/log/web_test_file.log", {"-b", op}).body, "log line");
    EXPECT_EQ(curl("/ajaxLuVorn", {"-b", op, "--data", "{\"action\":\"ftrComm\"}"}).status, 200);

    // Log-out ends the session for good.
    curl("/login.html", {"-b", op});
    EXPECT_EQ(header(curl("/fbc_1", {"-b", op}), "Location"), "/login.html");

    // The journal: escaped names, one line per log-in.
    login("evil\r\n127.0.0.1-granted (op)", "x");
    std::ifstream in(root_ + "/tmp/pkDenial.log");
    const std::string journal((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(journal.find("127.0.0.1-denied (evil\\x0d\\x0a127.0.0.1-granted (op))\r\n"), std::string::npos)
        << journal;
    EXPECT_NE(journal.find("127.0.0.1-granted (op)\r\n"), std::string::npos);
}

TEST_F(OvraWeb, HttpsWithTheMadeCertificateARedirectAndASecureCookie) {
    start();
    EXPECT_NE(output().find("web : use https on port " + std::to_string(port_) +
                            " of every address, redirect from http port " + std::to_string(httpPort_)),
              std::string::npos);
    // Without an address of its own the program listens on every one.
    const std::vector<std::string> held = e2e::listeningSockets(ovra_->pid());
    for (const int port : {port_, httpPort_})
        EXPECT_NE(std::find(held.begin(), held.end(), "tcp 0.0.0.0:" + std::to_string(port)), held.end()) << port;
    EXPECT_NE(output().find("web : self-signed certificate created"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(certificate().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string https = "https://127.0.0.1:" + std::to_string(port_);
    Answer a = e2e::fetch("http://127.0.0.1:" + std::to_string(httpPort_) + "/index.html");
    EXPECT_EQ(a.status, 301);
    EXPECT_EQ(header(a, "Location"), https + "/index.html");
    // Without the sign's certificate the client does not trust it; plain
    // HTTP on the HTTPS port gets no answer.
    EXPECT_EQ(e2e::fetch(https + "/login.html").status, 0);
    EXPECT_EQ(e2e::fetch("http://127.0.0.1:" + std::to_string(port_) + "/login.html").status, 0);

    a = curl("/sessionauthorize", {"--data", "user=op&password=op-Pass1"});
    EXPECT_NE(header(a, "Set-Cookie").find("; HttpOnly; SameSite=Strict; Path=/; Secure"), std::string::npos)
        << a.headers;
}

TEST_F(OvraWeb, TheNextStartKeepsTheMadeCertificate) {
    start();
    // The next start keeps the certificate the operators have come to trust.
    std::ifstream first(certificate());
    const std::string made((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
    ovra_.reset();
    start();
    std::ifstream second(certificate());
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(second)), std::istreambuf_iterator<char>()), made);
    EXPECT_EQ(output().find("web : self-signed certificate created"), std::string::npos);
    EXPECT_EQ(curl("/login.html").status, 200);
}

TEST_F(OvraWeb, AttacksAllFail) {
    start();
    const std::string op = login("op", "op-Pass1");
    const std::string viewer = login("viewer", "view-Pass1");
    ASSERT_FALSE(op.empty());
    ASSERT_FALSE(viewer.empty());
    const struct {
        const char* path;
        bool asOperator;
    } reads[] = {
        {"/web/../secret.txt", false},     {"/web/%2e%2e/secret.txt", false}, {"/web/%252e%252e/secret.txt", false},
        {"/web/link.css", false},          {"/web//etc/passwd", false},       {"/file/../../../etc/passwd", true},
        {"/file/%2e%2e/%2e%2e/etc/passwd", true}, {"/fileThumb//etc/passwd", true}, {"/log/etc/shadow", true},
        {"/log//etc/passwd", true},        {"/log/../cfg.xml", true},         {"/log/app_log_link.log", true},
        {"/log/secret.txt", true},         {"/log/security/web_cert.pem", true}, {"/log/tmp/x.log", true},
        {"/log/web_test_file.log", false},
    };
    for (const auto& r : reads) {
        const Answer a = curl(r.path, {"-b", r.asOperator ? op : viewer});
        EXPECT_NE(a.status, 200) << r.path;
        EXPECT_EQ(a.body.find("root:"), std::string::npos) << r.path;
        EXPECT_EQ(a.body.find("secret"), std::string::npos) << r.path;
        EXPECT_EQ(a.body.find("PRIVATE KEY"), std::string::npos) << r.path;
        EXPECT_EQ(a.body.find("log line"), std::string::npos) << r.path;
    }

    // Uploads: hostile names end up cleaned, without the right nothing is stored.
    dir_.file("up.png", "png?");
    Answer a = curl("/upload/image.act", {"-b", op, "-F", "file=@" + dir_.name("up.png") + ";filename=../../x y.png"});
    EXPECT_EQ(header(a, "Location"), "/images.html");
    EXPECT_TRUE(std::ifstream(work_ + "/x_y.png").good());
    EXPECT_FALSE(std::ifstream(dir_.path() + "/x y.png").good());
    curl("/upload/image.act", {"-b", viewer, "-F", "file=@" + dir_.name("up.png") + ";filename=v.png"});
    EXPECT_FALSE(std::ifstream(work_ + "/v.png").good());
    curl("/upload/sched.act", {"-b", op, "-F", "file=@" + dir_.name("up.png") + ";filename=fileInfo.xml"});
    EXPECT_FALSE(std::ifstream(work_ + "/fileInfo.xml").good() &&
                 std::ifstream(work_ + "/fileInfo.xml").peek() == 'p');
    curl("/upload/image.act", {"-b", op, "-H", "Origin: https://evil.example", "-F",
                               "file=@" + dir_.name("up.png") + ";filename=o.png"});
    EXPECT_FALSE(std::ifstream(work_ + "/o.png").good());

    // A planted session token is replaced at log-in.
    const std::string planted = "ovra_session=0123456789abcdef0123456789abcdef";
    const Answer fixed = curl("/sessionauthorize", {"-b", planted, "--data", "user=op&password=op-Pass1"});
    EXPECT_EQ(header(fixed, "Set-Cookie").find(planted), std::string::npos);
    EXPECT_EQ(header(curl("/fbc_1", {"-b", planted}), "Location"), "/login.html");

    // CR/LF in the URI adds no header.
    a = curl("/upload/sched.act%0d%0aSet-Cookie:%20evil=1", {"-b", op});
    EXPECT_EQ(a.headers.find("\r\nSet-Cookie: evil"), std::string::npos) << a.headers;

    // A cut JSON body is refused whole.
    a = curl("/ajaxLuVorn", {"-b", op, "--data", "{\"action\":\"ftrComm\",\"x\":\"" + std::string(20000, 'a') + "\"}"});
    EXPECT_EQ(a.body, "{}");
    EXPECT_EQ(curl("/ajaxLuVorn", {"-b", op, "--data", "{broken"}).body, "{}");

    // 200 requests in parallel: every one answered.
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < 8; ++t)
        clients.emplace_back([&] {
            for (int i = 0; i < 25; ++i)
                if (curl("/web/format.css").status == 200) ++answered;
        });
    for (auto& c : clients) c.join();
    EXPECT_EQ(answered.load(), 200);
    EXPECT_EQ(output().find("Sanitizer"), std::string::npos) << output();
}

// The web road never stores a file under the name of one of the program's
// own files, for a user holding every right: a cfg.xml upload leaves the
// configuration and the accounts as they were, and the program running.
TEST_F(OvraWeb, UploadsNeverReplaceTheProgramsOwnFiles) {
    start();
    const std::string op = login("op", "op-Pass1");
    ASSERT_FALSE(op.empty());
    // The log-in upgrades the stored password, which the sign saves on its
    // own a little later: the configuration as it stands after that save.
    ASSERT_TRUE(testsupport::waitUntil([&] { return config().find("pbkdf2-sha256$") != std::string::npos; }, 30000))
        << output();
    const std::string before = config();
    dir_.file("work/statistics.stat", "kept");
    dir_.file("up.bin", "x");
    for (const char* action : {"/upload/image.act", "/upload/firmware.act", "/upload/sched.act"})
        for (const char* name : {"cfg.xml", "statistics.stat", "centralSchedules.xml", "fileInfo.xml", "events.xml",
                                 "app_log_1.log", "boardId.rec"})
            curl(action, {"-b", op, "-F", "file=@" + dir_.name("up.bin") + ";filename=" + name});
    EXPECT_EQ(config(), before);
    std::ifstream statistics(work_ + "/statistics.stat");
    EXPECT_EQ(statistics.peek(), 'k');
    for (const char* name : {"centralSchedules.xml", "fileInfo.xml", "boardId.rec"}) {
        std::ifstream file(work_ + "/" + name);
        EXPECT_FALSE(file.good() && file.peek() == 'x' && file.get() && file.peek() == EOF) << name;
    }
    EXPECT_NE(output().find("web : upload of cfg.xml refused"), std::string::npos) << output();
    EXPECT_EQ(output().find("restart application"), std::string::npos);
    // The accounts are still those of the configuration.
    EXPECT_FALSE(login("op", "op-Pass1").empty());
}

} // namespace
