// The web server behind its TLS front, over real TLS on loopback: the
// certificate the sign makes, the real peer and the Secure cookie behind
// the front, the redirect port and the loopback listener nobody else may
// use.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "http_client.h"
#include "testsupport/temp_dir.h"
#include "tls_client.h"
#include "web/mg_session.h"
#include "web/tTlsFront.h"
#include "web/tWebServer.h"
#include "web/web_certificate.h"

namespace {

// Counts every call of the application hook, so a test can prove that a request never reached it
// by comparing the count before and after.
std::atomic<int> hookCalls{0};

// Only "op" with "pw" authenticates, as user id 7. A password change is never demanded.
int auth(const char* user, const char* password, unsigned, unsigned char* change) {
    *change = 0;
    return tString(user) == "op" && tString(password) == "pw" ? 7 : 0;
}
tString stamp(int user) { return user == 7 ? "7" : ""; }

// /login posts the form; anything else answers "peer|https".
int pre(mg_connection* conn) {
    ++hookCalls;
    if (tString(mg_get_request_info(conn)->local_uri) == "/login") {
        // Up to 1024 bytes of the posted form go to the session layer, along with the pages for
        // failure, forced password change and success.
        mg_session_authorize(conn, tWebServer::getPostContent(conn, 1024), "/login.html", "/chpw.html", "/index.html");
        return 1;
    }
    const tString text = tWebServer::peerAddress(conn) + "|" + (tWebServer::isHttps(conn) ? "1" : "0");
    mg_printf(conn, "HTTP/1.1 200 OK\r\nContent-Length: %u\r\n\r\n%s", static_cast<unsigned>(text.size()),
              text.c_str());
    return 1;
}

// The Host header can be chosen because the redirect port builds its Location from it.
std::string get(const char* path, const char* host = "127.0.0.1") {
    return std::string("GET ") + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
}

class Https : public ::testing::Test {
protected:
    // The session state is reset and its callbacks registered before the server exists. The
    // certificate is written before the server is built from its path. setReady is needed, or
    // every request is answered 503.
    void SetUp() override {
        mg_session_reset();
        mg_session_registerAuthCallback(&auth);
        mg_session_registerStampFunction(&stamp);
        cert_ = dir_.name("security/web_cert.pem");
        tString error;
        ASSERT_TRUE(web::createSelfSignedCertificate(cert_, "signhost", &error)) << error;
        server_ = std::make_unique<tWebServer>(&pre, nullptr, nullptr, cert_, 0, 0);
        ASSERT_TRUE(server_->serverRunning());
        server_->setReady();
    }
    void TearDown() override {
        // The server is stopped before the session state is cleared, so no request is still
        // handled while the state is reset.
        server_.reset();
        mg_session_reset();
    }
    std::string https(const std::string& request, const char* source = "127.0.0.1") {
        // Each call opens a fresh TLS connection to the front's port, passing the certificate file
        // and the source address to bind.
        return webtest::tlsExchange(server_->port(), request, cert_, source);
    }

    testsupport::TempDir dir_;
    std::string cert_;
    std::unique_ptr<tWebServer> server_;
};

TEST_F(Https, TheMadeCertificateIsPrivateAndNamesTheSign) {
    struct stat st {};
    ASSERT_EQ(stat(cert_.c_str(), &st), 0);
    // Only the owner may read or write the file, since it also holds the private key.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    FILE* f = fopen(cert_.c_str(), "r");
    ASSERT_NE(f, nullptr);
    // The key is read before the certificate from the same stream, so this test also fixes the
    // file's order as key first, then certificate.
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
    fclose(f);
    ASSERT_NE(key, nullptr);
    ASSERT_NE(cert, nullptr);
    EXPECT_EQ(X509_check_private_key(cert, key), 1);
    // Besides the given host, the certificate must also name localhost and both loopback
    // addresses, and it must not have expired yet.
    EXPECT_EQ(X509_check_host(cert, "signhost", 0, 0, nullptr), 1);
    EXPECT_EQ(X509_check_host(cert, "localhost", 0, 0, nullptr), 1);
    EXPECT_EQ(X509_check_ip_asc(cert, "127.0.0.1", 0), 1);
    EXPECT_EQ(X509_check_ip_asc(cert, "::1", 0), 1);
    EXPECT_GT(X509_cmp_current_time(X509_get0_notAfter(cert)), 0);
    X509_free(cert);
    EVP_PKEY_free(key);
}

TEST_F(Https, AHostNameCannotAddNamesAndAnUnwritablePlaceIsReported) {
    const std::string path = dir_.name("other.pem");
    tString error;
    ASSERT_TRUE(web::createSelfSignedCertificate(path, "x,IP:10.1.2.3", &error));
    FILE* f = fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    EVP_PKEY_free(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
    X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
    fclose(f);
    ASSERT_NE(cert, nullptr);
    EXPECT_NE(X509_check_ip_asc(cert, "10.1.2.3", 0), 1);
    X509_free(cert);

    // "plain" is a regular file, so no directory can be created beneath it. The failure must be
    // reported with a non-empty error text.
    dir_.file("plain", "x");
    EXPECT_FALSE(web::createSelfSignedCertificate(dir_.name("plain/security/web_cert.pem"), "h", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(Https, ARelayedRequestKnowsItsRealPeerAndHttps) {
    const std::string answer = https(get("/who"), "127.0.0.2");
    EXPECT_EQ(webtest::status(answer), 200);
    EXPECT_EQ(webtest::body(answer), "127.0.0.2|1");
}

TEST_F(Https, TheSessionCookieIsSecureOverHttps) {
    const std::string form = "user=op&password=pw";
    const std::string answer = https("POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                     std::to_string(form.size()) + "\r\n\r\n" + form);
    EXPECT_EQ(webtest::status(answer), 302);
    // Over HTTPS the session cookie carries Secure after the other attributes.
    EXPECT_NE(webtest::headerValue(answer, "Set-Cookie").find("; HttpOnly; SameSite=Strict; Path=/; Secure"),
              std::string::npos)
        << answer;
}

TEST_F(Https, ThePlainPortOnlyRedirectsToHttps) {
    const int before = hookCalls.load();
    std::string answer = webtest::exchange(server_->httpPort(), get("/index.html?a=1", "sign.local:80"));
    EXPECT_EQ(webtest::status(answer), 301);
    EXPECT_EQ(webtest::headerValue(answer, "Location"),
              "https://sign.local:" + std::to_string(server_->port()) + "/index.html");
    // An encoded CR LF in the path stays percent-encoded, with its hex in upper case, so it cannot
    // start a header of its own. A bracketed IPv6 host is kept as it is.
    answer = webtest::exchange(server_->httpPort(), get("/x%0d%0aSet-Cookie:%20a=b", "[::1]"));
    EXPECT_EQ(webtest::headerValue(answer, "Location"),
              "https://[::1]:" + std::to_string(server_->port()) + "/x%0D%0ASet-Cookie:%20a=b");
    EXPECT_EQ(webtest::headerValue(answer, "Set-Cookie"), "");
    // A Host value containing a slash is refused with 400 instead of being redirected.
    EXPECT_EQ(webtest::status(webtest::exchange(server_->httpPort(), get("/", "evil.example/x"))), 400);
    // None of the redirects reached the application hook.
    EXPECT_EQ(hookCalls.load(), before);
}

TEST_F(Https, NobodyButTheFrontUsesTheLoopbackListener) {
    const int before = hookCalls.load();
    const std::string answer = webtest::exchange(server_->relayPort(), get("/who"));
    EXPECT_EQ(webtest::status(answer), 403);
    EXPECT_EQ(hookCalls.load(), before);
}

TEST_F(Https, PlainBytesAndSilentClientsDoNotStopTheFront) {
    // Plain HTTP sent to the TLS port gets no HTTP answer back.
    EXPECT_EQ(webtest::exchange(server_->port(), get("/who")).find("HTTP/"), std::string::npos);
    std::vector<int> idle;
    // Eight connections that never start a handshake must neither keep a real client from being
    // served nor stop the server from shutting down.
    for (int i = 0; i < 8; ++i) idle.push_back(webtest::idleConnection(server_->port()));
    EXPECT_EQ(webtest::body(https(get("/who"))), "127.0.0.1|1");
    // The server ends while they still wait for their handshake.
    server_.reset();
    for (int fd : idle) {
        EXPECT_GE(fd, 0);
        close(fd);
    }
}

TEST_F(Https, IdleClientsDoNotDelayARequest) {
    const std::string request = get("/who");
    // Measures one full TLS request and checks its body, so the same lambda gives both the
    // baseline and the loaded time.
    auto timed = [&] {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(webtest::body(https(request)), "127.0.0.1|1");
        return std::chrono::steady_clock::now() - start;
    };
    const auto alone = timed();
    // 32 idle connections: half never start their handshake, half end it
    // and never ask; and as many on the redirect port, whose request
    // threads are its own.
    std::vector<std::unique_ptr<webtest::IdleTlsConnection>> shaken;
    std::vector<int> silent;
    // Each round opens one silent and one handshaken connection on the TLS port, plus one silent
    // connection on the redirect port. The loop below adds 16 more to the redirect port, for 32 on
    // each port.
    for (int i = 0; i < 16; ++i) {
        silent.push_back(webtest::idleConnection(server_->port()));
        silent.push_back(webtest::idleConnection(server_->httpPort()));
        shaken.push_back(std::make_unique<webtest::IdleTlsConnection>(server_->port()));
        ASSERT_TRUE(shaken.back()->shakenHands());
    }
    for (int i = 0; i < 16; ++i) silent.push_back(webtest::idleConnection(server_->httpPort()));
    // Within 2 s, or three times an unhindered request on a machine too
    // slow for that: either way before a silent client's time runs out.
    const auto limit = std::max<std::chrono::steady_clock::duration>(std::chrono::seconds(2), 3 * alone);
    EXPECT_LT(timed(), limit);
    // The front ends a connection that does not ask in time.
    EXPECT_TRUE(shaken[0]->endedByServer(3 * tTlsFront::kFirstRequestMs));
    for (int fd : silent) {
        EXPECT_GE(fd, 0);
        close(fd);
    }
}

TEST_F(Https, ParallelClientsAreAllAnswered) {
    std::vector<std::thread> clients;
    std::atomic<int> answered{0};
    // 32 threads each make one TLS request at the same time, and only answers with the expected
    // body are counted.
    for (int i = 0; i < 32; ++i)
        clients.emplace_back([&] {
            if (webtest::body(https(get("/who"))) == "127.0.0.1|1") ++answered;
        });
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(answered.load(), 32);
}

} // namespace
