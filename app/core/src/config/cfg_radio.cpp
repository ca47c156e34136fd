// The auxiliary radio module: its role in the radio network, the link
// settings and the masters a slave accepts.
#include <vector>

#include "config/cfg_section.h"

namespace {

// The role and the data rate are indexes into fixed lists: a role past
// "Single" is "Single", an unknown data rate the slowest one.  Negative
// texts wrap to large values first, so they follow the same rules.
constexpr int64_t ROLE_SINGLE = 2;
constexpr int64_t DATA_RATE_MAX = 3;

int64_t knownDataRate(int64_t v) { return v > DATA_RATE_MAX ? 0 : v; }

const tCfgAttr kRadio[] = {
    CFG_CLAMPED("platform/luRadio", "role", aux.role, ROLE_SINGLE, 0, ROLE_SINGLE),
    tCfgAttr{"platform/luRadio", "dataRate", CFG_TYPE(aux.dataRate), CFG_REF(aux.dataRate), 0, "", false, 0, 0, false,
             false, nullptr, knownDataRate},
    CFG_ROW("platform/luRadio", "channelMask", aux.channelMask, 15),
    CFG_ROW("platform/luRadio", "panId", aux.panId, 56976),
    CFG_ROW("platform/luRadio", "scanTime_ms", aux.scanTime_ms, 511),
    CFG_ROW("platform/luRadio", "sleepTime_ms", aux.sleepTime_ms, 1000),
    CFG_ROW("platform/luRadio", "authSeq", aux.authSeq, AUX_RADIO_DEFAULT_AUTH_SEQ),
    // the valid masters
    CFG_ROW("platform/luRadio", "traceLevel", aux.traceLevel, -1),
};
constexpr size_t MASTERS_POSITION = 7;

constexpr const char* MASTERS_PATH = "platform/luRadio/slave/validMasters";

void readRadio(pk_config& c, tXML& xml, const tCfgSection& self) {
    cfgReadAttrs(c, xml, self.attrs, self.attrCount);
    uint64_t* masters = cfgValues(c).aux.validMasters;
    // Addressed by position; a missing one accepts any master.
    const std::vector<tXMLNode> found = xml.select("/ovra/%s/validMaster", MASTERS_PATH);
    for (int i = 0; i < tAuxControl::MASTER_COUNT; ++i) {
        const tXMLNode n = i < int(found.size()) ? found[i] : tXMLNode();
        const tString text = n.attr("addr");
        masters[i] = text.toUInt64Def(~0ull);
        if (n.hasAttr("addr") && masters[i] == ~0ull && text.trim() != tString::fromUInt64(~0ull))
            dfi_ovra_log("cfg: valid master %d \"%s\" is no number", i + 1, text.c_str());
    }
}

void writeRadio(pk_config& c, const tXMLNode& root, const tCfgSection& self) {
    cfgWriteAttrs(c, root, self.attrs, MASTERS_POSITION);
    const tXMLNode list = cfgElement(root, MASTERS_PATH);
    for (uint64_t m : cfgValues(c).aux.validMasters)
        list.addChildUTF8("validMaster").setAttrUTF8("addr", tString::fromUInt64(m).c_str());
    cfgWriteAttrs(c, root, self.attrs + MASTERS_POSITION, self.attrCount - MASTERS_POSITION);
}

} // namespace

extern const tCfgSection cfgSectionRadio = {"luRadio", 9, kRadio, sizeof kRadio / sizeof kRadio[0], readRadio,
                                            writeRadio};
