// pk_testserver: a central server for trying a sign or a test run by hand.
//   pk_testserver --port N [--bind ADDRESS] [--device ADDRESS] [--script FILE]
// Listens on port N (binary protocol) and N + 100 (JSON telegrams) and
// prints every record as one JSON line on standard output.  Without a script
// it asks the device for its state every 60 s until stopped; the script
// language is in pk_testServerScript.h.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "kt/tString.h"
#include "pk_testServer.h"
#include "pk_testServerScript.h"
#include "protocol/pk_messages.h"

namespace {
std::atomic<bool> g_stop{false};
void onSignal(int) { g_stop = true; }

int usage() {
    std::fprintf(stderr, "usage: pk_testserver --port N [--bind ADDRESS] [--device ADDRESS] [--script FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int port = -1;
    std::string bind = "127.0.0.1", script;
    uint32_t device = pk_protocol::kAddressBroadcast;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string opt = argv[i];
        tString value = argv[i + 1];
        if (opt == "--port") port = value.toIntDef(-1);
        else if (opt == "--bind") bind = value;
        else if (opt == "--device") device = static_cast<uint32_t>(value.toUInt64Def(device));
        else if (opt == "--script") script = value;
        else return usage();
    }
    if (port < 0 || port > 65435 || argc % 2 == 0) return usage();

    pk_testServer server;
    server.setRecordSink([](const std::string& line) {
        std::fputs((line + "\n").c_str(), stdout);
        std::fflush(stdout);
    });
    if (!server.start(static_cast<uint16_t>(port), bind.c_str())) {
        std::fprintf(stderr, "pk_testserver: cannot listen on %s:%d and %d\n", bind.c_str(), port, port + 100);
        return 1;
    }
    std::fprintf(stderr, "pk_testserver: listening on %s:%u and %u\n", bind.c_str(), unsigned(server.port()),
                 unsigned(server.port()) + 100);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    if (!script.empty()) {
        std::ifstream in(script);
        if (!in) {
            std::fprintf(stderr, "pk_testserver: cannot read %s\n", script.c_str());
            return 1;
        }
        std::string line;
        int number = 0;
        while (!g_stop && std::getline(in, line)) {
            ++number;
            if (!pk_runScriptLine(server, device, line)) {
                std::fprintf(stderr, "pk_testserver: %s:%d failed: %s\n", script.c_str(), number, line.c_str());
                return 1;
            }
        }
        return 0;
    }
    while (!g_stop) {
        if (server.waitForDevice(1000)) {
            pk_messageStateReq req(pk_message::kNewestVersion);
            tBlob reply;
            server.request(req, device, 10, reply);
            for (int i = 0; i < 60 && !g_stop; ++i) std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    return 0;
}
