// Logging: file size and count, sampling intervals, the system and
// environment logs, and seven "logEvent" elements of three category flags.
#include <string>

#include "config/cfg_section.h"

namespace {

// The seven logEvent elements hold three flags each. The static_assert stops the build if
// tLogConfig's category count no longer equals 7 × 3.
constexpr int EVENT_ELEMENTS = 7;
constexpr int FLAGS_PER_ELEMENT = 3;
static_assert(EVENT_ELEMENTS * FLAGS_PER_ELEMENT == tLogConfig::CATEGORY_FLAGS, "one flag per category");

const tCfgAttr kLog[] = {
    CFG_ROW("log", "fileSize", log.fileSize, 5000000),
    CFG_ROW("log", "fileCount", log.fileCount, 12),
    CFG_ROW("log/interval", "slow", log.slowInterval, 300),
    CFG_ROW("log/interval", "fast", log.fastInterval, 10),
    CFG_ROW("log", "sysLog", log.sysLog, 0),
    CFG_ROW("log", "envLog", log.envLog, 0),
};

// Gives the attribute names of one element: f = 0, 1, 2 give cat0, cat1 and cat2.
std::string flagName(int i) { return "cat" + std::to_string(i); }

void readLog(pk_config& c, tXML& xml, const tCfgSection& self) {
    // The table rows are read first, then the category flags, which the table cannot express.
    cfgReadAttrs(c, xml, self.attrs, self.attrCount);
    bool* flags = cfgValues(c).log.categoryFlags;
    // Addressed by position: a missing element or attribute counts as set.
    const std::vector<tXMLNode> events = xml.select("/ovra/log/logEvent");
    for (int e = 0; e < EVENT_ELEMENTS; ++e)
        for (int f = 0; f < FLAGS_PER_ELEMENT; ++f) {
            // An element past those found is an empty node, so every flag it would hold is true.
            // With five logEvent elements, flags 15 to 20 are true.
            const tXMLNode n = e < int(events.size()) ? events[e] : tXMLNode();
            // Flag index is e × 3 + f: the cat1 attribute of the third element (e = 2) sets flag
            // 7.
            flags[e * FLAGS_PER_ELEMENT + f] = n ? n.attrIntDef(flagName(f).c_str(), 1) != 0 : true;
        }
}

void writeLog(pk_config& c, const tXMLNode& root, const tCfgSection& self) {
    // The table rows are written before the logEvent children are added under the log element.
    cfgWriteAttrs(c, root, self.attrs, self.attrCount);
    const tXMLNode log = cfgElement(root, "log");
    const bool* flags = cfgValues(c).log.categoryFlags;
    // All seven elements are always written, each with all three attributes as "1" or "0". A
    // reread therefore takes every flag from the file, not from the fallback.
    for (int e = 0; e < EVENT_ELEMENTS; ++e) {
        const tXMLNode n = log.addChildUTF8("logEvent");
        for (int f = 0; f < FLAGS_PER_ELEMENT; ++f)
            n.setAttrUTF8(flagName(f).c_str(), flags[e * FLAGS_PER_ELEMENT + f] ? "1" : "0");
    }
}

} // namespace

extern const tCfgSection cfgSectionLog = {"log", 6, kLog, sizeof kLog / sizeof kLog[0], readLog, writeLog};
