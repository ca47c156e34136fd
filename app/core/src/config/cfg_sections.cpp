// The sections of cfg.xml in the order of the written file.
#include "config/cfg_section.h"

extern const tCfgSection cfgSectionOptions, cfgSectionLang, cfgSectionIllumination, cfgSectionDisplay,
    cfgSectionDevice, cfgSectionTest, cfgSectionSpeech, cfgSectionKeys, cfgSectionImage, cfgSectionGesture,
    cfgSectionBasic, cfgSectionUsers, cfgSectionLcd, cfgSectionCalamity, cfgSectionLog, cfgSectionWifi,
    cfgSectionUpdate, cfgSectionSchedule, cfgSectionServer, cfgSectionMeasuring,
    cfgSectionSleep;
extern const tCfgSection cfgSectionOpenVpn, cfgSectionPcdi, cfgSectionPowerFail, cfgSectionDisplaySync,
    cfgSectionRemoteImages;

namespace {

const tCfgSection* const kSections[] = {
    &cfgSectionOptions, &cfgSectionLang,     &cfgSectionIllumination, &cfgSectionDisplay,
    &cfgSectionDevice,  &cfgSectionUsers,    &cfgSectionLog,          &cfgSectionUpdate,
    &cfgSectionSchedule, &cfgSectionSleep, &cfgSectionMeasuring, &cfgSectionServer, &cfgSectionTest,
    &cfgSectionWifi,
    &cfgSectionOpenVpn,
    &cfgSectionLcd,
    &cfgSectionSpeech,  &cfgSectionKeys,     &cfgSectionImage,        &cfgSectionGesture,
    &cfgSectionPcdi,
    &cfgSectionBasic,
    &cfgSectionPowerFail,
    &cfgSectionDisplaySync,
    &cfgSectionCalamity,
    &cfgSectionRemoteImages,
};

} // namespace

const tCfgSection* const* cfgSections(size_t* count) {
    *count = sizeof kSections / sizeof kSections[0];
    return kSections;
}
