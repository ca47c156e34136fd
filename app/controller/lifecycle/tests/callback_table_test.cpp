// The slot order of the callback table is a contract with every component
// and page built against it: a slot that moves breaks them silently.
#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

#include "controller/pk_proxy.h"
#include "core/cfg_structs.h"
#include "core/tParam.h"

namespace {

// Pairs a member's measured byte offset with the slot number it must occupy, and keeps the
// member's name for failure messages.
struct Slot {
    size_t offset;
    size_t slot;
    const char* name;
};

// offsetof measures where the member really sits, n is where it must sit, and #member turns the
// name into text so a failing check can say which member moved.
#define SLOT(n, member) Slot{offsetof(tstPkGeneralMethods, member), n, #member}

TEST(CallbackTable, EverySlotKeepsItsPlace) {
    // The list must count up from 0 without gaps, one entry per member. A member added at the end
    // needs a new entry here and both counts below raised to match.
    const Slot slots[] = {
        SLOT(0, test_deviceIsInTestMode),
        SLOT(1, realtimeActive_ts),
        SLOT(2, showImageToDisplay),
        SLOT(3, instantMessageActiveForFrame),
        SLOT(4, sched_addNewLocalSchedulEntry),
        SLOT(5, getSystemState),
        SLOT(6, sysState_resetGyroData),
        SLOT(7, updateSystemStateMeasurement),
        SLOT(8, updateSystemStateAuxExtended),
        SLOT(9, updateGyroData),
        SLOT(10, updateFastStateMeasurement),
        SLOT(11, setGlobalPosistion),
        SLOT(12, retrieveFbContent),
        SLOT(13, getCurrentSchedule),
        SLOT(14, daylyUpdateTime),
        SLOT(15, getKeyInfo),
        SLOT(16, getKeyUsageStr),
        SLOT(17, pcdi_getCfg),
        SLOT(18, pcdi_setCfg),
        SLOT(19, srvConn_get),
        SLOT(20, dispCfg_getCopy),
        SLOT(21, addDeviceEvent),
        SLOT(22, addDeviceEventDelayed),
        SLOT(23, system_getDeviceName),
        SLOT(24, usb_getDevice),
        SLOT(25, usb_getKnownDevice),
        SLOT(26, opMode),
        SLOT(27, heating_enable),
        SLOT(28, workDir),
        SLOT(29, sysImgDir),
        SLOT(30, versionInformation),
        SLOT(31, auxCntrl_getCfg),
        SLOT(32, auxCntrl_setCfg),
        SLOT(33, getSchedulerState),
        SLOT(34, getFrameList),
        SLOT(35, setFallbackConfig),
        SLOT(36, getFallbackConfig),
        SLOT(37, getParam),
        SLOT(38, getDefaultLogicalDisplay),
        SLOT(39, get_globalInt),
        SLOT(40, set_globalInt),
        SLOT(41, get_globalBool),
        SLOT(42, set_globalBool),
        SLOT(43, getBasicConfig),
        SLOT(44, getHwCfg),
        SLOT(45, setHwCfg),
        SLOT(46, getUpdateParameter),
        SLOT(47, setUpdateParameter),
        SLOT(48, getDabConfig),
        SLOT(49, setDabConfig),
        SLOT(50, dab_getMetrics),
        SLOT(51, getEpdcConfig),
        SLOT(52, bid_setEpdcConfig),
        SLOT(53, getEpdcOpCfg),
        SLOT(54, setEpdcOpCfg),
        SLOT(55, autoLoadWaveform),
        SLOT(56, epdc_autoLoadVcom),
        SLOT(57, sleep_getOptions),
        SLOT(58, sleep_setOptions),
        SLOT(59, getVersion),
        SLOT(60, handleJsonTelegram),
        SLOT(61, protHandler),
        SLOT(62, getGeneralDeviceConfig),
        SLOT(63, setGeneralDeviceConfig),
        SLOT(64, listAvailableImages),
        SLOT(65, listSystemImages),
        SLOT(66, saveConfig),
        SLOT(67, getDeviceSerial),
        SLOT(68, getFreeRam_percent),
        SLOT(69, tts_updateTtsTextForImage),
        SLOT(70, getVhcm),
        SLOT(71, setVhcm),
        SLOT(72, getAssignedVhcmImage),
        SLOT(73, getAssignedReferenceImage),
        SLOT(74, assignImageToRefImage),
        SLOT(75, removeVhcmAssignement),
        SLOT(76, getImageUidList),
        SLOT(77, refreshTracing),
        SLOT(78, getImageChainList),
        SLOT(79, getImageInImageChain),
        SLOT(80, getChainIndex),
        SLOT(81, timeslots_get),
        SLOT(82, timeslots_set),
        SLOT(83, getCalamityModeConfig),
        SLOT(84, enterEmergencyMode),
        SLOT(85, addToEmergencyMode),
        SLOT(86, leaveEmergencyMode),
        SLOT(87, kq_demo),
        SLOT(88, ditheringRequired),
        SLOT(89, sync_displayContent),
        SLOT(90, notifyTraffic),
        SLOT(91, trafficTimeoutOccured),
        SLOT(92, networkInterfacePresent),
        SLOT(93, getNetworkInterface),
        SLOT(94, getRotationForPort),
        SLOT(95, getParamByStr),
        SLOT(96, getVolumeMultiplierForDevice),
        SLOT(97, onIlluminationStateChanged),
        SLOT(98, illumination_activate),
        SLOT(99, getLogConfig),
        SLOT(100, getRemoteImageList),
        SLOT(101, proc_refreshProcessState),
        SLOT(102, proc_getThreadState),
        SLOT(103, getApplicationRam),
        SLOT(104, selectSwConfigAndDeviceRotation),
        SLOT(105, audio_getConfig),
        SLOT(106, audio_setConfig),
        SLOT(107, getSysEnv),
        SLOT(108, setSysEnv),
        SLOT(109, audio_play),
        SLOT(110, enterHighPowerMode),
        SLOT(111, leaveHighPowerMode),
        SLOT(112, gpioHold),
        SLOT(113, enaEth0),
        SLOT(114, enableBBB3V),
        SLOT(115, enableUsbHub),
        SLOT(116, enableMobileWake),
        SLOT(117, enableAudioAmplifier),
        SLOT(118, unmuteAudioAmplifier),
        SLOT(119, enableEpdc),
        SLOT(120, get_enableBBB3V),
        SLOT(121, get_enableUsbHub),
        SLOT(122, get_mobileWake),
        SLOT(123, get_enableAudioAmplifier),
        SLOT(124, get_unmuteAudioAmplifier),
        SLOT(125, getMobileConfig),
        SLOT(126, setMobileConfig),
        SLOT(127, getMobileState),
        SLOT(128, mobile_getOperatorList),
        SLOT(129, enableMobileDevice),
        SLOT(130, get_enableMobileDevice),
        SLOT(131, events_addEvent_),
        SLOT(132, clearEvents),
        SLOT(133, getEventList),
        SLOT(134, getBufferedImage),
        SLOT(135, imgBuf_getFrambufferForFile_ts),
        SLOT(136, clearFramebuffer),
        SLOT(137, userPwIsSafe),
        SLOT(138, cfg_authorizeUser),
        SLOT(139, user_changePassword),
        SLOT(140, user_ChangeUserName),
        SLOT(141, user_add),
        SLOT(142, user_remove),
        SLOT(143, user_setRight),
        SLOT(144, user_setRole),
        SLOT(145, user_hasRight),
        SLOT(146, user_isAdmin),
        SLOT(147, user_isLu),
        SLOT(148, getTimeValid),
        SLOT(149, fileRemove),
        SLOT(150, removeFiles),
        SLOT(151, saveFile),
        SLOT(152, filePresent),
        SLOT(153, getFileContent),
        SLOT(154, retrieveFile),
        SLOT(155, getFileConfig),
        SLOT(156, setFileConfig),
        SLOT(157, getCurrentImage),
        SLOT(158, events_count),
        SLOT(159, cfg_takeServerConfig),
        SLOT(160, cfg_checksum),
        SLOT(161, device_setName),
        SLOT(162, cfg_deviceRotation),
        SLOT(163, img_configChanged),
        SLOT(164, time_setFromExternalSource),
        SLOT(165, statistics_getServerFigures),
        SLOT(166, getImageInfo),
        SLOT(167, addImageInfo),
        SLOT(168, refreshImgInfoList),
        SLOT(169, saveImageInfo),
        SLOT(170, refreshLcd),
        SLOT(171, setCentralSchedules_ts),
        SLOT(172, checksumSchedules_lockSchdCent),
    };
    // This guards the list itself. An entry dropped from it would otherwise go unnoticed, because
    // the loop checks only the entries that are present: slots 0 to 172 make 173.
    ASSERT_EQ(sizeof(slots) / sizeof(slots[0]), 173u);
    // The struct must be exactly 173 function-pointer sizes. A member added anywhere, or padding
    // between members, fails here even when every listed slot still matches.
    EXPECT_EQ(sizeof(tstPkGeneralMethods), 173 * sizeof(void (*)()));
    // Each offset must equal the slot times the pointer size, for example getSystemState at slot 5
    // sits at byte 40 with 8-byte pointers. The streamed name tells which member moved.
    for (const Slot& s : slots) EXPECT_EQ(s.offset, s.slot * sizeof(void (*)())) << s.name;
}

// The file store's slot carries who sent the file: a component built
// against the older shape must not compile.
static_assert(std::is_same<decltype(tstPkGeneralMethods::saveFile),
                           bool (*)(tBlob*, const tString&, bool, teFileSource)>::value,
              "saveFile takes the sender");

TEST(CallbackTable, FreshTableHasNoSlotSet) {
    // A const object without an initialiser compiles only because the type initialises its members
    // by default. One early slot and one late slot are sampled for null.
    const tstPkGeneralMethods table;
    EXPECT_EQ(table.getSystemState, nullptr);
    EXPECT_EQ(table.setFileConfig, nullptr);
}

// Without a controller every facade answers its neutral value and touches
// nothing.
TEST(CallbackTable, FacadesAnswerDefaultsWithoutController) {
    // No pk_proxy is alive in this test, so each static facade must answer its fallback without
    // dereferencing a controller.
    EXPECT_FALSE(pk_proxy::test_deviceIsInTestMode());
    EXPECT_FALSE(pk_proxy::addDeviceEvent(PK_EVENT_SOFT_EXIT, tStringList()));
    EXPECT_FALSE(pk_proxy::addDeviceEventDelayed(PK_EVENT_SOFT_EXIT, tStringList(), 5));
    EXPECT_TRUE(pk_proxy::getCurrentSchedule().empty());
    // Unlike the other numeric facades, this fallback is not zero: 46800 is pinned as the value
    // used without a controller.
    EXPECT_EQ(pk_proxy::daylyUpdateTime(), 46800);
    EXPECT_EQ(pk_proxy::getDefaultLogicalDisplay(), 0);
    EXPECT_TRUE(pk_proxy::getCurrentImage().empty());
    EXPECT_FALSE(pk_proxy::trafficTimeoutOccured());
    EXPECT_EQ(pk_proxy::opMode(), PK_OPMODE_NORMAL);
    EXPECT_FALSE(pk_proxy::sleep_getOptions().userEnabled);
    EXPECT_EQ(pk_proxy::get_globalInt(CFG_INT_IMG_BUFFER_COUNT), 0);
    EXPECT_FALSE(pk_proxy::get_globalBool(CFG_BOOL_NUAN_LIVE));
    tBasicConfig basic;
    // false tells the caller that no configuration was supplied.
    EXPECT_FALSE(pk_proxy::getBasicConfig(&basic));
    tEnvironment env;
    EXPECT_FALSE(pk_proxy::getSysEnv(&env));
    EXPECT_TRUE(pk_proxy::getImageUidList().empty());
    EXPECT_EQ(pk_proxy::getApplicationRam(), 0u);
    EXPECT_TRUE(pk_proxy::getThreadNameById(1).empty());
    tSystemState state;
    // cpuLoad is seeded with 77 so the check below can tell that getSystemState left the struct
    // untouched rather than zeroing it.
    state.cpuLoad = 77;
    pk_proxy::getSystemState(&state);
    EXPECT_EQ(state.cpuLoad, 77);
}

} // namespace
