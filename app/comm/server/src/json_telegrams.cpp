// JSON telegrams: one object with an "action", answered into a response
// object.  The central server may run every action; the customer system,
// which passes on what it does not know itself, only those marked for it:
// another is answered "errorCode" 13 with an "errorText".
#include <memory>

#include "core/dfi_ovra_log.h"
#include "json/tJson.h"
#include "protocol/pk_messages.h"
#include "server/pk_protocolSlave.h"

namespace {

// Each bit is 1 shifted by a source value, which matches the test in handleJsonTelegram. An
// action's sources field is an OR of these bits.
enum : unsigned { FROM_SERVER = 1u << TLG_SRC_CENTRAL_SERVER, FROM_CUSTOMER = 1u << TLG_SRC_CUSTOMER_INTERFACE };

// Reads a request message from its JSON form; false with the log line.
template <typename Message>
bool readRequest(Message& message, tJson& request, const char* what) {
    // Passing a null what keeps failures out of the log; jsonTime uses that.
    if (message.serializeFromJson(&request)) return true;
    if (what) dfi_ovra_log("prtS: reading %s request failed", what);
    return false;
}

} // namespace

// Names a source for log lines and refusal texts. Any value outside the two cases falls through to
// "unknown source".
const char* pk_protocolSlave::sourceName(teTlgSource_ source) {
    switch (source) {
    case TLG_SRC_CENTRAL_SERVER: return "central server";
    case TLG_SRC_CUSTOMER_INTERFACE: return "customer system";
    }
    return "unknown source";
}

// True when the compact serialization holds any member, that is, when it is not exactly "{}".
bool pk_protocolSlave::responseHasItems(const tJson& response) { return response.getJson(false) != "{}"; }

// One row of the action table: the telegram name, the bit mask of sources allowed to call it, and
// the member function that handles it.
struct pk_protocolSlave::tJsonAction {
    const char* name;
    unsigned sources;
    bool (pk_protocolSlave::*run)(tJson& request, tJson& response);
};

const pk_protocolSlave::tJsonAction* pk_protocolSlave::findJsonAction(const tString& name) {
    // Who may run what: a customer system reads, shows and speaks, but
    // does not reach the modem, the board identity, the journal's removal,
    // restarts or the server's own configuration.
    static const tJsonAction kActions[] = {
        {"state", FROM_SERVER | FROM_CUSTOMER, &pk_protocolSlave::jsonState},
        {"events", FROM_SERVER, &pk_protocolSlave::jsonEvents},
        {"config", FROM_SERVER, &pk_protocolSlave::jsonConfig},
        {"time", FROM_SERVER | FROM_CUSTOMER, &pk_protocolSlave::jsonTime},
        {"getInfo", FROM_SERVER | FROM_CUSTOMER, &pk_protocolSlave::jsonGetInfo},
        {"statistics", FROM_SERVER | FROM_CUSTOMER, &pk_protocolSlave::jsonStatistics},
        {"displayConfig", FROM_SERVER | FROM_CUSTOMER, &pk_protocolSlave::jsonDisplayConfig},
        {"schedules", FROM_SERVER, &pk_protocolSlave::jsonSchedules},
        {"images", FROM_SERVER, &pk_protocolSlave::jsonImages},
        {"setGloPos", FROM_SERVER, &pk_protocolSlave::jsonSetGlobalPosition},
        {"retrieveFramebufferContent", FROM_SERVER | FROM_CUSTOMER, &pk_protocolSlave::jsonRetrieveFramebufferContent},
        {"restartSystem", FROM_SERVER, &pk_protocolSlave::jsonRestartSystem},
        {"getMobileState", FROM_SERVER | FROM_CUSTOMER, &pk_protocolSlave::jsonGetMobileState},
        {"configureDevice", FROM_SERVER | FROM_CUSTOMER, &pk_protocolSlave::jsonConfigureDevice},
        {"getNetworkState", FROM_SERVER | FROM_CUSTOMER, &pk_protocolSlave::jsonGetNetworkState},
        {"getDeviceInfo", FROM_SERVER | FROM_CUSTOMER, &pk_protocolSlave::jsonGetDeviceInfo},
        {"playTTS", FROM_SERVER | FROM_CUSTOMER, &pk_protocolSlave::jsonPlayTts},
        {"getFileList", FROM_SERVER | FROM_CUSTOMER, &pk_protocolSlave::jsonGetFileList},
        {"clearEvents", FROM_SERVER, &pk_protocolSlave::jsonClearEvents},
        {"getEvents", FROM_SERVER | FROM_CUSTOMER, &pk_protocolSlave::jsonGetEvents},
    };
    // Linear search: the first row whose name matches exactly, case included, wins. An unknown
    // name gives nullptr.
    for (const tJsonAction& a : kActions)
        if (name == a.name) return &a;
    return nullptr;
}

bool pk_protocolSlave::handleJsonTelegram(tJson& request, tJson& response, teTlgSource_ source, void*) {
    dfi_ovra_log("prtS: handle json telegram");
    // Cleared first, so nothing from an earlier telegram can reach this answer.
    response = tJson();
    tString name;
    // A non-object, a missing "action" or an unknown action returns false with response left
    // empty. A known action that is refused returns true with its error fields.
    if (!request.isObject() || !request.getString("action", name)) return false;
    const tJsonAction* action = findJsonAction(name);
    if (!action) return false;
    if (!(action->sources & (1u << source))) {
        // Answered as refused, so the peer can tell it from an unknown action.
        dfi_ovra_log("prtS: action '%s' refused for the %s", name.c_str(), sourceName(source));
        response.set("errorCode", kRefusedForSource);
        response.set("errorText", "action '" + name + "' is not allowed for the " + sourceName(source));
        return true;
    }
    // Recorded before the handler runs, so the handler can tell which peer asked.
    source_ = source;
    return (this->*action->run)(request, response);
}

// Each handler below follows the binary path. It parses the request into its message type for
// version_, runs the shared handle method, then serializes the reply into response. A request that
// fails to parse returns false.
bool pk_protocolSlave::jsonState(tJson& request, tJson& response) {
    pk_messageStateReq message(version_);
    if (!readRequest(message, request, "state")) return false;
    pk_messageStateRsp reply(version_);
    handleState(&message, &reply);
    return reply.serializeToJson(&response);
}

bool pk_protocolSlave::jsonEvents(tJson& request, tJson& response) {
    pk_messageEventsReq message(version_);
    if (!readRequest(message, request, "events")) return false;
    pk_messageEventsRsp reply(version_, nullptr, nullptr);
    // Unlike state, an unknown events task makes the whole telegram fail instead of sending a
    // reply.
    if (!handleEvents(&message, &reply)) return false;
    return reply.serializeToJson(&response);
}

bool pk_protocolSlave::jsonConfig(tJson& request, tJson& response) {
    pk_messageSetConfigReq message(version_);
    if (!readRequest(message, request, "config")) return false;
    pk_messageSetConfigRsp reply(version_);
    handleConfig(&message, &reply);
    return reply.serializeToJson(&response);
}

// Sets the clock and answers with an empty response object.
bool pk_protocolSlave::jsonTime(tJson& request, tJson&) {
    pk_messageTime message(version_);
    if (!readRequest(message, request, nullptr)) return false;
    handleTime(&message);
    return true;
}

bool pk_protocolSlave::jsonStatistics(tJson& request, tJson& response) {
    pk_messageStatisticsReq message(version_);
    // The request is parsed only to check it, since handleStatistics takes no input from it.
    if (!readRequest(message, request, "statistics")) return false;
    pk_messageStatisticsRsp reply(version_);
    handleStatistics(&reply);
    return reply.serializeToJson(&response);
}

bool pk_protocolSlave::jsonDisplayConfig(tJson& request, tJson& response) {
    pk_messageGetDisplayConfigurationReq message(version_);
    if (!readRequest(message, request, "display config")) return false;
    pk_messageGetDisplayConfigurationRsp reply(version_);
    handleDisplayConfig(&reply);
    return reply.serializeToJson(&response);
}

bool pk_protocolSlave::jsonSchedules(tJson& request, tJson& response) {
    pk_messageSetSchedulesReq message(version_);
    if (!readRequest(message, request, "schedules")) return false;
    pk_messageSetSchedulesRsp reply(version_);
    handleSchedules(&message, &reply);
    return reply.serializeToJson(&response);
}

bool pk_protocolSlave::jsonImages(tJson& request, tJson& response) {
    pk_messageImage message(version_);
    if (!readRequest(message, request, "images")) return false;
    handleImages(&message);
    // As in the binary image path, the answer is the handled request message itself, serialized
    // back.
    return message.serializeToJson(&response);
}

bool pk_protocolSlave::jsonSetGlobalPosition(tJson& request, tJson&) {
    int64_t lat = 0, lon = 0;
    // If either coordinate is missing, nothing changes and true is returned with an empty
    // response.
    if (!request.getInt("lat", lat) || !request.getInt("lon", lon)) return true;
    // Thousandths of a degree; whole-degree division would move the sign
    // by up to 100 km.
    methods_->setGlobalPosistion(static_cast<double>(lon) / 1000.0, static_cast<double>(lat) / 1000.0);
    return true;
}
