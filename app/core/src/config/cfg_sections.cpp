// The sections of cfg.xml in the order of the written file.
#include "config/cfg_section.h"

// Declarations with external linkage, so the list below can point at sections defined with extern
// const.
extern const tCfgSection cfgSectionOptions, cfgSectionLang, cfgSectionIllumination, cfgSectionDisplay,
    cfgSectionDevice, cfgSectionTest, cfgSectionSpeech, cfgSectionKeys, cfgSectionImage, cfgSectionGesture,
    cfgSectionBasic, cfgSectionUsers, cfgSectionLcd, cfgSectionCalamity, cfgSectionLog, cfgSectionWifi,
    cfgSectionUpdate, cfgSectionSchedule, cfgSectionServer, cfgSectionMeasuring,
    cfgSectionSleep;
extern const tCfgSection cfgSectionPlatform, cfgSectionOperation, cfgSectionTimeSlots, cfgSectionMobile,
    cfgSectionEpdc, cfgSectionDab, cfgSectionHeating, cfgSectionKelos, cfgSectionRadio;
extern const tCfgSection cfgSectionImageChains, cfgSectionVhcm;
extern const tCfgSection cfgSectionOpenVpn, cfgSectionPcdi, cfgSectionPowerFail, cfgSectionDisplaySync,
    cfgSectionRemoteImages;

namespace {

// This order is the order in which sections are written. Reading order comes from each section's
// readStep instead. For example, wifi (step 3) is written after update (step 6) but read before
// it.
const tCfgSection* const kSections[] = {
    &cfgSectionOptions,    &cfgSectionLang,       &cfgSectionIllumination, &cfgSectionDisplay,
    &cfgSectionOperation,  &cfgSectionDevice,     &cfgSectionTimeSlots,    &cfgSectionImageChains,
    &cfgSectionUsers,      &cfgSectionVhcm,       &cfgSectionLog,          &cfgSectionUpdate,
    &cfgSectionSchedule,   &cfgSectionSleep,      &cfgSectionPlatform,     &cfgSectionMeasuring,
    &cfgSectionServer,     &cfgSectionMobile,     &cfgSectionEpdc,         &cfgSectionDab,
    &cfgSectionHeating,    &cfgSectionKelos,      &cfgSectionTest,         &cfgSectionWifi,
    &cfgSectionOpenVpn,    &cfgSectionRadio,      &cfgSectionLcd,          &cfgSectionSpeech,
    &cfgSectionKeys,       &cfgSectionImage,      &cfgSectionGesture,      &cfgSectionPcdi,
    &cfgSectionBasic,      &cfgSectionPowerFail,  &cfgSectionDisplaySync,  &cfgSectionCalamity,
    &cfgSectionRemoteImages,
};

} // namespace

// count must not be null. It receives the array length, 37 entries here.
const tCfgSection* const* cfgSections(size_t* count) {
    *count = sizeof kSections / sizeof kSections[0];
    return kSections;
}
