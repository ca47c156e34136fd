// Power fail: the images shown when the supply drops below the activation
// voltage.
#include "config/cfg_section.h"

namespace {

const tCfgAttr kPowerFail[] = {
    CFG_ROW("powerFail", "ena", fallback.powerFailEna, 0),
    CFG_ROW("powerFail", "activationVoltage", fallback.activationVoltage, 11800),
};

void readPowerFail(pk_config& c, tXML& xml, const tCfgSection& self) {
    cfgReadAttrs(c, xml, self.attrs, self.attrCount);
    tStringList& images = cfgValues(c).fallback.powerFailImages;
    images.clear();
    for (const tXMLNode& n : xml.select("/ovra/powerFail/fbImg[@img]")) images.push_back(n.attrUTF8("img"));
}

void writePowerFail(pk_config& c, const tXMLNode& root, const tCfgSection& self) {
    cfgWriteAttrs(c, root, self.attrs, self.attrCount);
    const tXMLNode p = cfgElement(root, "powerFail");
    // Every image, however many: no count is stored that could wrap.
    for (const tString& img : cfgValues(c).fallback.powerFailImages)
        p.addChildUTF8("fbImg").setAttrUTF8("img", img.c_str());
}

} // namespace

extern const tCfgSection cfgSectionPowerFail = {"powerFail", 10, kPowerFail, sizeof kPowerFail / sizeof kPowerFail[0],
                                                readPowerFail, writePowerFail};
