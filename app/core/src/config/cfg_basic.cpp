// Basic switches.  Files written before the switches moved out of the
// board record carry no "bidMig": their switches come from the record once,
// and the next save writes them here.
#include "config/cfg_section.h"

namespace {

// Marks switches that files without bidMig take from the board record rather than from the file.
constexpr unsigned FROM_BOARD_BEFORE_MIGRATION = 1;

// A boolean attribute of the "basic" element bound to the field of the same role in basic,
// carrying the given flags.
#define BASIC(name, field, flags) \
    tCfgAttr{"basic", name, tCfgType::Bool, CFG_REF(basic.field), 0, "", false, 0, 0, false, false, nullptr, nullptr, flags}

// calamityModeEna, powerDownCpu, useWtwf and useMobileUart have flag 0, so they are read from the
// file even before migration. The customer text "cus" defaults to "lu".
const tCfgAttr kBasic[] = {
    BASIC("pcdiEna", pcdiEna, FROM_BOARD_BEFORE_MIGRATION),
    BASIC("audioEna", audioEna, FROM_BOARD_BEFORE_MIGRATION),
    BASIC("dabEna", dabEna, FROM_BOARD_BEFORE_MIGRATION),
    BASIC("illuminationEna", illuminationEna, FROM_BOARD_BEFORE_MIGRATION),
    BASIC("mobileEna", mobileEna, FROM_BOARD_BEFORE_MIGRATION),
    BASIC("wifiEna", wifiEna, FROM_BOARD_BEFORE_MIGRATION),
    BASIC("showAllFilesEna", showAllFilesEna, FROM_BOARD_BEFORE_MIGRATION),
    BASIC("saveEnergyEna", saveEnergyEna, FROM_BOARD_BEFORE_MIGRATION),
    BASIC("partialUpdateEna", partialUpdateEna, FROM_BOARD_BEFORE_MIGRATION),
    BASIC("vhcmEna", vhcmEna, FROM_BOARD_BEFORE_MIGRATION),
    BASIC("deltaWfrmsEna", deltaWfrmsEna, FROM_BOARD_BEFORE_MIGRATION),
    BASIC("calamityModeEna", calamityModeEna, 0),
    BASIC("partUpdateOfEpdc", partUpdateOfEpdc, FROM_BOARD_BEFORE_MIGRATION),
    BASIC("powerDownCpu", powerDownCpu, 0),
    BASIC("useWtwf", useWtwf, 0),
    BASIC("useMobileUart", useMobileUart, 0),
    tCfgAttr{"basic", "cus", tCfgType::Text, CFG_REF(basic.cus), 0, "lu", false, 0, 0, true, false, nullptr, nullptr,
             FROM_BOARD_BEFORE_MIGRATION},
};

// A file with bidMig="true" reads every attribute. An older file reads only the unflagged ones,
// and the flagged ones are then filled from the deprecated board getters.
void readBasic(pk_config& c, tXML& xml, const tCfgSection& self) {
    const bool migrated = xml.first("/ovra/basic").attr("bidMig") == "true";
    for (size_t i = 0; i < self.attrCount; ++i) {
        const tCfgAttr& a = self.attrs[i];
        if (migrated || !(a.flags & FROM_BOARD_BEFORE_MIGRATION)) cfgReadAttr(c, xml, a);
    }
    if (migrated) return;
    // partUpdateOfEpdc had no place in the record: it stays as it is.
    tBasicConfig& b = cfgValues(c).basic;
    b.pcdiEna = c.bid_deprecated_getPcdiActive();
    b.audioEna = c.bid_deprecated_getSoundActive();
    b.dabEna = c.bid_deprecated_getDabActive();
    b.illuminationEna = c.bid_deprecated_getIlluminationActive();
    b.mobileEna = c.bid_deprecated_getMobileActive();
    b.wifiEna = c.bid_deprecated_getWifiActive();
    b.showAllFilesEna = c.bid_deprecated_getShowAllFilesActive();
    b.saveEnergyEna = c.bid_deprecated_getEnergySavingActive();
    b.partialUpdateEna = c.bid_deprecated_getPartialUpdateActive();
    b.vhcmEna = c.bid_deprecated_getVisuallyHandyCappedModeActive();
    b.deltaWfrmsEna = c.bid_deprecated_getUseDeltaWaveforms();
    b.cus = c.bid_getCustomer();
}

// The "basic" element is written with bidMig="true", so the next read takes the migrated path and
// the board record is no longer consulted.
void writeBasic(pk_config& c, const tXMLNode& root, const tCfgSection& self) {
    root.addChildUTF8("basic").setAttrUTF8("bidMig", "true");
    cfgWriteAttrs(c, root, self.attrs, self.attrCount);
}

} // namespace

// The count comes from the table's size, and the read and write hooks are readBasic and
// writeBasic.
extern const tCfgSection cfgSectionBasic = {"basic", 3, kBasic, sizeof kBasic / sizeof kBasic[0], readBasic, writeBasic};
