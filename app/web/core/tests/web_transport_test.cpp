#include "web_transport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "testsupport/temp_dir.h"
#include "web/web_certificate.h"

namespace {

std::unique_ptr<tWebServer> start(const std::string& workDir, const char* ports) {
    return webtransport::startServer(workDir + "/", ports, nullptr, nullptr, nullptr);
}

TEST(WebTransport, AMissingCertificateIsMadeAndServedWithTheNamedPorts) {
    testsupport::TempDir dir;
    const std::string certificate = dir.name("security/web_cert.pem");
    {
        const auto server = start(dir.path(), "0,0");
        ASSERT_TRUE(server->serverRunning());
        EXPECT_GT(server->relayPort(), 0);
        EXPECT_GT(server->httpPort(), 0);
        EXPECT_NE(server->port(), server->httpPort());
    }
    struct stat st {};
    ASSERT_EQ(stat(certificate.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(web::certificateUsable(certificate));

    // Only the HTTPS port when no second one is named; the certificate stays.
    tString made;
    ASSERT_TRUE(made.loadFromFile(certificate.c_str()));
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
    dir.file("security", "not a directory");
    const auto server = start(dir.path(), "0");
    ASSERT_TRUE(server->serverRunning());
    EXPECT_EQ(server->relayPort(), 0);
    EXPECT_GT(server->port(), 0);
}

} // namespace
