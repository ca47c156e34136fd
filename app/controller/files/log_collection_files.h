#pragma once
// What a log collection packs: the version text, the copy of cfg.xml with
// its secrets blanked, and the archiver's argument vector.
#include <string>
#include <vector>

#include "core/controller_types.h"
#include "kt/tString.h"

namespace ovra {

// One row per line ("\r\n"), its columns joined by " - ".
tString logCollectionVersionText(const tVersionTable& rows);

// cfg.xml with the account password hashes, the SIM PIN, the dial-in
// password and the Wi-Fi passphrase blanked; empty when it is no XML.
tString redactedConfig(const tString& cfgText);

struct tLogCollectionFiles {
    tString workDir;      // ends in "/"
    tString stagingDir;   // ends in "/": the blanked cfg.xml and the archive being written
    tString versionFile;
    tString boardIdFile;
};

// "7za a -tzip <staging archive> <files...>": the work directory's logs
// (*.log), bid.html, fileInfo.xml, the blanked cfg.xml, the version and
// board-identification files, the journal (events/events.xml and .html),
// device.history and wvdial.log.old; only those that exist.
std::vector<std::string> logCollectionCommand(const tLogCollectionFiles& f);

} // namespace ovra
