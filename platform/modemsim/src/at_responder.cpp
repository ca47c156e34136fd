/*
 * Answers AT command lines for a simulated modem. answer records each line, echoes it and passes
 * the lower-cased form to handle, which returns a canned reply or changes the script and the
 * responder's flags. Replies use CRLF-wrapped info lines followed by OK, or a CME error that is
 * numeric or textual depending on at+cmee. Two results are handed out separately through take
 * calls: a requested UART rate, which the caller applies after the OK has gone out, and a USSD
 * answer, which the caller sends later.
 */
#include "modemsim/at_responder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace modemsim {

namespace {

std::string lowerCase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Removes every double quote, so "1234" and 1234 compare the same.
std::string unquote(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '"'), s.end());
    return s;
}

const char* const kOk = "\r\nOK\r\n";

// Frames one information line as CRLF, body, CRLF, followed by the OK line.
std::string info(const std::string& body) { return "\r\n" + body + "\r\n" + kOk; }

} // namespace

AtResponder::AtResponder(ModemScript script) : s_(std::move(script)) {}

void AtResponder::reset(unsigned defaultBaud) {
    unlocked_ = false;
    numericErrors_ = true;
    cregLocation_ = false;
    csqAnswers_ = 0;
    rateSwitch_ = 0;
    unsolicited_.clear();
    s_.baud = defaultBaud;
}

unsigned AtResponder::takeRateSwitch() {
    const unsigned r = rateSwitch_;
    rateSwitch_ = 0;
    return r;
}

std::string AtResponder::takeUnsolicited() {
    std::string u;
    u.swap(unsolicited_);
    return u;
}

std::string AtResponder::answer(const std::string& line) {
    commands_.push_back(line);
    // The echo ends with a lone carriage return before the reply's own CRLF. Commands are matched
    // in lower case, but the original line is also passed so arguments such as a PIN keep their
    // case.
    return line + "\r" + handle(lowerCase(line), line);
}

std::string AtResponder::error(int code) const {
    // Numeric mode holds after construction and reset. at+cmee=2 switches to text, where only
    // codes 10 and 16 have their own wording.
    if (numericErrors_) return "\r\n+CME ERROR: " + std::to_string(code) + "\r\n";
    switch (code) {
    case 10: return "\r\n+CME ERROR: SIM not inserted\r\n";
    case 16: return "\r\n+CME ERROR: incorrect password\r\n";
    default: return "\r\n+CME ERROR: unknown\r\n";
    }
}

std::string AtResponder::cpin(const std::string& args) {
    // "1234" or "12345678","1234"
    const std::string plain = unquote(args);
    const size_t comma = plain.find(',');
    // A lone PIN unlocks only in the Pin state, and a PUK with a new PIN only in the Puk state;
    // anything else gets error 3. For example, "P","4321" with P matching the scripted PUK sets
    // the PIN to 4321 and the SIM to ready.
    if (s_.sim == SimState::Pin && comma == std::string::npos) {
        if (plain != s_.pin) return error(s_.wrongPinError);
        s_.sim = SimState::Ready;
        unlocked_ = true;
        return kOk;
    }
    if (s_.sim == SimState::Puk && comma != std::string::npos) {
        if (plain.substr(0, comma) != s_.puk) return error(s_.wrongPinError);
        s_.pin = plain.substr(comma + 1);
        s_.sim = SimState::Ready;
        unlocked_ = true;
        return kOk;
    }
    return error(3);
}

std::string AtResponder::cmgl() const {
    std::string out;
    for (const Sms& m : s_.sms)
        out += "\r\n+CMGL: " + std::to_string(m.index) + ",\"" + m.status + "\",\"" + m.sender + "\",,\"26/12/13,10:00:00+04\"\r\n" +
               m.text;
    return out + "\r\n" + kOk;
}

std::string AtResponder::handle(const std::string& cmd, const std::string& line) {
    // These commands are accepted without checking their arguments; only the two cmee values
    // change state.
    if (cmd == "at" || cmd == "atz" || startsWith(cmd, "at+cmee=") || startsWith(cmd, "at#simdet=") ||
        cmd == "at+cmgf=1" || startsWith(cmd, "at^authdata=")) {
        if (cmd == "at+cmee=2") numericErrors_ = false;
        if (cmd == "at+cmee=1") numericErrors_ = true;
        return kOk;
    }
    if (cmd == "at+cpin?") {
        // simFailures counts down once per query, so with 2 the first two queries fail and the
        // third reports the state. SimState::Failure fails every time.
        if (s_.sim == SimState::Failure || s_.simFailures > 0) {
            if (s_.simFailures > 0) --s_.simFailures;
            return error(s_.simFailureCode);
        }
        // The array is indexed by the enum value, so its order must match SimState.
        static const char* const kStates[] = {"READY", "SIM PIN", "SIM PUK", "SIM PUK2", "SIM PIN2", ""};
        return info(std::string("+CPIN: ") + kStates[int(s_.sim)]);
    }
    // Offset 8 skips "at+cpin=", and the arguments are taken from the original line.
    if (startsWith(cmd, "at+cpin=")) return cpin(line.substr(8));
    if (cmd == "at+csq") {
        // Short-circuiting means csqAnswers_ counts only once the SIM is ready. With
        // csqBeforeRegistered at 2, the first two queries after unlocking answer 99,99 and the
        // third reports rssi and ber.
        const bool registered = s_.sim == SimState::Ready && csqAnswers_++ >= s_.csqBeforeRegistered;
        if (!registered) return info("+CSQ: 99,99");
        return info("+CSQ: " + std::to_string(s_.rssi) + "," + std::to_string(s_.ber));
    }
    if (cmd == "at+creg=2") {
        cregLocation_ = true;
        return kOk;
    }
    if (cmd == "at+creg?") {
        if (!cregLocation_) return info("+CREG: 0," + std::to_string(s_.regState));
        char text[96];
        // Location and cell are printed in uppercase hex, so lac 0x1A2B appears as "1A2B".
        std::snprintf(text, sizeof text, "+CREG: 2,%d,\"%X\",\"%X\",%d", s_.regState, s_.lac, s_.cid, s_.act);
        return info(text);
    }
    if (cmd == "at+cgmm") return info(s_.model);
    if (cmd == "at+cgmi") return info(s_.manufacturer);
    if (cmd == "at+cgsn") return info(s_.imei);
    if (cmd == "at+cimi") return s_.sim == SimState::Ready ? info(s_.imsi) : error(11);
    if (cmd == "at+ccid") return info("+CCID: " + s_.ccid);
    if (cmd == "at+cnum") return info("+CNUM: \"\",\"" + s_.ownNumber + "\",145");
    if (cmd == "at^eons=1") return info("^EONS:1," + s_.plmn + ",\"Telekom.de\",\"TDG\"");
    if (startsWith(cmd, "at+ipr=")) {
        // The rate is only stored here; the caller takes it after this OK went out at the old
        // rate. A zero or non-numeric rate gives ERROR.
        const unsigned rate = unsigned(std::strtoul(cmd.c_str() + 7, nullptr, 10));
        if (rate == 0) return "\r\nERROR\r\n";
        rateSwitch_ = rate;
        return kOk;
    }
    if (startsWith(cmd, "at+cmgl=")) return cmgl();
    if (startsWith(cmd, "at+cmgd=")) {
        const unsigned index = unsigned(std::strtoul(cmd.c_str() + 8, nullptr, 10));
        // Deletes every message with that index. An unknown index still answers OK.
        s_.sms.erase(std::remove_if(s_.sms.begin(), s_.sms.end(), [&](const Sms& m) { return m.index == index; }),
                     s_.sms.end());
        return kOk;
    }
    if (startsWith(cmd, "at+cusd=1,")) {
        // Only the USSD result is queued here: OK goes out now, and the +CUSD line follows later
        // through takeUnsolicited.
        unsolicited_ = "\r\n+CUSD: 0,\"" + s_.creditAnswer + "\",15\r\n";
        return kOk;
    }
    if (cmd == "at+cops?") {
        for (const Operator& o : s_.operators)
            if (o.state == 2) return info("+COPS: 0,0,\"" + o.longName + "\"," + std::to_string(o.act));
        return info("+COPS: 0");
    }
    if (cmd == "at+cops=?") {
        std::string list = "+COPS: ";
        for (const Operator& o : s_.operators)
            list += "(" + std::to_string(o.state) + ",\"" + o.longName + "\",\"" + o.shortName + "\",\"" + o.numeric +
                    "\"," + std::to_string(o.act) + "),";
        // Each operator entry ends with a comma and the tail starts with one, which leaves an
        // empty field before the two ranges.
        return info(list + ",(0,1,2,3,4),(0,1,2)");
    }
    return "\r\nERROR\r\n";
}

} // namespace modemsim
