// The panel blocks of the platform element.  A file may carry a panel's
// VCOM and display id from the time before the board record kept them:
// they move into the record when the file is read, and the next save
// writes the blocks without them.  The record is written at once, so the
// values outlive that save even when nothing else writes the record.
#include "config/cfg_section.h"

namespace {

constexpr int PANEL_BLOCKS = tEpdcConfig::PORT_COUNT;

void readPlatform(pk_config& c, tXML& xml, const tCfgSection&) {
    bool seen[PANEL_BLOCKS] = {};
    bool moved = false;
    // The first block of a number counts, as a lookup by number would find it.
    for (const tXMLNode& n : xml.select("/ovra/platform/luB3/divev")) {
        const int number = n.attr("number").toIntDef(0);
        if (number < 1 || number > PANEL_BLOCKS || seen[number - 1]) continue;
        seen[number - 1] = true;
        const uint8_t port = static_cast<uint8_t>(number - 1);
        if (n.hasAttr("vcom")) {
            const int16_t vcom = static_cast<int16_t>(n.attrIntDef("vcom", 0));
            moved |= vcom != c.bid_getVcom(port);
            c.bid_setVcom(port, vcom);
        }
        if (n.hasAttr("displayId")) {
            const uint64_t id = n.attr("displayId").toUInt64Def(0);
            moved |= id != c.bid_getDisplayId(port);
            c.bid_setDisplayId(port, id);
        }
    }
    if (!moved) return;
    if (c.bid_write())
        dfi_ovra_log("cfg: panel data of the platform blocks moved into the board record");
    else
        dfi_ovra_log("cfg: panel data of the platform blocks kept until the board record is written");
}

void writePlatform(pk_config&, const tXMLNode& root, const tCfgSection&) {
    const tXMLNode board = cfgElement(root, "platform/luB3");
    for (int number = 1; number <= PANEL_BLOCKS; ++number)
        board.addChildUTF8("divev").setAttrUTF8("number", tString::fromInt(number).c_str());
}

} // namespace

extern const tCfgSection cfgSectionPlatform = {"platform", 8, nullptr, 0, readPlatform, writePlatform};
