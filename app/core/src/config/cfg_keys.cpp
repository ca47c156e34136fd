// The twelve keys: what each does, on which edge, on which logical display.
// Values from the file pass the same checks as the setters, so a key never
// holds a usage or event the program has no meaning for.
#include "config/cfg_section.h"

namespace {

// A number beyond int is no usage or event either.
int keyValue(const tXMLNode& key, const char* name) {
    const int64_t v = key.attrIntDef(name, -1);
    return v < INT32_MIN || v > INT32_MAX ? -1 : int(v);
}

void readKeys(pk_config& c, tXML& xml, const tCfgSection&) {
    bool usageSeen[tCfgValues::KEY_COUNT] = {}, eventSeen[tCfgValues::KEY_COUNT] = {},
         dispSeen[tCfgValues::KEY_COUNT] = {};
    for (const tXMLNode& key : xml.select("/ovra/keys/key[@idx]")) {
        const int64_t idx = key.attrIntDef("idx", -1);
        if (idx < 0 || idx >= tCfgValues::KEY_COUNT) continue;
        const int i = int(idx);
        if (!usageSeen[i] && key.hasAttr("usage")) {
            usageSeen[i] = true;
            c.key_setUsage(i, keyValue(key, "usage"));
        }
        if (!eventSeen[i] && key.hasAttr("event")) {
            eventSeen[i] = true;
            c.key_setEvent(i, keyValue(key, "event"));
        }
        if (!dispSeen[i] && key.hasAttr("logDisp")) {
            dispSeen[i] = true;
            c.key_setLogicalDisplay(i, uint16_t(key.attrIntDef("logDisp", 0)));
        }
    }
}

void writeKeys(pk_config& c, const tXMLNode& root, const tCfgSection&) {
    tXMLNode keys = root.addChildUTF8("keys");
    for (int i = 0; i < tCfgValues::KEY_COUNT; ++i) {
        tXMLNode key = keys.addChildUTF8("key");
        key.setAttrUTF8("idx", tString::fromInt(i).c_str());
        key.setAttrUTF8("usage", tString::fromInt(c.key_getUsage(i)).c_str());
        key.setAttrUTF8("event", tString::fromInt(c.key_getEvent(i)).c_str());
        key.setAttrUTF8("logDisp", tString::fromInt(c.key_getLogicalDisplay(i)).c_str());
    }
}

} // namespace

extern const tCfgSection cfgSectionKeys = {"keys", 10, nullptr, 0, readKeys, writeKeys};
