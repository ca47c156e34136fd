#pragma once
// Readers of what reaches the data link from outside: SMS headers and
// senders (strangers), ping output, operator lists of the network.
#include <cstdint>
#include <vector>

#include "kt/tString.h"

namespace mobile {

// The header of one "+cmgl:" entry (text after the prefix):
// index,"status","sender",...
struct tSmsHeader {
    bool valid = false;  // the index is a 16-bit number
    int index = -1;
    tString status;
    tString sender;
};
tSmsHeader parseSmsHeader(const tString& afterPrefix);

// Message text as a command: control characters and blanks removed.
tString smsCommandText(const tString& text);

// A phone number in one form: "+4917..." "004917..." and the national
// "017..." (the sign's country, 49) all give "4917..."; empty when the
// text holds no digit.
tString normalisedNumber(const tString& number);
// The numbers of a free-text white list: split at every character that is
// not a digit or '+'.
tStringList whiteListNumbers(const tString& whiteList);
// An empty sender is never allowed.
bool senderAllowed(const tString& sender, const tString& whiteList);

// The file an SMS names: lower case, ".png" appended unless it holds
// ".png"; empty when that is no safe base name.
tString smsImageName(const tString& commandText);

// An address or host name for ping: letters, digits, dots, colons and
// hyphens, 1 to 253 characters, not starting with a hyphen.
bool isPingHost(const tString& host);

// The statistics line of ping's output.
struct tPingCounts {
    bool found = false;  // a line with "packets transmitted"
    int sent = -1;
    int received = -1;
};
tPingCounts parsePingOutput(const tString& output);

// One entry of an operator scan ("+cops: (2,"long","short","26201",7),...").
struct tCopsEntry {
    int state = -1;
    tString longName;
    tString shortName;
    tString numeric;
    tString act;
};
// Entries of every "+cops:" line that name both numeric id and access
// technology.
std::vector<tCopsEntry> parseCopsList(const tString& answer);

// The current operator ("+cops: mode,format,"operator",act").
struct tCopsCurrent {
    bool found = false;
    tString mode;
    tString format;
    tString name;
    tString act;
};
tCopsCurrent parseCopsCurrent(const tString& answer);

} // namespace mobile
