// Update parameters (held by the server's configuration message) and the
// current local schedule.
#include "config/cfg_section.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"

namespace {

// Lower bound for minTemp: -30 is read as -25. The value is narrowed to int8_t first, so 200
// becomes -56 and stays.
constexpr int MIN_TEMP_FLOOR = -25;
// Upper bound for temp: 40 is read as 25.
constexpr int UPDATE_TEMP_CEILING = 25;
// Seconds after midnight, stored in time/@hour by writeUpdate.
constexpr uint32_t DEFAULT_UPDATE_TIME_S = 46800;  // 13:00

// Missing attributes take -20, 3, 5 and 13:00. balanceTime keeps only its low 8 bits.
void readUpdate(pk_config& c, tXML& xml, const tCfgSection&) {
    const tXMLNode u = xml.first("/ovra/update");
    const int8_t minTemp = static_cast<int8_t>(u.attrIntDef("minTemp", -20));
    c.setMinUpdateTemp(static_cast<int8_t>(minTemp < MIN_TEMP_FLOOR ? MIN_TEMP_FLOOR : minTemp));
    c.setBalanceTime(static_cast<uint8_t>(u.attrIntDef("balanceTime", 3)));
    const int8_t temp = static_cast<int8_t>(u.attrIntDef("temp", 5));
    c.setUpdateTemp(static_cast<int8_t>(temp > UPDATE_TEMP_CEILING ? UPDATE_TEMP_CEILING : temp));
    c.setUpdateTime_s(static_cast<uint32_t>(xml.first("/ovra/update/time").attrIntDef("hour", DEFAULT_UPDATE_TIME_S)));
}

// Appends a fresh update element instead of reusing one through cfgElement.
void writeUpdate(pk_config& c, const tXMLNode& root, const tCfgSection&) {
    const tXMLNode u = root.addChildUTF8("update");
    u.setAttrUTF8("minTemp", tString::fromInt(c.getMinUpdateTemp()).c_str());
    u.setAttrUTF8("balanceTime", tString::fromInt(c.getBalanceTime()).c_str());
    u.setAttrUTF8("temp", tString::fromInt(c.getUpdateTemp()).c_str());
    u.addChildUTF8("time").setAttrUTF8("hour", tString::fromInt(c.getUpdateTime_s()).c_str());
}

// The name must be a plain file name and must exist as a non-directory in the work directory.
// Otherwise the current schedule is set to empty. For example, "/data" and "s1.xml" give
// "/data/s1.xml".
void readSchedule(pk_config& c, tXML& xml, const tCfgSection&) {
    tString name = xml.first("/ovra/schedule").attr("current");
    if (!name.empty() && !kt::isSafeBaseName(name)) {
        dfi_ovra_log("cfg: schedule name \"%s\" is no plain file name, ignored", name.c_str());
        name.clear();
    }
    tString dir = c.workDirectory();
    // The separator is added only when missing, so "/data/" does not become "/data//".
    if (!dir.empty() && dir.back() != '/') dir += "/";
    const tString path = dir + name;
    if (!name.empty() && (!tFileInfo::exists(path.c_str()) || tFileInfo::isDirectory(path.c_str()))) name.clear();
    cfgCurrentSchedule(c) = name;
}

void writeSchedule(pk_config& c, const tXMLNode& root, const tCfgSection&) {
    root.addChildUTF8("schedule").setAttrUTF8("current", c.getCurrentSchedule().c_str());
    // Kept for older readers of the file.
    root.addChildUTF8("timestamps");
}

} // namespace

// Update and schedule share step 6 and are read in list order, update first.
extern const tCfgSection cfgSectionUpdate = {"update", 6, nullptr, 0, readUpdate, writeUpdate};
extern const tCfgSection cfgSectionSchedule = {"schedule", 6, nullptr, 0, readSchedule, writeSchedule};
