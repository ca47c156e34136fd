// The awake time slots, held by the server's configuration message.
#include "config/cfg_section.h"

namespace {

// Only the trimmed text "true" or "1" turns a flag on. Missing or other text is off.
bool slotFlagOn(const tString& text) {
    const tString t = text.trim();
    return t == "true" || t == "1";
}

// A missing or unreadable attribute counts as 0 seconds. A negative value wraps to a large
// unsigned one.
uint32_t secondsOf(const tXMLNode& n, const char* name) {
    return static_cast<uint32_t>(n.attrIntDef(name, 0));
}

void readTimeSlots(pk_config& c, tXML& xml, const tCfgSection&) {
    // The file replaces the slots: a second read must not add them again.
    while (c.timeSlot_remove_ts(0)) {
    }
    for (const tXMLNode& n : xml.select("/ovra/timeSlots/timeSlot")) {
        const tString name = n.attrUTF8("name");
        // Slots are added in file order. The first refused add ends the read, so every later slot
        // is dropped too.
        if (!c.timeSlot_add_ts(name, secondsOf(n, "start"), secondsOf(n, "stop"), slotFlagOn(n.attr("dabActive")),
                               slotFlagOn(n.attr("mobileActive")))) {
            dfi_ovra_log("cfg: time slot \"%s\" and later ones dropped, the list is full", name.c_str());
            return;
        }
    }
}

// Slots are fetched by index until timeSlot_get_ts fails. The two activity bits are written back
// as the flags readTimeSlots reads.
void writeTimeSlots(pk_config& c, const tXMLNode& root, const tCfgSection&) {
    const tXMLNode list = cfgElement(root, "timeSlots");
    tTimeSlot slot;
    for (unsigned i = 0; c.timeSlot_get_ts(i, &slot); ++i) {
        const tXMLNode n = list.addChildUTF8("timeSlot");
        n.setAttrUTF8("name", slot.name().c_str());
        n.setAttrUTF8("start", tString::fromInt(slot.start()).c_str());
        n.setAttrUTF8("stop", tString::fromInt(slot.stop()).c_str());
        n.setAttrUTF8("dabActive", slot.activity() & tTimeSlot::ACT_DAB ? "true" : "false");
        n.setAttrUTF8("mobileActive", slot.activity() & tTimeSlot::ACT_MOBILE ? "true" : "false");
    }
}

} // namespace

// Read at step 7, after update and schedule at step 6.
extern const tCfgSection cfgSectionTimeSlots = {"timeSlots", 7, nullptr, 0, readTimeSlots, writeTimeSlots};
