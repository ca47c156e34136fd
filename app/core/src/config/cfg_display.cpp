// The display configuration: hardware and software selection, device
// rotation, default logical display and the frames.
#include "config/cfg_section.h"

namespace {

void readDisplay(pk_config& c, tXML& xml, const tCfgSection&) {
    const tXMLNode dc = xml.first("/ovra/displayConfig");
    const uint16_t hw = dc.hasAttr("hw") ? uint16_t(dc.attrIntDef("hw", -1)) : c.bid_getHardwareConfigIndex();
    {
        tLockGuard lock(cfgDisplayLock(c), "cfg read");
        tDisplayConfig& model = cfgDisplayModel(c);
        if (!model.selectHwConfig(hw)) model.selectHwConfig(0);
    }
    c.dispCfg_selectSwConfigAndDeviceRotation_ts(uint16_t(dc.attrIntDef("defaultDispArray", 0)),
                                                 uint16_t(dc.attrIntDef("sw", -1)), int8_t(dc.attrIntDef("rot", 0)),
                                                 false);
    for (const tXMLNode& f : xml.select("/ovra/displayConfig/frame")) {
        auto u16 = [&f](const char* name, int64_t def) { return uint16_t(f.attrIntDef(name, def)); };
        if (!c.frm_change_ts(f.attrUTF8("name"), u16("left", 0), u16("top", 0), u16("width", 0), u16("height", 0),
                             u16("id", 0), u16("logDisp", 0), u16("rtTo", 120))) {
            dfi_ovra_log("cfg: frame list full, further frames ignored");
            break;
        }
    }
}

void writeDisplay(pk_config& c, const tXMLNode& root, const tCfgSection&) {
    tXMLNode dc = root.addChildUTF8("displayConfig");
    {
        tLockGuard lock(cfgDisplayLock(c), "cfg write");
        tDisplayConfig& model = cfgDisplayModel(c);
        if (c.getDefaultLogicalDisplay() >= model.checkIntegrity()) c.setDefaultLogicalDisplay(0);
        dc.setAttrUTF8("sw", tString::fromInt(model.selectedSwConfig_Idx()).c_str());
    }
    dc.setAttrUTF8("rot", tString::fromInt(c.deviceRotation()).c_str());
    dc.setAttrUTF8("defaultDispArray", tString::fromInt(c.getDefaultLogicalDisplay()).c_str());
    for (unsigned i = 0, n = c.frm_count(); i < n; ++i) {
        const tFrame f = c.frm_get(i);
        tXMLNode e = dc.addChildUTF8("frame");
        e.setAttrUTF8("name", f.name.c_str());
        e.setAttrUTF8("left", tString::fromInt(f.left).c_str());
        e.setAttrUTF8("top", tString::fromInt(f.top).c_str());
        e.setAttrUTF8("width", tString::fromInt(f.width).c_str());
        e.setAttrUTF8("height", tString::fromInt(f.height).c_str());
        e.setAttrUTF8("id", tString::fromInt(f.id).c_str());
        e.setAttrUTF8("logDisp", tString::fromInt(f.logicalDisplay).c_str());
        // Kept for the server: the configuration checksum the sign reports
        // covers each frame's time-out (protocol version 3 on), and a value
        // back at 120 after a restart would make it differ from the one the
        // server set.  The realtime check itself always waits 120 s.
        e.setAttrUTF8("rtTo", tString::fromInt(f.realtimeTimeout_s).c_str());
    }
}

} // namespace

extern const tCfgSection cfgSectionDisplay = {"displayConfig", 5, nullptr, 0, readDisplay, writeDisplay};
