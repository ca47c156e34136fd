// The line display: its station-bus address, idle text, scroll speed and source.
#include "config/cfg_section.h"

namespace {

const tCfgAttr kLcd[] = {
    tCfgAttr{"lcd", "defaultText", tCfgType::Text, CFG_REF(lcdDefaultText), 0, LCD_DEFAULT_TEXT, false, 0, 0, false,
             true},
    CFG_ROW("lcd", "kelosAddr", lcdKelosAddress, 8),
    CFG_ROW("lcd", "scrollSpeed_ms", lcdScrollSpeed_ms, 30),
    CFG_ROW("lcd", "source", lcdSource, 0),
};

} // namespace

extern const tCfgSection cfgSectionLcd = {"lcd", 9, kLcd, sizeof kLcd / sizeof kLcd[0], nullptr, nullptr};
