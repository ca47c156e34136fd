// Test settings: the echo switch and the e-paper controller's register test.
#include "config/cfg_section.h"

namespace {

const tCfgAttr kTest[] = {
    CFG_ROW("test", "echo", testEcho, 0),
    CFG_TEXT("test/epdcRegTest", CFG_TEXT_NODE, epdcRegTest, "", false),
};

} // namespace

extern const tCfgSection cfgSectionTest = {"test", 9, kTest, 2, nullptr, nullptr};
