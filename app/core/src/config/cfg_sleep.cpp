// Sleep: the user's switch (held by the server's configuration message) and
// the images shown before the sign goes to sleep.
#include "config/cfg_section.h"

namespace {

const tCfgAttr kSleep[] = {
    CFG_ROW("sleep", "fbEna", fallback.sleepFbEna, 0),
};

bool isTrue(const tString& text) {
    const tString t = text.trim();
    return t == "true" || t == "1";
}

void readSleep(pk_config& c, tXML& xml, const tCfgSection& self) {
    c.sleep_setUserEnabled(isTrue(xml.first("/ovra/sleep").attr("userEnabled")));
    cfgReadAttrs(c, xml, self.attrs, self.attrCount);
    tStringList& images = cfgValues(c).fallback.sleepImages;
    images.clear();
    for (const tXMLNode& n : xml.select("/ovra/sleep/fbImg")) images.push_back(n.attrUTF8("img"));
}

void writeSleep(pk_config& c, const tXMLNode& root, const tCfgSection& self) {
    const tXMLNode s = cfgElement(root, "sleep");
    s.setAttrUTF8("userEnabled", c.sleep_getUserEnabled() ? "true" : "false");
    cfgWriteAttrs(c, root, self.attrs, self.attrCount);
    // Every image, however many: no count is stored that could wrap.
    for (const tString& img : cfgValues(c).fallback.sleepImages)
        s.addChildUTF8("fbImg").setAttrUTF8("img", img.c_str());
}

} // namespace

extern const tCfgSection cfgSectionSleep = {"sleep", 8, kSleep, 1, readSleep, writeSleep};
