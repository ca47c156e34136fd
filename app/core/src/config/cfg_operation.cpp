// Operation mode, slide-show interval and heating mode.  The server's
// configuration message holds them, so they are read and written through
// its accessors rather than a table.
#include "config/cfg_section.h"

namespace {

void readOperation(pk_config& c, tXML& xml, const tCfgSection&) {
    const tXMLNode op = xml.first("/ovra/operation");
    c.setOperationMode(static_cast<uint8_t>(op.attrIntDef("mode", 0)));
    c.setSlideShowInterval_s(static_cast<uint16_t>(op.attrIntDef("slideshowInterval_sec", 0)));
}

void writeOperation(pk_config& c, const tXMLNode& root, const tCfgSection&) {
    const tXMLNode op = cfgElement(root, "operation");
    op.setAttrUTF8("mode", tString::fromInt(c.getOperationMode()).c_str());
    op.setAttrUTF8("slideshowInterval_sec", tString::fromInt(c.getSlideShowInterval_s()).c_str());
}

void readHeating(pk_config& c, tXML& xml, const tCfgSection&) {
    c.setHeatingMode(static_cast<uint8_t>(xml.first("/ovra/heating").attrIntDef("mode", 1)));
}

void writeHeating(pk_config& c, const tXMLNode& root, const tCfgSection&) {
    cfgElement(root, "heating").setAttrUTF8("mode", tString::fromInt(c.getHeatingMode()).c_str());
}

} // namespace

extern const tCfgSection cfgSectionOperation = {"operation", 8, nullptr, 0, readOperation, writeOperation};
extern const tCfgSection cfgSectionHeating = {"heating", 8, nullptr, 0, readHeating, writeHeating};
