/*
 * Builds the pieces of a log collection: the version text, a copy of cfg.xml with its secret
 * attributes blanked, and the 7za argument vector that names the staging archive first and then
 * each collected file that exists.
 */
#include "log_collection_files.h"

#include "kt/tFile.h"
#include "kt/tXML.h"

namespace ovra {

namespace {

// Attributes that hold a secret wherever they stand in cfg.xml.
const char* const kSecretAttributes[] = {"passphraseCipher", "pin", "password", "passphasePlain"};

} // namespace

tString logCollectionVersionText(const tVersionTable& rows) {
    tString text;
    for (const tVersionRow& row : rows) text += row.category + " - " + row.component + " - " + row.version + "\r\n";
    return text;
}

tString redactedConfig(const tString& cfgText) {
    tXML xml;
    if (!xml.parseText(cfgText)) return tString();
    // Each listed attribute is blanked on every element that carries it, anywhere in the tree; the
    // element and attribute stay, only the value becomes empty.
    for (const char* attr : kSecretAttributes)
        for (const tXMLNode& node : xml.select("//*[@%s]", attr)) node.setAttrUTF8(attr, "");
    return xml.toText();
}

std::vector<std::string> logCollectionCommand(const tLogCollectionFiles& f) {
    std::vector<std::string> argv{"7za", "a", "-tzip", f.stagingDir + "log_collection.zip"};
    const auto addIfPresent = [&argv](const tString& path) {
        if (tFileInfo::exists(path.c_str())) argv.push_back(path);
    };
    // The directory's logs go in as listed, while the files below are each checked and skipped
    // when absent.
    for (const tString& log : tFileInfo::getFileList(f.workDir.c_str(), true, ".log")) argv.push_back(log);
    addIfPresent(f.workDir + "bid.html");
    addIfPresent(f.workDir + "fileInfo.xml");
    addIfPresent(f.stagingDir + "cfg.xml");
    addIfPresent(f.versionFile);
    addIfPresent(f.boardIdFile);
    const tString events = tString(f.workDir + "events").completePath();
    addIfPresent(events + "events.xml");
    addIfPresent(events + "events.html");
    addIfPresent(f.workDir + "device.history");
    addIfPresent(f.workDir + "wvdial.log.old");
    return argv;
}

} // namespace ovra
