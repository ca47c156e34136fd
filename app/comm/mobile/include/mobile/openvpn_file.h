#pragma once
// The text of an OpenVPN configuration: generated from a tunnel's settings,
// or a whole file of the user's, given the tunnel's interface.  Either may
// be refused: nothing in it may make openvpn run a program.
#include "core/cfg_structs.h"
#include "kt/tString.h"

namespace mobile {

// False (with the reason) when a value would add lines or break one.
bool generatedOpenVpnText(const tOpenVpn& tunnel, const tString& workDir, tString* text, tString* why);
// The user's file with its first "dev tun" / "dev tap" numbered by the
// tunnel's id; false (with the reason) without such a line or with a
// directive that runs programs (up, down, plugin, script-security above 1
// and the like).
bool singleOpenVpnText(const tString& file, int id, tString* text, tString* why);

// One line of a process list ("  123 /usr/sbin/openvpn /w/openvpn_3.conf"):
// the process id and whether it is an openvpn run with exactly that
// configuration path among its arguments.
struct tProcessLine {
    int pid = -1;
    bool openvpn = false;
    tStringList args;  // after the program
};
tProcessLine parseProcessLine(const tString& line);

} // namespace mobile
