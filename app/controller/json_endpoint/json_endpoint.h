#pragma once
// The web interface's JSON endpoint: one request (the posted object, the
// session's user handle and the URL's query string) in, one reply object
// out.  json_endpoint.cpp holds the action table with the right each action
// needs; the actions live by area in json_endpoint_*.cpp.
#include <cstdint>

#include "controller/pk_proxy.h"
#include "json/tJson.h"

struct tAjaxRequest {
    const tJson& json;
    int user;
    const char* query;  // never null
    tString action;
    tString img;
    tString tts;
    tSystemState state;

    // Members the request lacks read as the default given.
    int64_t integer(const char* key, int64_t def) const;
    bool flag(const char* key, bool def = false) const;
    tString text(const char* key) const { return json.getString(key); }
};

// Friend of the controller: the actions reach components as the facades do.
struct tJsonEndpoint {
    using Action = void (*)(const tAjaxRequest& request, tJson& reply);

    // Status (json_endpoint_status.cpp).
    static void footerPoll(const tAjaxRequest& r, tJson& reply);
    static void ping(const tAjaxRequest& r, tJson& reply);
    static void index(const tAjaxRequest& r, tJson& reply);
    static void timeslots(const tAjaxRequest& r, tJson& reply);
    static void addStatusMembers(const tSystemState& st, tJson& reply);

    // Settings (json_endpoint_settings.cpp).
    static void imageConfig(const tAjaxRequest& r, tJson& reply);
    static void submitAndPlayTts(const tAjaxRequest& r, tJson& reply);
    static void playTts(const tAjaxRequest& r, tJson& reply);
    static void generalConfig(const tAjaxRequest& r, tJson& reply);
    static void illumination(const tAjaxRequest& r, tJson& reply);
    static void logConfig(const tAjaxRequest& r, tJson& reply);
    static void calamityModeConfig(const tAjaxRequest& r, tJson& reply);
    static void basicConfig(const tAjaxRequest& r, tJson& reply);
    static void customerInterfaceImages(const tAjaxRequest& r, tJson& reply);

    // Files, journal, lists (json_endpoint_files.cpp).
    static void showFile(const tAjaxRequest& r, tJson& reply);
    static void clearEvents(const tAjaxRequest& r, tJson& reply);
    static void removeLogs(const tAjaxRequest& r, tJson& reply);
    static void resetStatistics(const tAjaxRequest& r, tJson& reply);
    static void removeFile(const tAjaxRequest& r, tJson& reply);
    static void rotateFile(const tAjaxRequest& r, tJson& reply);
    static void toSystemImage(const tAjaxRequest& r, tJson& reply);
    static void collectLogs(const tAjaxRequest& r, tJson& reply);
    static void remoteImage(const tAjaxRequest& r, tJson& reply);
    static void imageChain(const tAjaxRequest& r, tJson& reply);
    static void newSchedule(const tAjaxRequest& r, tJson& reply);

    // Hardware and test commands (json_endpoint_tests.cpp).
    static void registerTest(const tAjaxRequest& r, tJson& reply);
    static void selfInfo(const tAjaxRequest& r, tJson& reply);
    static void selfTest(const tAjaxRequest& r, tJson& reply);
    static void atCommand(const tAjaxRequest& r, tJson& reply);
    static void illuminationTimedOn(const tAjaxRequest& r, tJson& reply);
    static void rtcTest(const tAjaxRequest& r, tJson& reply);
    static void keyTest(const tAjaxRequest& r, tJson& reply);
    static void calamityModeTest(const tAjaxRequest& r, tJson& reply);
    static void highPowerTest(const tAjaxRequest& r, tJson& reply);
    static void webTest(const tAjaxRequest& r, tJson& reply);

    // A footer message of the phrase table, through device event 9.
    static void footerPhrase(unsigned phrase);
    static void footerText(const tString& text);
};
