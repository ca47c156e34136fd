// Temperature measuring: where the panel temperature comes from and how it
// is spread over the displays.
#include "config/cfg_section.h"

namespace {

const tCfgAttr kMeasuring[] = {
    CFG_ROW("measuring/temperature", "spreading", epdc.measTempSpreading, 0),
};

void readMeasuring(pk_config& c, tXML& xml, const tCfgSection& self) {
    cfgReadAttrs(c, xml, self.attrs, self.attrCount);
    // Anything but "ignore" means the sensor on the board.
    const tString source = xml.first("/ovra/measuring/temperature").attr("source");
    cfgValues(c).epdc.measTempSource =
        source == "ignore" ? tEpdcConfig::TEMP_SOURCE_IGNORE : tEpdcConfig::TEMP_SOURCE_BOARD;
}

void writeMeasuring(pk_config& c, const tXMLNode& root, const tCfgSection& self) {
    const tXMLNode t = cfgElement(root, "measuring/temperature");
    t.setAttrUTF8("source", cfgValues(c).epdc.measTempSource == tEpdcConfig::TEMP_SOURCE_IGNORE ? "ignore" : "luB3");
    cfgWriteAttrs(c, root, self.attrs, self.attrCount);
}

} // namespace

extern const tCfgSection cfgSectionMeasuring = {"measuring", 8, kMeasuring, 1, readMeasuring, writeMeasuring};
