/*
 * Stateless string helpers that turn modem AT replies into values. They strip quotes, blanks,
 * control characters and command echoes, split comma lists, and read signal, registration, error,
 * own-number, model and PLMN fields. Most parsers take the text after the reply prefix and cut it
 * at the first line end, so a trailing ok or later lines are ignored. Fields that are missing
 * leave the returned struct as it was constructed.
 */
#include "mobile/at_parse.h"

#include <cctype>
#include <cstdlib>

namespace mobile {

// Removes every control character and every space, so "\r\n 12 34\r\n" becomes "1234".
tString withoutBlanksAndControls(const tString& text) {
    tString out;
    for (char c : text)
        if (!std::iscntrl(static_cast<unsigned char>(c)) && c != ' ') out += c;
    return out;
}

namespace {

tString withoutQuotes(const tString& text) {
    tString out;
    for (char c : text)
        if (c != '"') out += c;
    return out;
}

tStringList items(const tString& text) {
    tStringList list;
    list.separateString(text, ",", true);
    return list;
}

// Returns 0 for empty text, more than 16 digits or any non-hex character, so a malformed field
// reads the same as a real 0. For example, "\"1A2B\"" is unquoted by the caller and " 1A2B" gives
// 0x1A2B.
uint64_t hexOf(const tString& text) {
    const tString t = withoutBlanksAndControls(text);
    if (t.empty() || t.size() > 16) return 0;
    for (char c : t)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
    return std::strtoull(t.c_str(), nullptr, 16);
}

} // namespace

tString blankControls(const tString& text) {
    tString out = text;
    for (char& c : out)
        if (std::iscntrl(static_cast<unsigned char>(c))) c = ' ';
    return out;
}

// The search is for lowercase "error: ", so the answer must already be lowercased. For "+cme
// error: 10\r\n\r\nok" the result is 10. No error text, or a non-numeric one, gives -1.
int parseCmeError(const tString& answer) {
    const size_t at = answer.find("error: ");
    if (at == tString::npos) return -1;
    // The line ends the number: an "ok" on a later line does not belong to it.
    const tString rest = answer.substr(at + 7);
    return withoutBlanksAndControls(tString(rest.substr(0, rest.find_first_of("\r\n")))).toIntDef(-1);
}

// For " 21,99" this yields rssi 21 and ber 99. Missing or non-numeric fields become 99.
tSignal parseCsq(const tString& afterPrefix) {
    const tString line = tString(afterPrefix.substr(0, afterPrefix.find_first_of("\r\n")));
    const tStringList v = items(line);
    tSignal s;
    if (v.size() > 0) s.rssi = v[0].toIntDef(99);
    if (v.size() > 1) s.ber = v[1].toIntDef(99);
    return s;
}

// Field 0 is skipped because it echoes the +CREG mode set before the query. For "
// 2,1,\"1A2B\",\"01C3D4E5\",7" the result is state 1, lac 0x1A2B, cid 0x01C3D4E5 and act 7.
tRegistration parseCreg(const tString& afterPrefix) {
    const tString line = withoutQuotes(tString(afterPrefix.substr(0, afterPrefix.find_first_of("\r\n"))));
    const tStringList v = items(line);
    tRegistration r;
    if (v.size() > 1) r.state = v[1].toIntDef(-1);
    if (v.size() > 2) r.lac = hexOf(v[2]);
    if (v.size() > 3) r.cid = hexOf(v[3]);
    if (v.size() > 4) r.act = v[4].toIntDef(-1);
    return r;
}

// Removes the echoed command and both cases of "OK", then drops every blank. The echo is only
// removed when the case of command matches the answer.
tString infoText(const tString& answer, const tString& command) {
    tString t = blankControls(answer);
    if (!command.empty()) t.replace(command.c_str(), "");
    t.replace("OK", "");
    t.replace("ok", "");
    return withoutBlanksAndControls(t);
}

tString parseCnum(const tString& afterPrefix) {
    const tString line = withoutQuotes(tString(afterPrefix.substr(0, afterPrefix.find_first_of("\r\n"))));
    const tStringList v = items(line);
    return v.size() > 1 ? v[1].trim() : tString();
}

// Matching runs on a lowercased copy; any other answer, including an empty one, yields 3.
int deviceTypeOf(const tString& answer) {
    const tString a = answer.toLower();
    if (a.contains("me909s-120")) return 1;
    if (a.contains("nl668_eau")) return 2;
    return 3;
}

// The offset 8 is the length of "^eons:1,". The search runs on a lowercased copy, but the name is
// cut from the original answer, so its case is kept.
tString parseEonsPlmn(const tString& answer) {
    const size_t at = answer.toLower().find("^eons:1,");
    if (at == tString::npos) return tString();
    const tString rest = answer.substr(at + 8);
    return tString(rest.substr(0, rest.find_first_of(",\r\n"))).trim();
}

} // namespace mobile
