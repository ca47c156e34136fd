// The device's identity and position.  Its name is held by the protocol
// base, so it is read and written between the two halves of the table.
#include "config/cfg_section.h"

namespace {

const tCfgAttr kDevice[] = {
    CFG_ROW("device", "address", deviceAddress, 1),
    tCfgAttr{"device", "timezone", tCfgType::Text, CFG_REF(timezone), 0, "Europe/Berlin", false, 0, 0, false, true},
    // name
    CFG_ROW("device", "posLat", position.latitude, 51),
    // The longitude belongs to the latitude: without one, both take their defaults.
    tCfgAttr{"device", "posLong", tCfgType::Float, CFG_REF(position.longitude), 13, "", false, 0, 0, false, false,
             "posLat"},
};
constexpr size_t NAME_POSITION = 2;

void readDevice(pk_config& c, tXML& xml, const tCfgSection& self) {
    cfgReadAttrs(c, xml, self.attrs, self.attrCount);
    c.device_setName(xml.first("/ovra/device").attrUTF8("name"));
}

void writeDevice(pk_config& c, const tXMLNode& root, const tCfgSection& self) {
    cfgWriteAttrs(c, root, self.attrs, NAME_POSITION);
    cfgElement(root, "device").setAttrUTF8("name", c.device_getName().c_str());
    cfgWriteAttrs(c, root, self.attrs + NAME_POSITION, self.attrCount - NAME_POSITION);
}

} // namespace

extern const tCfgSection cfgSectionDevice = {"device", 7, kDevice, sizeof kDevice / sizeof kDevice[0], readDevice,
                                             writeDevice};
