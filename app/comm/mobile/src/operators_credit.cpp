// The operator list and the prepaid credit query.
#include "core/dfi_ovra_log.h"
#include "kt/tSerial.h"
#include "mobile/at_parse.h"
#include "mobile/link_parse.h"
#include "mobile/pk_mobileControl.h"

namespace {
// Each read waits on the port and is followed by a 10 ms sleep, so with no answer the query takes
// at least 1000 × 10 ms = 10 s.
constexpr int kCreditReads = 1000;

// Operator states 0 to 3 of the AT+COPS list; other values give invalid.
const char* operatorStateWord(int state) {
    static const char* const kWords[] = {"unknown", "available", "current", "forbidden"};
    return state >= 0 && state <= 3 ? kWords[state] : "invalid";
}
} // namespace

// Copies each entry under the lock, so the caller owns its list.
bool pk_mobileControl::getOperatorList(tOperatorList* out) const {
    if (!out) return false;
    std::lock_guard<std::mutex> l(operatorLock_);
    out->entries.clear();
    for (const auto& e : operators_.entries) out->entries.push_back(std::make_unique<tMobileOperator>(*e));
    out->current = operators_.current;
    out->mode = operators_.mode;
    return true;
}

void pk_mobileControl::parseCopsList() {
    tString answer;
    bool timedOut = false;
    atCommand(&answer, "at+cops=?", 100000, true, tString(), nullptr, true, &timedOut);
    if (timedOut) dfi_ovra_log("umts: timeout while parsing operator list occured");
    dfi_ovra_log("umts: cops result:\r\n%s", answer.c_str());
    // An empty answer keeps the old list. Otherwise the list is replaced by the parsed entries,
    // each marked with format -1.
    if (answer.empty()) return;
    const std::vector<mobile::tCopsEntry> found = mobile::parseCopsList(answer);
    std::lock_guard<std::mutex> l(operatorLock_);
    operators_.entries.clear();
    int n = 0;
    for (const mobile::tCopsEntry& e : found) {
        auto op = std::make_unique<tMobileOperator>();
        op->state = e.state;
        op->longName = e.longName;
        op->shortName = e.shortName;
        op->numeric = e.numeric;
        op->act = e.act;
        op->format = -1;
        dfi_ovra_log("umts: service [%d]: '%s' (short: '%s', numeric: %s, state : %s, ran: %s)", n++, e.longName.c_str(),
                     e.shortName.c_str(), e.numeric.c_str(), operatorStateWord(e.state), e.act.c_str());
        operators_.entries.push_back(std::move(op));
    }
}

void pk_mobileControl::parseCopsCurrent() {
    tString answer;
    atCommand(&answer, "at+cops?", 10000, true, tString(), nullptr, true);
    const mobile::tCopsCurrent c = mobile::parseCopsCurrent(answer);
    if (!c.found) return;
    dfi_ovra_log("umts: current service: mode: %s, format: %s, operator: %s, AcT: %s", c.mode.c_str(),
                 c.format.c_str(), c.name.c_str(), c.act.c_str());
    std::lock_guard<std::mutex> l(operatorLock_);
    tMobileOperator& cur = operators_.current;
    cur.longName.clear();
    cur.shortName.clear();
    cur.numeric.clear();
    cur.format = c.format.toIntDef(0);
    // Formats 0, 1 and 2 give the long, short and numeric names. The name lands only in the field
    // of its format, and any other format leaves all three empty.
    if (cur.format == 0) cur.longName = c.name;
    if (cur.format == 1) cur.shortName = c.name;
    if (cur.format == 2) cur.numeric = c.name;
    cur.act = c.act;
    operators_.mode = c.mode.toIntDef(0);
}

// Runs on the thread through runRequests. Uart mode, or a code that is empty or fails
// safeAtArgument, gives a fixed text instead of a query.
tString pk_mobileControl::getRemainingCredit() {
    if (useUart_) return "not allowed in uart mode";
    const tString code = mobileConfigCopy().umtsControl.creditRequestStr;
    if (code.empty() || !safeAtArgument(code)) {
        dfi_ovra_log("umts: credit request code refused (empty, quotes or control characters)");
        return "invalid credit request code";
    }
    const tString device = controlDevice();
    dfi_ovra_log("umts: try to get remaining amount (iface: %s)", device.c_str());
    // The serial lock keeps the state machine's exchanges off the port
    // while the network answers.
    std::lock_guard<std::mutex> l(serialLock_);
    tSerial port(device.c_str(), 1, true, false, 0);
    if (!port.isOpen()) return "device is not online";
    // The USSD request is AT+CUSD=1 with the code quoted as the second field, framed by line
    // breaks.
    const tString request = "\r\nat+cusd=1,\"" + code + "\",15\r\n";
    port.send(request.data(), int(request.size()));
    tString answer;
    char buf[255];
    // Reads until the answer holds +CUSD: or the reads run out; the serial lock is held all the
    // while.
    for (int i = 0; i < kCreditReads && !answer.contains("+CUSD:"); ++i) {
        const int n = port.recv(buf, sizeof buf, 10);
        if (n > 0) answer.append(buf, size_t(n));
        tTime::sleep(10);
    }
    // Control characters are blanked, then only the text after OK and after +CUSD: is kept. With
    // neither present, the whole answer is returned.
    answer = mobile::blankControls(answer);
    if (answer.contains("OK")) answer = answer.strAfter("OK");
    if (answer.contains("+CUSD:")) answer = answer.strAfter("+CUSD:");
    return answer;
}

// Returns false when there are no services.
bool pk_mobileControl::ping(const tString& host) {
    return services_ && services_->ping(host);
}
