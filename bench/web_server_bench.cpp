// Requests per second of the web server with 16 concurrent clients (wrk):
// a static file under /web/ and the footer poll of the JSON endpoint, over
// HTTP and over HTTPS through the TLS front (a handshake per request, as
// the server closes every connection), and, in the same run, Debian's
// civetweb example server serving the same file.
//
//   bench_web_server [seconds]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "json/tJson.h"
#include "kt/tProcess.h"
#include "testsupport/temp_dir.h"
#include "web/tWebServer.h"
#include "web/web_certificate.h"
#include "web_paths.h"
#include "webcore/pk_ajax.h"

// Passed to posix_spawnp below, so civetweb inherits this process's environment.
extern char** environ;

namespace {

// Set in main before either server starts; pre resolves request paths inside it.
tString webDir;

// The static file road of the web front.
int pre(mg_connection* conn) {
    // Sends files only for paths under /web/. substr(5) drops the five characters of "/web/", so
    // "/web/format.css" looks up "format.css" in webDir. An empty result from resolveInside, or
    // any other path, returns 0 and leaves the request to the server; 1 is returned after the file
    // is sent.
    const tString uri = mg_get_request_info(conn)->local_uri;
    if (!uri.startsWith("/web/")) return 0;
    const tString file = webpaths::resolveInside(webDir, uri.substr(5));
    if (file.empty()) return 0;
    mg_send_file(conn, file.c_str());
    return 1;
}

// Fills the reply with a fixed empty message and a fixed time, so the poll measures request
// handling rather than content.
void footerPoll(tJson&, tJson& reply, int, const char*, mg_connection*) {
    reply.set("msg", "");
    reply.set("time", "12:00:00");
}

// Runs wrk with 4 threads and 16 connections for the given seconds. The run is cut off 30 seconds
// after that, since the timeout is given in milliseconds.
double requestsPerSecond(const std::string& url, const std::string& script, int seconds) {
    std::vector<std::string> argv = {"wrk", "-t4", "-c16", "-d" + std::to_string(seconds) + "s"};
    if (!script.empty()) {
        argv.push_back("-s");
        argv.push_back(script);
    }
    argv.push_back(url);
    const kt::CommandResult r = kt::commandRunner().run(argv, (seconds + 30) * 1000);
    // Reads the number after the "Requests/sec:" label, whose 13 characters are skipped. A failed
    // run or a missing label prints wrk's output and yields 0, which is then printed as the rate.
    const size_t at = r.output.find("Requests/sec:");
    if (r.status != 0 || at == std::string::npos) {
        fprintf(stderr, "wrk failed: %s\n", r.output.c_str());
        return 0;
    }
    return atof(r.output.c_str() + at + 13);
}

} // namespace

int main(int argc, char** argv) {
    // Five seconds per measurement unless an argument is given; a non-numeric argument gives 0
    // through atoi.
    const int seconds = argc > 1 ? atoi(argv[1]) : 5;
    testsupport::TempDir dir;
    webDir = dir.dir("web");
    // A 4239-byte file, served from the same directory by both of our servers and by civetweb.
    dir.file("web/format.css", std::string(4239, 'x'));
    // The Lua script turns each wrk request into a JSON POST with action ftrComm, the footer poll
    // that footerPoll answers.
    const std::string script = dir.file("post.lua",
                                        "wrk.method = \"POST\"\n"
                                        "wrk.body = '{\"action\":\"ftrComm\"}'\n"
                                        "wrk.headers[\"Content-Type\"] = \"application/json\"\n");

    tWebServer server(&pre, nullptr, nullptr, 0);
    server.addAjax(new pk_ajax(&footerPoll));
    server.setReady();
    // The URL takes the port that the server reports after construction.
    const std::string ours = "http://127.0.0.1:" + std::to_string(server.port());

    tString error;
    const std::string certificate = dir.name("web_cert.pem");
    // A failed certificate is only reported; the HTTPS server is still built, and its wrk runs may
    // then report 0.
    if (!web::createSelfSignedCertificate(certificate, "localhost", &error)) fprintf(stderr, "%s\n", error.c_str());
    tWebServer secure(&pre, nullptr, nullptr, certificate, 0, -1);
    secure.addAjax(new pk_ajax(&footerPoll));
    secure.setReady();
    const std::string oursSecure = "https://127.0.0.1:" + std::to_string(secure.port());

    // civetweb's example server on the same file.
    const std::string port = std::to_string(server.port() + 1);
    // Its document root is the temporary directory, so /web/format.css names the same file that
    // pre serves.
    std::vector<std::string> args = {"civetweb", "-document_root", dir.path(), "-listening_ports", port};
    std::vector<char*> cargs;
    // cargs points into the strings of args, which must stay alive until posix_spawnp has used
    // them; the list ends with a null pointer, as argv requires.
    for (std::string& a : args) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    pid_t pid = -1;
    // If civetweb cannot be spawned, pid stays -1 and its row is replaced by a notice.
    if (posix_spawnp(&pid, "civetweb", nullptr, nullptr, cargs.data(), environ) != 0) pid = -1;
    // Gives civetweb a second to start listening before the first wrk run.
    std::this_thread::sleep_for(std::chrono::seconds(1));

    printf("%-44s %12s\n", "road (16 clients)", "requests/s");
    printf("%-44s %12.0f\n", "ovra: static file /web/format.css",
           requestsPerSecond(ours + "/web/format.css", "", seconds));
    printf("%-44s %12.0f\n", "ovra: /ajaxLuVorn footer poll",
           requestsPerSecond(ours + "/ajaxLuVorn", script, seconds));
    printf("%-44s %12.0f\n", "ovra https: static file /web/format.css",
           requestsPerSecond(oursSecure + "/web/format.css", "", seconds));
    printf("%-44s %12.0f\n", "ovra https: /ajaxLuVorn footer poll",
           requestsPerSecond(oursSecure + "/ajaxLuVorn", script, seconds));
    if (pid > 0) {
        printf("%-44s %12.0f\n", "civetweb example server: same file",
               requestsPerSecond("http://127.0.0.1:" + port + "/web/format.css", "", seconds));
        // SIGTERM stops civetweb, and waitpid reaps the child so no zombie remains.
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    } else {
        printf("civetweb example server not found\n");
    }
    return 0;
}
