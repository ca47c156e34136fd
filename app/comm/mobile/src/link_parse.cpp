/*
 * Parses and checks text around the modem link: SMS list headers, sender numbers against a white
 * list, image names for SMS commands, ping hosts and ping summaries, and operator lists from
 * AT+COPS. All functions are free and keep no state, with between, unquoted and numberBefore doing
 * the slicing. Phone numbers are compared as digits in international form, where a single leading
 * 0 is read as the home country code kHomeCountry.
 */
#include "mobile/link_parse.h"

#include <cctype>

#include "kt/safe_name.h"
#include "mobile/at_parse.h"

namespace mobile {

namespace {

const char* const kHomeCountry = "49";
constexpr size_t kMaxHost = 253;

// Returns the text from `from` up to `end`, or up to the text's end when `end` is absent. *next is
// set past `end`, or to npos so the caller can stop.
tString between(const tString& text, size_t from, const char* end, size_t* next) {
    const size_t stop = text.find(end, from);
    *next = stop == tString::npos ? tString::npos : stop + std::char_traits<char>::length(end);
    return text.substr(from, stop == tString::npos ? tString::npos : stop - from);
}

tString unquoted(const tString& text) {
    tString out;
    for (char c : text)
        if (c != '"') out += c;
    return out;
}

// For "1 packets transmitted" with word " packets transmitted" this gives 1. The result is -1 when
// the word is absent or the text before it is not a number.
int numberBefore(const tString& item, const char* word) {
    const size_t at = item.find(word);
    if (at == tString::npos) return -1;
    return tString(item.substr(0, at)).toIntDef(-1);
}

} // namespace

// For "3,\"REC UNREAD\",\"+4912345\",\"\",..." the header is index 3, status "REC UNREAD" and
// sender "+4912345". The index must lie in 0..0xFFFF. A header with a valid index but no quoted
// fields is still valid, with an empty status and sender.
tSmsHeader parseSmsHeader(const tString& afterPrefix) {
    tSmsHeader h;
    const size_t comma = afterPrefix.find(',');
    const int index = tString(afterPrefix.substr(0, comma)).toIntDef(-1);
    if (index < 0 || index > 0xFFFF) return h;
    h.valid = true;
    h.index = index;
    const size_t open = afterPrefix.find(",\"");
    if (open == tString::npos) return h;
    size_t next = 0;
    h.status = between(afterPrefix, open + 2, "\",\"", &next);
    // The sender is quoted like the status; what follows it (an empty
    // name, the time) is no part of it.
    if (next != tString::npos) h.sender = between(afterPrefix, next, "\"", &next);
    return h;
}

tString smsCommandText(const tString& text) { return withoutBlanksAndControls(text); }

// Digits only, in international form: "+49 171 234" and "0049171234" both give "49171234",
// "0171234" gives "49171234", and "171234" stays "171234". The plus sign is seen only as the first
// character.
tString normalisedNumber(const tString& number) {
    tString digits;
    for (char c : number)
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    if (digits.empty()) return digits;
    const bool international = !number.empty() && number[0] == '+';
    if (international) return digits;
    if (digits.compare(0, 2, "00") == 0) return digits.substr(2);
    if (digits[0] == '0') return kHomeCountry + digits.substr(1);
    return digits;
}

// Every character other than a digit or '+' separates numbers, spaces included. So "+491711;0171
// 22" gives "+491711", "0171" and "22".
tStringList whiteListNumbers(const tString& whiteList) {
    tStringList out;
    tString current;
    for (char c : whiteList) {
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '+') {
            current += c;
            continue;
        }
        if (!current.empty()) out.push_back(current);
        current.clear();
    }
    if (!current.empty()) out.push_back(current);
    return out;
}

// A sender with no digits is never allowed. Otherwise both sides are normalised, so "0171234"
// matches a white-list entry "+49171234".
bool senderAllowed(const tString& sender, const tString& whiteList) {
    const tString wanted = normalisedNumber(sender);
    if (wanted.empty()) return false;
    for (const tString& n : whiteListNumbers(whiteList))
        if (normalisedNumber(n) == wanted) return true;
    return false;
}

// The name is lowercased and ".png" is appended unless it already appears anywhere in the name. A
// result failing kt::isSafeBaseName gives an empty string.
tString smsImageName(const tString& commandText) {
    tString name = commandText.toLower();
    if (!name.contains(".png")) name += ".png";
    return kt::isSafeBaseName(name) ? name : tString();
}

bool isPingHost(const tString& host) {
    // A leading '-' is refused so the host cannot be read as a ping option. Only letters, digits,
    // '.', ':' and '-' are allowed, up to 253 characters.
    if (host.empty() || host.size() > kMaxHost || host[0] == '-') return false;
    for (char c : host) {
        const bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == ':' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// Reads only the first summary line. "1 packets transmitted, 1 received, 0% packet loss" gives
// found with sent 1 and received 1.
tPingCounts parsePingOutput(const tString& output) {
    tPingCounts p;
    tStringList lines;
    lines.separateString(output, "\n");
    for (const tString& line : lines) {
        if (!line.contains("packets transmitted")) continue;
        tStringList items;
        items.separateString(line, ",", true);
        p.found = true;
        p.sent = numberBefore(items[0], " packets transmitted");
        if (items.size() > 1) p.received = numberBefore(items[1], " received");
        break;
    }
    return p;
}

// Only lines starting with lowercase "+cops:" count, so the answer must already be lowercased.
// Each parenthesised group becomes an entry: (2,"Op","Op","12345",7) is kept, while the unquoted
// (0,1,2,3,4) lists of supported modes are dropped.
std::vector<tCopsEntry> parseCopsList(const tString& answer) {
    std::vector<tCopsEntry> out;
    tStringList lines;
    lines.separateString(answer, "\n");
    for (const tString& line : lines) {
        const size_t at = line.find("+cops:");
        if (at != 0) continue;
        size_t from = 0;
        while (true) {
            const size_t open = line.find('(', from);
            if (open == tString::npos) break;
            const size_t close = line.find(')', open);
            if (close == tString::npos) break;
            from = close + 1;
            tStringList items;
            items.separateString(line.substr(open + 1, close - open - 1), ",", true);
            tCopsEntry e;
            e.state = items[0].toIntDef(-1);
            if (items.size() > 1) e.longName = unquoted(items[1]);
            if (items.size() > 2) e.shortName = unquoted(items[2]);
            if (items.size() > 3) e.numeric = unquoted(items[3]);
            if (items.size() > 4) e.act = tString(items[4]).trim();
            // Operators are quoted; the lists of supported modes that end the answer are not.
            const bool quoted = items.size() > 1 && !items[1].empty() && items[1][0] == '"';
            if (quoted && !e.numeric.empty() && !e.act.empty()) out.push_back(e);
        }
    }
    return out;
}

tCopsCurrent parseCopsCurrent(const tString& answer) {
    tCopsCurrent c;
    tStringList lines;
    lines.separateString(answer, "\n");
    for (const tString& line : lines) {
        // The prefix must stand at the start of the line. The first such line wins: "+cops:
        // 0,0,\"Op\",7" gives mode 0, format 0, name Op and act 7.
        if (line.find("+cops:") != 0) continue;
        tStringList items;
        items.separateString(tString(line.substr(6)).trim(), ",", true);
        c.found = true;
        c.mode = items[0].trim();
        if (items.size() > 1) c.format = items[1].trim();
        if (items.size() > 2) c.name = unquoted(items[2]);
        if (items.size() > 3) c.act = items[3].trim();
        break;
    }
    return c;
}

} // namespace mobile
