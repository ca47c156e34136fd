// The central server connection and the images shown when its realtime
// content times out.
#include "config/cfg_section.h"

namespace {

const tCfgAttr kServer[] = {
    tCfgAttr{"serverConnection", "server", tCfgType::Text, CFG_REF(server.server), 0, tServerConn::DEFAULT_SERVER,
             false, 0, 0, false, true},
    CFG_ROW("serverConnection", "port", server.port, tServerConn::DEFAULT_PORT),
    CFG_ROW("serverConnection", "rtFrame", server.rtFrame, 0),
    CFG_ROW("serverConnection", "fbEna", fallback.srvConnFbEna, 0),
};
constexpr size_t FB_ENA_ROW = 3;

void readServer(pk_config& c, tXML& xml, const tCfgSection& self) {
    cfgReadAttrs(c, xml, self.attrs, self.attrCount);
    tCfgValues& v = cfgValues(c);
    const tXMLNode s = xml.first("/ovra/serverConnection");
    // Only an explicit "false" turns the connection off.
    v.server.ena = !(s && s.hasAttr("ena") && s.attr("ena") == "false");
    v.fallback.srvConnRtImages.clear();
    for (const tXMLNode& n : xml.select("/ovra/serverConnection/fbRtImg"))
        v.fallback.srvConnRtImages.push_back(n.attrUTF8("img"));
}

void writeServer(pk_config& c, const tXMLNode& root, const tCfgSection& self) {
    const tCfgValues& v = cfgValues(c);
    cfgWriteAttrs(c, root, self.attrs, FB_ENA_ROW);
    const tXMLNode s = cfgElement(root, "serverConnection");
    s.setAttrUTF8("ena", v.server.ena ? "true" : "false");
    cfgWriteAttrs(c, root, self.attrs + FB_ENA_ROW, self.attrCount - FB_ENA_ROW);
    // Every image, however many: no count is stored that could wrap.
    for (const tString& img : v.fallback.srvConnRtImages) s.addChildUTF8("fbRtImg").setAttrUTF8("img", img.c_str());
}

} // namespace

extern const tCfgSection cfgSectionServer = {"serverConnection", 8, kServer, sizeof kServer / sizeof kServer[0],
                                             readServer, writeServer};
