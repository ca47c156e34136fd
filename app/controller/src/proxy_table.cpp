// The callback table the components receive.  Slots whose component or
// facade is not part of this version stay null; a component that calls
// them arrives together with them.
#include "controller/pk_proxy.h"

// All entries are called without an object, for example pk_proxy::addDeviceEvent(...) in the
// tests. methods_ is filled in place, and the slots not named here are left as they are.
void pk_proxy::fillMethods() {
    tstPkGeneralMethods& m = methods_;
    m.test_deviceIsInTestMode = &pk_proxy::test_deviceIsInTestMode;
    m.getSystemState = &pk_proxy::getSystemState;
    m.getCurrentSchedule = &pk_proxy::getCurrentSchedule;
    m.daylyUpdateTime = &pk_proxy::daylyUpdateTime;
    m.srvConn_get = &pk_proxy::srvConn_get;
    m.dispCfg_getCopy = &pk_proxy::dispCfg_getCopy;
    // Both event slots lead to queueEvent, so a component may queue from its own thread. They
    // return false while no controller exists.
    m.addDeviceEvent = &pk_proxy::addDeviceEvent;
    m.addDeviceEventDelayed = &pk_proxy::addDeviceEventDelayed;
    m.saveConfig = &pk_proxy::saveConfig;
    m.getTimeValid = &pk_proxy::getTimeValid;
    m.usb_getDevice = &pk_proxy::usb_getDevice;
    m.usb_getKnownDevice = &pk_proxy::usb_getKnownDevice;
    m.opMode = &pk_proxy::opMode;
    m.workDir = &pk_proxy::workDir;
    m.sysImgDir = &pk_proxy::sysImgDir;
    m.auxCntrl_getCfg = &pk_proxy::auxCntrl_getCfg;
    m.getFrameList = &pk_proxy::getFrameList;
    m.setFallbackConfig = &pk_proxy::setFallbackConfig;
    m.getFallbackConfig = &pk_proxy::getFallbackConfig;
    m.get_globalInt = &pk_proxy::get_globalInt;
    m.set_globalInt = &pk_proxy::set_globalInt;
    m.get_globalBool = &pk_proxy::get_globalBool;
    m.set_globalBool = &pk_proxy::set_globalBool;
    m.getBasicConfig = &pk_proxy::getBasicConfig;
    m.getHwCfg = &pk_proxy::getHwCfg;
    m.getDabConfig = &pk_proxy::getDabConfig;
    m.setDabConfig = &pk_proxy::setDabConfig;
    m.getEpdcConfig = &pk_proxy::getEpdcConfig;
    m.getEpdcOpCfg = &pk_proxy::getEpdcOpCfg;
    m.setEpdcOpCfg = &pk_proxy::setEpdcOpCfg;
    m.sleep_getOptions = &pk_proxy::sleep_getOptions;
    m.sleep_setOptions = &pk_proxy::sleep_setOptions;
    // Gives an empty list when the file list is absent.
    m.getImageUidList = &pk_proxy::getImageUidList;
    m.timeslots_get = &pk_proxy::timeslots_get;
    m.timeslots_set = &pk_proxy::timeslots_set;
    m.getCalamityModeConfig = &pk_proxy::getCalamityModeConfig;
    m.networkInterfacePresent = &pk_proxy::networkInterfacePresent;
    m.getNetworkInterface = &pk_proxy::getNetworkInterface;
    m.getLogConfig = &pk_proxy::getLogConfig;
    m.proc_refreshProcessState = &pk_proxy::proc_refreshProcessState;
    m.proc_getThreadState = &pk_proxy::proc_getThreadState;
    m.getApplicationRam = &pk_proxy::getApplicationRam;
    m.audio_getConfig = &pk_proxy::audio_getConfig;
    m.audio_setConfig = &pk_proxy::audio_setConfig;
    m.getSysEnv = &pk_proxy::getSysEnv;
    m.setSysEnv = &pk_proxy::setSysEnv;
    m.audio_play = &pk_proxy::audio_play;
    m.gpioHold = &pk_proxy::gpioHold;
    m.enableUsbHub = &pk_proxy::enableUsbHub;
    m.get_enableUsbHub = &pk_proxy::get_enableUsbHub;
    m.get_mobileWake = &pk_proxy::get_mobileWake;
    m.get_enableAudioAmplifier = &pk_proxy::get_enableAudioAmplifier;
    m.get_unmuteAudioAmplifier = &pk_proxy::get_unmuteAudioAmplifier;
    m.setMobileConfig = &pk_proxy::setMobileConfig;
    m.get_enableMobileDevice = &pk_proxy::get_enableMobileDevice;
    // The journal slot drops the reference image argument and passes an empty one on.
    m.events_addEvent_ = &pk_proxy::events_addEvent_;
    m.clearEvents = &pk_proxy::clearEvents;
    // getEventList returns false for a null target or a missing journal, and otherwise gives the
    // journal's own result.
    m.getEventList = &pk_proxy::getEventList;
}
