/*
 * Interprets one pk_testserver script line by its first word, with the rest trimmed as arguments.
 * wait-device, wait-json and sleep take a number, and answer takes an envelope; request and json
 * need a timeout followed by a payload.
 */
#include "pk_testServerScript.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "kt/tString.h"
#include "pk_messageEnvelope.h"
#include "pk_testServer.h"

bool pk_runScriptLine(pk_testServer& server, uint32_t device, const std::string& line) {
    tString trimmed = tString(line).trim();
    if (trimmed.empty() || trimmed[0] == '#') return true;
    std::istringstream in(trimmed);
    std::string verb;
    in >> verb;
    std::string rest;
    std::getline(in, rest);
    tString args = tString(rest).trim();
    // Seconds from the script become milliseconds; a missing or unreadable number gives 0, so the
    // wait is a single check.
    if (verb == "wait-device") return server.waitForDevice(args.toIntDef(0) * 1000);
    if (verb == "wait-json") return server.waitForJsonLink(args.toIntDef(0) * 1000);
    if (verb == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(args.toIntDef(0)));
        return true;
    }
    if (verb == "answer") {
        tJson env;
        std::unique_ptr<pk_message> m = env.parse(args) ? pk_messageFromEnvelope(env) : nullptr;
        if (!m) return false;
        server.setAnswer(std::move(m));
        return true;
    }
    // Example: request 5 {"type":3,"version":1} gives a timeout of 5 and the envelope as payload.
    // An unreadable timeout gives -1 and the line fails.
    const int timeout = args.strBefor(" ").toIntDef(-1);
    const tString payload = args.strAfter(" ").trim();
    if (timeout < 0 || payload.empty()) return false;
    if (verb == "request") {
        tJson env;
        std::unique_ptr<pk_message> m = env.parse(payload) ? pk_messageFromEnvelope(env) : nullptr;
        tBlob reply;
        return m && server.request(*m, device, timeout, reply);
    }
    if (verb == "json") {
        std::string answer;
        // The timeout is in seconds here and is passed to sendJson in milliseconds; the answer
        // itself is discarded.
        return server.sendJson(payload, answer, timeout * 1000);
    }
    return false;
}
