/*
 * Answers the customer system's JSON requests. handle() checks the envelope and builds a response
 * envelope: action, type, the echoed text id and, on request, serial and device name. It then runs
 * one of the actions listed in isOwnAction through dispatch(), or passes the request to the
 * table's telegram handler. Own actions return a numeric result, which handle() writes as
 * "errorCode" only when it lies in 0..kLastWrittenCode. Telegram answers are merged into the
 * envelope and keep whatever errorCode they carry. A false return from handle() means nothing is
 * to be sent back.
 */
#include "pcdi/pcdi_requests.h"

#include <cstdarg>
#include <cstdio>

#include "core/system_state.h"
#include "kt/tBlob.h"
#include "kt/tTime.h"
#include "pcdi/pcdi_names.h"

namespace {

// The telegram handler writes a response of its own; the envelope is put
// in front of its members so the customer system can still match the
// answer.  An answer that echoes the request ("getInfo") carries the
// request's own "action", "type" and "id": the envelope's copies stand, so
// each key is there once and the answer still reads as a response.
tJson joinObjects(const tJson& envelope, const tJson& answer) {
    // The answer is copied, so the caller's object stays unchanged. Only keys the envelope
    // actually holds are removed, so an answer's "serial" survives when the request asked for no
    // identify.
    tJson members = answer;
    for (const char* key : {"action", "type", "serial", "deviceName"})
        if (envelope.has(key)) members.remove(key);
    // An "id" that is no text is not copied into the envelope, nor echoed.
    members.remove("id");
    // Both objects are serialised compactly and spliced as text. An answer that is no object, or
    // that serialises to "{}" (size 2), adds nothing, and the envelope is returned alone.
    const tString head = envelope.getJson(false);
    const tString tail = members.getJson(false);
    if (!members.isObject() || tail.size() <= 2) return envelope;
    // Example: head {"action":"a","type":"response"} loses its closing brace, a comma follows
    // because head holds members, and tail {"x":1} loses its opening brace, giving
    // {"action":"a","type":"response","x":1}. With an empty head "{}" the comma is left out.
    tString joined = head.substr(0, head.size() - 1);
    if (head.size() > 2) joined += ",";
    joined += tail.substr(1);
    tJson out;
    // If the spliced text does not parse, the answer is dropped and the plain envelope is sent.
    return out.parse(joined) ? out : envelope;
}

bool requestHasItems(const tJson& request) {
    // The envelope alone ("action", "type" and perhaps "id") is no request content.
    tJson copy = request;
    copy.remove("action");
    copy.remove("type");
    copy.remove("id");
    // Because the compact serialisation is compared with "{}", any further key counts as content,
    // even one holding null or an empty value.
    return copy.getJson(false) != "{}";
}

// Either flag marks the name as a system file, both for the name check and for the table's file
// calls.
bool systemFlag(const tJson& request) {
    return request.getBool("systemImage") || request.getBool("systemFile");
}

} // namespace

tPcdiRequests::tPcdiRequests(const tstPkGeneralMethods* table, const tPcdiCalls& calls, Link link)
    : table_(table), calls_(calls), link_(std::move(link)) {}

void tPcdiRequests::log(const char* format, ...) const {
    if (!calls_.log) return;
    char line[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    calls_.log(tString(line));
}

// code starts as kUndefinedAction and is only replaced once a request is dispatched, so every
// early false return hands that value to the caller.
bool tPcdiRequests::handle(const tJson& request, const tPcdiParam& settings, tJson& response, int& code) {
    code = kUndefinedAction;
    tString action, type;
    if (!request.isObject() || !request.getString("action", action) || !request.getString("type", type)) {
        log("no action and/or type specified");
        return false;
    }
    // Responses are never answered. A keepAlive response goes to the keep-alive link if one is
    // set; anything else is only logged.
    if (type == "response") {
        if (action == "keepAlive") {
            if (link_.keepAliveAnswer) link_.keepAliveAnswer(request);
        } else {
            log("invalid response");
        }
        return false;
    }
    if (type != "request") {
        log("undefined type received (type: %s)", type.c_str());
        return false;
    }

    // The start time is taken before any work, so "procTime" covers identify, dispatch and
    // telegram handling, in milliseconds.
    const bool withTime = request.getBool("addProcessingTime");
    const int64_t start = tTime::sysTime_ms();
    log("handle req '%s'", action.c_str());
    // The response is rebuilt from scratch, so anything the caller left in it is discarded. The
    // request's id is echoed only when it is text.
    response = tJson();
    response.set("action", action);
    response.set("type", "response");
    tString id;
    if (request.getString("id", id)) response.set("id", id);
    // Identify needs the table. A missing getDeviceSerial gives serial 0, and a missing
    // getGeneralDeviceConfig leaves the name empty.
    if (request.getBool("identify") && table_) {
        response.set("serial", static_cast<int64_t>(table_->getDeviceSerial ? table_->getDeviceSerial() : 0));
        tString name;
        tePkLang lang{};
        float latitude = 0, longitude = 0;
        if (table_->getGeneralDeviceConfig) table_->getGeneralDeviceConfig(&name, &lang, &latitude, &longitude);
        response.set("deviceName", name);
    }
    // ownCode records whether the code came from this class. Telegram answers already carry their
    // own "errorCode", so a second one must not be written.
    bool ownCode = true;
    if (isOwnAction(action)) {
        code = dispatch(action, request, settings, response);
    } else {
        code = telegram(action, request, response);
        ownCode = false;
    }
    if (withTime) response.set("procTime", static_cast<int64_t>(tTime::sysTime_ms() - start));
    // Any code outside 0..kLastWrittenCode is still returned to the caller but left out of the
    // response.
    if (ownCode && code >= 0 && code <= kLastWrittenCode) response.set("errorCode", code);
    return true;
}

// Exactly these fourteen names are handled here; every other action goes to the table's telegram
// handler.
bool tPcdiRequests::isOwnAction(const tString& action) {
    static const char* const kOwn[] = {"sendImage",     "sendFile",    "sendImagePart",        "showImage",
                                       "imagePresent",  "getFile",     "removeImage",          "setSystemTime",
                                       "parameterDescription", "parameter", "changeParameter", "resetStatistic",
                                       "state",         "version"};
    for (const char* own : kOwn)
        if (action == own) return true;
    return false;
}

// dispatch relies on isOwnAction having filtered the action: the final return serves "version",
// and any own name without a branch above would also be answered as "version".
int tPcdiRequests::dispatch(const tString& action, const tJson& request, const tPcdiParam& settings,
                            tJson& response) {
    if (action == "sendImage" || action == "sendFile" || action == "sendImagePart")
        return sendFile(action, request, settings);
    if (action == "showImage") return showImage(request, settings);
    if (action == "imagePresent") return imagePresent(request, response);
    if (action == "getFile") return getFile(request, response);
    if (action == "removeImage") return removeImage(request);
    if (action == "setSystemTime") return setSystemTime(request);
    if (action == "parameterDescription" || action == "parameter") {
        parameterDescription(response, settings, action == "parameter");
        return 0;
    }
    if (action == "changeParameter") return changeParameter(request, response);
    if (action == "resetStatistic") {
        // The reset is only signalled as a device event, and the code is 0 even when the table
        // cannot take the event.
        if (table_ && table_->addDeviceEvent) table_->addDeviceEvent(PK_EVENT_RESET_STATISTICS, tStringList());
        return 0;
    }
    if (action == "state") {
        addState(response, settings);
        return 0;
    }
    return version(response);
}

int tPcdiRequests::telegram(const tString& action, const tJson& request, tJson& response) {
    // The handler works on a copy, so the caller's request stays unchanged.
    tJson asked = request;
    tJson answer;
    if (!table_ || !table_->handleJsonTelegram ||
        !table_->handleJsonTelegram(&asked, &answer, TLG_SRC_CUSTOMER_INTERFACE, nullptr)) {
        // Also reached when the handler exists but returns false; the response then stays the bare
        // envelope.
        log("undefined action requested (action: %s)", action.c_str());
        return kUndefinedAction;
    }
    int64_t code = kUndefinedAction;
    // An answer without an integer "errorCode" leaves code at kUndefinedAction.
    answer.getInt("errorCode", code);
    response = joinObjects(response, answer);
    // Its own code stands as it wrote it (14 for the log when it wrote none).
    return static_cast<int>(code);
}

// Asks pcdi::judgeFileName whether the name may be used, passing the VPN file list from calls_
// (empty when there is no callback). Only Allowed returns true.
bool tPcdiRequests::usableName(const tString& name, bool systemImage, const char* action) {
    const tStringList vpn = calls_.vpnFiles ? calls_.vpnFiles() : tStringList();
    switch (pcdi::judgeFileName(name, systemImage, vpn)) {
    case pcdi::NameVerdict::Allowed: return true;
    case pcdi::NameVerdict::Unsafe:
        // An unsafe name is never written to the log, only its byte count.
        log("%s: file name refused, no safe file name (%u bytes)", action, static_cast<unsigned>(name.size()));
        return false;
    // Kept breaks out of the switch to the false return below, after logging the name.
    case pcdi::NameVerdict::Kept: log("%s: file name refused, %s is kept by the system", action, name.c_str()); break;
    }
    return false;
}

int tPcdiRequests::imagePresent(const tJson& request, tJson& response) {
    tString name;
    // Codes: 1 when the request has nothing beyond the envelope or no text "name", 0 when the file
    // is present, 3 otherwise. An unusable name is answered as not present.
    if (!requestHasItems(request) || !request.getString("name", name)) return 1;
    const bool system = systemFlag(request);
    tString checksum;
    if (usableName(name, system, "imagePresent") && table_ && table_->filePresent &&
        table_->filePresent(name, &checksum, system)) {
        response.set("checksum", checksum);
        log("received imagePresent reqest, file is present (%s)", checksum.c_str());
        return 0;
    }
    // The 3 answer carries an empty checksum, so it has the same keys as a positive answer.
    response.set("checksum", "");
    log("received imagePresent reqest, file is not present (name: %s)", name.c_str());
    return 3;
}

int tPcdiRequests::getFile(const tJson& request, tJson& response) {
    tString name;
    if (!requestHasItems(request) || !request.getString("name", name)) return 1;
    const bool system = systemFlag(request);
    // Name and method are set before any check, so the 3 and 10 answers carry them too; a 3 answer
    // also gets empty content.
    response.set("name", name);
    response.set("method", "base64");
    if (!usableName(name, system, "getFile") || !table_ || !table_->filePresent ||
        !table_->filePresent(name, nullptr, system)) {
        response.set("content", "");
        return 3;
    }
    tBlob content;
    if (!table_->getFileContent || !table_->getFileContent(name, &content, system)) {
        log("received getFile reqest, error occured while getting content");
        return 10;
    }
    // The table fills the blob, and setBinary writes it in the encoding announced under "method".
    response.setBinary("content", content.getBuf(), content.size());
    log("received getFile request, file is present");
    return 0;
}

int tPcdiRequests::removeImage(const tJson& request) {
    tString name;
    if (!requestHasItems(request) || !request.getString("name", name)) return 1;
    const bool system = systemFlag(request);
    // The order of checks fixes the codes: no remove callback or an unusable name gives 4 before
    // presence is checked, a missing file gives 3, and a failed remove gives 4.
    if (!calls_.fileRemove) return 4;
    if (!usableName(name, system, "removeImage")) return 4;
    if (!table_ || !table_->filePresent || !table_->filePresent(name, nullptr, system)) return 3;
    return calls_.fileRemove(name, system, "pcdi: remove file") ? 0 : 4;
}

int tPcdiRequests::setSystemTime(const tJson& request) {
    tString format;
    if (!request.getString("format", format)) return 1;
    if (format != "localtime") return 9;
    // All six fields must be integers. setTime is reached only after every getInt has filled its
    // slot.
    int64_t v[6];
    static const char* const kKeys[] = {"year", "month", "day", "hour", "minute", "second"};
    if (!calls_.setTime) return 1;
    for (int i = 0; i < 6; ++i)
        if (!request.getInt(kKeys[i], v[i])) return 1;
    // The casts keep only the low bits: year becomes 16 bits and the rest 8, so an hour of 256
    // arrives as 0. A false from setTime gives 8.
    return calls_.setTime(static_cast<uint16_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]),
                          static_cast<uint8_t>(v[3]), static_cast<uint8_t>(v[4]), static_cast<uint8_t>(v[5]), "pcdi")
               ? 0
               : 8;
}

int tPcdiRequests::version(tJson& response) {
    response.set("version", kVersion);
    // A missing version getter yields empty strings rather than absent keys, so the answer always
    // holds "core" and "aux".
    response.set("core", table_ && table_->getVersion ? table_->getVersion(PK_VERSION_APPLICATION) : tString());
    response.set("aux", table_ && table_->getVersion ? table_->getVersion(PK_VERSION_AUX_FIRMWARE) : tString());
    tHwConfig hw;
    const bool known = table_ && table_->getHwCfg && table_->getHwCfg(&hw);
    static const char* const kBase[] = {"Rev0", "Rev1", "Rev2", "Rev3", "Rev4", "Cape_Rev0"};
    // Only revisions 0 to 5 index kBase; a failed getHwCfg or any other revision gives "invalid".
    response.set("base", known && hw.baseRevision >= 0 && hw.baseRevision <= 5 ? kBase[hw.baseRevision] : "invalid");
    log("received version reqest");
    return 0;
}
