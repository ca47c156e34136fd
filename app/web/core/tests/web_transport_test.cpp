#include "web_transport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "dfi_log_capture.h"
#include "testsupport/temp_dir.h"
#include "web/web_certificate.h"

namespace {

std::unique_ptr<tWebServer> start(const std::string& workDir, const char* ports) {
    // startServer expects the work directory with a trailing slash.
    return webtransport::startServer(workDir + "/", ports, "127.0.0.1", nullptr, nullptr, nullptr);
}

TEST(WebTransport, AMissingCertificateIsMadeAndServedWithTheNamedPorts) {
    testsupport::TempDir dir;
    const std::string certificate = dir.name("security/web_cert.pem");
    {
        // "0,0" asks for free HTTPS and HTTP ports; a nonzero relayPort shows HTTPS is served.
        const auto server = start(dir.path(), "0,0");
        ASSERT_TRUE(server->serverRunning());
        EXPECT_GT(server->relayPort(), 0);
        EXPECT_GT(server->httpPort(), 0);
        EXPECT_NE(server->port(), server->httpPort());
    }
    struct stat st {};
    ASSERT_EQ(stat(certificate.c_str(), &st), 0);
    // The made certificate is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(web::certificateUsable(certificate));

    // Only the HTTPS port when no second one is named; the certificate stays.
    tString made;
    ASSERT_TRUE(made.loadFromFile(certificate.c_str()));
    // With a single port no HTTP port is opened, and the usable certificate is reused byte for
    // byte.
    const auto server = start(dir.path(), "0");
    ASSERT_TRUE(server->serverRunning());
    EXPECT_GT(server->relayPort(), 0);
    EXPECT_EQ(server->httpPort(), 0);
    tString kept;
    ASSERT_TRUE(kept.loadFromFile(certificate.c_str()));
    EXPECT_EQ(kept, made);
}

TEST(WebTransport, ADamagedCertificateIsKeptAsideAndReplaced) {
    testsupport::TempDir dir;
    dir.dir("security");
    // A damaged certificate is renamed with .unusable, keeping its content, and a usable one is
    // written in its place.
    dir.file("security/web_cert.pem", "-----BEGIN CERTIFICATE-----\nbroken\n");
    const auto server = start(dir.path(), "0");
    ASSERT_TRUE(server->serverRunning());
    EXPECT_GT(server->relayPort(), 0);
    EXPECT_TRUE(web::certificateUsable(dir.name("security/web_cert.pem")));
    tString aside;
    ASSERT_TRUE(aside.loadFromFile(dir.name("security/web_cert.pem.unusable").c_str()));
    EXPECT_EQ(aside, "-----BEGIN CERTIFICATE-----\nbroken\n");
}

TEST(WebTransport, PlainHttpOnlyWhenNoCertificateCanBeKept) {
    testsupport::TempDir dir;
    // A plain file named security blocks the certificate folder, so the server runs plain HTTP:
    // relayPort is 0 while port is set.
    dir.file("security", "not a directory");
    const auto server = start(dir.path(), "0");
    ASSERT_TRUE(server->serverRunning());
    EXPECT_EQ(server->relayPort(), 0);
    EXPECT_GT(server->port(), 0);
}

TEST(WebTransport, PortsAreNumbersUpTo65535) {
    struct Case {
        const char* text;
        bool valid;
        int https;
        int http;
    };
    // Empty text gives 443 and 80, and a single port leaves http at -1. Stray commas, spaces,
    // signs, letters, three ports and values over 65535 are refused.
    const Case cases[] = {
        {"", true, 443, 80},         {"8443", true, 8443, -1},  {"8443,8080", true, 8443, 8080},
        {"0,0", true, 0, 0},         {"65535", true, 65535, -1}, {"65536", false, 0, 0},
        {"70000,80", false, 0, 0},   {"443,", false, 0, 0},      {",80", false, 0, 0},
        {"abc", false, 0, 0},        {"-1", false, 0, 0},        {"443,80,81", false, 0, 0},
        {" 443", false, 0, 0},       {"4x3", false, 0, 0},
    };
    for (const Case& c : cases) {
        int https = 0, http = 0;
        EXPECT_EQ(webtransport::parsePorts(c.text, &https, &http), c.valid) << c.text;
        // On refusal the outputs are not checked.
        if (!c.valid) continue;
        EXPECT_EQ(https, c.https) << c.text;
        EXPECT_EQ(http, c.http) << c.text;
    }
}

TEST(WebTransport, BadPortsOrAddressServeNothingAndSaySo) {
    testsupport::TempDir dir;
    DfiLogCapture log;
    // A refused start still returns a server object, which reports not running.
    EXPECT_FALSE(start(dir.path(), "443x")->serverRunning());
    EXPECT_TRUE(log.contains("web : ports \"443x\" refused: give \"https[,http]\", each a port from 0 to 65535"));
    const auto named = webtransport::startServer(dir.path() + "/", "0", "localhost", nullptr, nullptr, nullptr);
    EXPECT_FALSE(named->serverRunning());
    EXPECT_TRUE(log.contains("web : listen address \"localhost\" refused"));
    // Nothing was made for a refused start.
    EXPECT_FALSE(std::ifstream(dir.name("security/web_cert.pem")).good());
}

TEST(WebTransport, TheLogNamesThePortsServed) {
    testsupport::TempDir dir;
    DfiLogCapture log;
    const auto server = start(dir.path(), "0,0");
    ASSERT_TRUE(server->serverRunning());
    // The log names the HTTPS port and the HTTP port that redirects to it.
    EXPECT_TRUE(log.contains("web : use https on port " + std::to_string(server->port()) +
                             " of 127.0.0.1, redirect from http port " + std::to_string(server->httpPort())));
}

} // namespace
