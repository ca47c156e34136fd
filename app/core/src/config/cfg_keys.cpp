// The twelve keys: what each does, on which edge, on which logical display.
// Values from the file are kept as they stand, also a usage or event the
// program has no meaning for (the key then does nothing and the file keeps
// it); the setters check what the program itself sets.
#include "config/cfg_section.h"

namespace {

void readKeys(pk_config& c, tXML& xml, const tCfgSection&) {
    tCfgKey* keys = cfgValues(c).keys;
    bool usageSeen[tCfgValues::KEY_COUNT] = {}, eventSeen[tCfgValues::KEY_COUNT] = {},
         dispSeen[tCfgValues::KEY_COUNT] = {};
    for (const tXMLNode& key : xml.select("/ovra/keys/key[@idx]")) {
        const int64_t idx = key.attrIntDef("idx", -1);
        if (idx < 0 || idx >= tCfgValues::KEY_COUNT) continue;
        const int i = int(idx);
        if (!usageSeen[i] && key.hasAttr("usage")) {
            usageSeen[i] = true;
            keys[i].usage = int32_t(key.attrIntDef("usage", PK_KEY_USAGE_NONE));
        }
        if (!eventSeen[i] && key.hasAttr("event")) {
            eventSeen[i] = true;
            keys[i].event = int32_t(key.attrIntDef("event", PK_KEY_EVENT_UP));
        }
        if (!dispSeen[i] && key.hasAttr("logDisp")) {
            dispSeen[i] = true;
            keys[i].logDisp = uint16_t(key.attrIntDef("logDisp", 0));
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
