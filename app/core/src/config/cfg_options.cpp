// Global options: 16 named switches and 15 named integers with fixed
// bounds.  The bounds are not kept in the file; the setter enforces them.
#include "config/cfg_section.h"

namespace {

// One switch: its attribute name in the file and the value cfgOptionsInitial gives it.
struct tOptionBool {
    const char* name;
    bool initial;
};
// One integer option. The group is only written, never matched on read. min and max are copied
// into optionInt by cfgOptionsInitial.
struct tOptionInt {
    const char* group;
    const char* name;
    int32_t initial, min, max;
};

// A row's position is its index into optionBool. The array is sized by CFG_BOOL_COUNT, so more
// rows than that fail to compile.
const tOptionBool kBools[CFG_BOOL_COUNT] = {
    {"epdcParallelUpdate", true},
    {"epdcStayPowered", true},
    {"epdcClearScreenAlsoOnNotInvolvedDisplays", false},
    {"showFootnoteDescription", false},
    {"removeRealtimeImageOnFallback", true},
    {"saveAllImages", false},
    {"removeRealtimeTtsOnFallback", true},
    {"removeRealtimeVhciTtsOnFallback", true},
    {"webNewImageSlideshowKeyEna", true},
    {"pwrSleepOnLowVoltage", false},
    {"auxSX1509InvertPin1And2", true},
    {"simTemp", false},
    {"testDemoKq", false},
    {"eth0Ena", true},
    {"nuanLive", false},
    {"pcdiUseKeepAlive", true},
};

// A row's position is its index into optionInt. Each initial value lies within its min and max.
const tOptionInt kInts[CFG_INT_COUNT] = {
    {"epdc", "imgBufferCount", 50, 10, 100},
    {"pcdi", "visuallyHandycappedModeActivationTime", 0, 0, 20},
    {"epdc", "partialUpdateCompleteUpdateEvery", 10, 0, 30000},
    {"system", "keyStrokeActivationTimeForVisuallyHandicappedMode", 3, 1, 60},
    {"system", "ActiveTimeOfVisuallyHandicappedMode", 15, 1, 300},
    {"system", "svgTraceLevel", 0, -1, 10},
    {"system", "pngTraceLevel", 1, -1, 5},
    {"system", "dabTraceLevel", 1, 0, 7},
    {"system", "slideshowFrame", 0, 0, 255},
    {"test", "testTempD1", 25, -25, 70},
    {"test", "testTempD2", 25, -25, 70},
    {"test", "testTempD3", 25, -25, 70},
    {"test", "testTempD4", 25, -25, 70},
    {"test", "testWfId", -1, -1, 7},
    {"test", "testWfTempOffset", 0, -50, 50},
};

// The elements are walked once and matched by name; a name that is
// repeated takes its first element.
void readOptions(pk_config& c, tXML& xml, const tCfgSection&) {
    tCfgValues& v = cfgValues(c);
    bool seenBool[CFG_BOOL_COUNT] = {};
    // Only elements that carry both a name and a value are considered.
    for (const tXMLNode& n : xml.select("/ovra/options/optionBool[@name and @value]")) {
        const tString name = n.attr("name");
        for (int i = 0; i < CFG_BOOL_COUNT; ++i) {
            // seenBool keeps the first element of a repeated name. Later ones are skipped.
            if (seenBool[i] || name != kBools[i].name) continue;
            seenBool[i] = true;
            const tString value = n.attr("value").trim();
            // Only "true" or "1", after trimming, give true. Any other text, such as "yes", gives
            // false.
            v.optionBool[i] = value == "true" || value == "1";
        }
    }
    bool seenInt[CFG_INT_COUNT] = {};
    // Integer options are matched by name alone; the group attribute plays no part.
    for (const tXMLNode& n : xml.select("/ovra/options/optionInt[@name and @value]")) {
        const tString name = n.attr("name");
        for (int i = 0; i < CFG_INT_COUNT; ++i) {
            if (seenInt[i] || name != kInts[i].name) continue;
            seenInt[i] = true;
            const tString text = n.attr("value");
            // Unreadable text falls back to the option's initial value.
            int value = text.toIntDef(kInts[i].initial);
            // The fallback cannot be told from a file that really holds the initial value, so the
            // text is compared with it. For imgBufferCount, "abc" gives 50, which does not equal
            // "abc", so a log line is written. " 50 " trims to "50" and is not logged.
            if (value == kInts[i].initial && text.trim() != tString::fromInt(value))
                dfi_ovra_log("cfg: option %s \"%s\" is no number", kInts[i].name, text.c_str());
            // The value is stored as parsed. This reader does not compare it with min or max.
            v.optionInt[i].value = value;
        }
    }
}

// Every option is written in table order, switches first, whatever the file held. Options missing
// from the file come back with their current values.
void writeOptions(pk_config& c, const tXMLNode& root, const tCfgSection&) {
    const tCfgValues& v = cfgValues(c);
    tXMLNode options = root.addChildUTF8("options");
    for (int i = 0; i < CFG_BOOL_COUNT; ++i) {
        tXMLNode n = options.addChildUTF8("optionBool");
        n.setAttrUTF8("name", kBools[i].name);
        n.setAttrUTF8("value", v.optionBool[i] ? "true" : "false");
    }
    for (int i = 0; i < CFG_INT_COUNT; ++i) {
        tXMLNode n = options.addChildUTF8("optionInt");
        n.setAttrUTF8("group", kInts[i].group);
        n.setAttrUTF8("name", kInts[i].name);
        // Each integer element also gets its group, though readOptions ignores it.
        n.setAttrUTF8("value", tString::fromInt(v.optionInt[i].value).c_str());
    }
}

} // namespace

// Sets every switch and integer to its initial value and stores each integer's bounds beside it.
void cfgOptionsInitial(tCfgValues& v) {
    for (int i = 0; i < CFG_BOOL_COUNT; ++i) v.optionBool[i] = kBools[i].initial;
    for (int i = 0; i < CFG_INT_COUNT; ++i) v.optionInt[i] = {kInts[i].initial, kInts[i].min, kInts[i].max};
}

// There is no table; readOptions and writeOptions handle both element lists.
extern const tCfgSection cfgSectionOptions = {"options", 3, nullptr, 0, readOptions, writeOptions};
