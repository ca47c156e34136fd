#pragma once
// Which file names the customer system may use.  A name becomes part of a
// path only when it is a safe base name, and the program's own files in the
// work directory (configuration, file and speech lists, journal,
// statistics, logs, archives and the VPN credentials) are neither read,
// replaced nor removed through this interface: cfg.xml alone holds the SIM
// PIN and the password hashes.
#include "kt/tString.h"

namespace pcdi {

enum class NameVerdict { Allowed, Unsafe, Kept };

// name as the customer system sent it; vpnFiles as the OpenVPN list names
// them (plain names or paths below the work directory).
NameVerdict judgeFileName(const tString& name, bool systemImage, const tStringList& vpnFiles);

} // namespace pcdi
