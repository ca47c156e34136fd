// The action table of the JSON endpoint and its rights.  The sign's web
// interface is reachable on its network, so every action that changes the
// sign, or reaches its hardware, is tied to a right here, before it runs;
// only the two requests the page frame sends before log-in answer without
// a user.  A refused action changes nothing and answers {"refused": true}.
#include "json_endpoint.h"

#include <cstring>

#include "core/dfi_ovra_log.h"
#include "core/pk_lang.h"
#include "core/pk_user.h"

namespace {

constexpr uint32_t NO_LOGIN = ~0u;  // answered without a user
constexpr uint32_t LOGGED_IN = 0;   // any user

struct tActionEntry {
    const char* name;
    uint32_t right;
    tJsonEndpoint::Action run;
    const char* refusal;
};

// In the order of comparison; a name that is none of these runs the
// customer-interface default action, which needs the configuration right.
const tActionEntry kActions[] = {
    {"ftrComm", NO_LOGIN, &tJsonEndpoint::footerPoll, nullptr},
    {"ping", rightConfig, &tJsonEndpoint::ping, "ajax: ping not allowed"},
    {"getIndex", NO_LOGIN, &tJsonEndpoint::index, nullptr},
    {"imgConfig", rightImages, &tJsonEndpoint::imageConfig, "ajax: image configuration not allowed"},
    {"submitAndPlayTts", rightImages, &tJsonEndpoint::submitAndPlayTts, "ajax: image speech text not allowed"},
    {"playTts", rightConfig, &tJsonEndpoint::playTts, "ajax: speech configuration not allowed"},
    {"showFile", rightImages, &tJsonEndpoint::showFile, "ajax: show file not allowed"},
    {"epdcRegTest", rightTest, &tJsonEndpoint::registerTest, "ajax: register test not allowed"},
    {"setGeneralConfig", rightConfig, &tJsonEndpoint::generalConfig, "ajax: change general configuration not allowed"},
    {"clearEvents", rightEvents, &tJsonEndpoint::clearEvents, "ajax: clear events not allowed"},
    {"removeLogs", rightLog, &tJsonEndpoint::removeLogs, "ajax: remove log files not allowed"},
    {"cfgIllumination", rightConfig, &tJsonEndpoint::illumination, "ajax: configure illumination not allowed"},
    {"resetStatistics", rightConfig, &tJsonEndpoint::resetStatistics, "ajax: reset statistics not allowed"},
    {"removeFile", rightImages, &tJsonEndpoint::removeFile, "ajax: remove file not allowed"},
    {"rotateFile", rightImages, &tJsonEndpoint::rotateFile, "ajax: rotate file not allowed"},
    {"toSysImage", rightSysImages, &tJsonEndpoint::toSystemImage, "ajax: defining file as system file is not allowed"},
    {"cfgLog", rightConfig, &tJsonEndpoint::logConfig, "ajax: change configuration not allowed"},
    {"setCalModeConfig", rightConfig, &tJsonEndpoint::calamityModeConfig, "ajax: not allowed for user"},
    {"setBasicConfig", rightConfig, &tJsonEndpoint::basicConfig, "ajax: change configuration not allowed"},
    {"ajxTimeslots", LOGGED_IN, &tJsonEndpoint::timeslots, "ajax: time slots not allowed"},
    // The info page offers it to its users: it shows a picture, like "showFile".
    {"ajxSlfInfo", rightImages, &tJsonEndpoint::selfInfo, "ajax: self information not allowed"},
    {"ajxSlfTest", rightTest, &tJsonEndpoint::selfTest, "ajax: self test not allowed"},
    {"addNewSchedule", rightSched, &tJsonEndpoint::newSchedule, "ajax: new schedule not allowed"},
    {"tstAtCmd", rightTest, &tJsonEndpoint::atCommand, "ajax: AT command not allowed"},
    {"tstIlluTimedOn", rightTest, &tJsonEndpoint::illuminationTimedOn, "ajax: illumination test not allowed"},
    {"tstRtc", rightTest, &tJsonEndpoint::rtcTest, "ajax: RTC test not allowed"},
    {"collectLogs", rightLog, &tJsonEndpoint::collectLogs, "ajax: log collection not allowed"},
    {"remoteImage", rightImages, &tJsonEndpoint::remoteImage, "ajax: remote images not allowed"},
    {"imgChain", rightImages, &tJsonEndpoint::imageChain, "ajax: image chains not allowed"},
    {"test", rightTest, &tJsonEndpoint::keyTest, "ajax: key test not allowed"},
    {"calModeTest", rightTest, &tJsonEndpoint::calamityModeTest, "ajax: calamity mode test not allowed"},
    {"tstHpm", rightTest, &tJsonEndpoint::highPowerTest, "ajax: high power test not allowed"},
    {"webTest", rightTest, &tJsonEndpoint::webTest, "ajax: web test not allowed"},
};

const tActionEntry kDefaultAction = {"", rightConfig, &tJsonEndpoint::customerInterfaceImages,
                                     "ajax: customer interface images not allowed"};

bool permitted(const tActionEntry& entry, int user) {
    if (entry.right == NO_LOGIN) return true;
    // The empty mask (LOGGED_IN) holds for any account the handle names.
    return user != 0 && pk_proxy::userHasRight_ts(user, static_cast<teUserRight>(entry.right));
}

} // namespace

int64_t tAjaxRequest::integer(const char* key, int64_t def) const {
    int64_t value = def;
    json.getInt(key, value);
    return value;
}

bool tAjaxRequest::flag(const char* key, bool def) const {
    bool value = def;
    json.getBool(key, value);
    return value;
}

void pk_proxy::sHandleAjax(tJson& request, tJson& reply, int user, const char* query, mg_connection* conn) {
    if (pk_proxy* proxy = pProxy_save.load()) proxy->handleAjax(request, reply, user, query, conn);
}

void pk_proxy::handleAjax(tJson& request, tJson& reply, int user, const char* query, mg_connection*) {
    tAjaxRequest r{request, user, query ? query : "", request.getString("action"), request.getString("img"),
                   request.getString("tts"), tSystemState()};
    getSystemState(&r.state);
    const tActionEntry* entry = &kDefaultAction;
    for (const tActionEntry& candidate : kActions) {
        if (r.action == candidate.name) {
            entry = &candidate;
            break;
        }
    }
    if (!permitted(*entry, user)) {
        dfi_ovra_log("%s (user %d)", entry->refusal, user);
        reply.set("refused", true);
        return;
    }
    entry->run(r, reply);
}

void tJsonEndpoint::footerPhrase(unsigned phrase) {
    pk_proxy::addDeviceEvent(PK_EVENT_WEB_FOOTER_MESSAGE, tStringList{pk_lang::get(phrase)});
}

void tJsonEndpoint::footerText(const tString& text) {
    pk_proxy::addDeviceEvent(PK_EVENT_WEB_FOOTER_MESSAGE, tStringList{text});
}
