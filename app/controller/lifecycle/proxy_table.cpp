// The callback table the components receive.
#include "controller/pk_proxy.h"

// Fills methods_, the table of controller entry points that components receive, with members of
// pk_proxy. Components call back into the controller through these slots, so a slot that is not
// assigned here gets no target from this method. Several targets shown elsewhere (getSystemState,
// the update* feeders, onIlluminationStateChanged) reach the instance through pProxy_save and
// return without effect once the destructor has cleared it, which happens right after dab_ is
// deleted.
void pk_proxy::fillMethods() {
    // A reference, so every assignment below writes straight into methods_.
    tstPkGeneralMethods& m = methods_;
    m.test_deviceIsInTestMode = &pk_proxy::test_deviceIsInTestMode;
    // Hands out a copy of state_, taken under stateLock_, with the aux link, power and statistics
    // figures filled in after the lock is released. When no instance is registered or the pointer
    // is null, the caller's record is left untouched.
    m.getSystemState = &pk_proxy::getSystemState;
    m.getCurrentSchedule = &pk_proxy::getCurrentSchedule;
    m.daylyUpdateTime = &pk_proxy::daylyUpdateTime;
    m.pcdi_getCfg = &pk_proxy::pcdi_getCfg;
    m.pcdi_setCfg = &pk_proxy::pcdi_setCfg;
    m.srvConn_get = &pk_proxy::srvConn_get;
    m.dispCfg_getCopy = &pk_proxy::dispCfg_getCopy;
    m.selectSwConfigAndDeviceRotation = &pk_proxy::selectSwConfigAndDeviceRotation;
    // The same entry point the controller itself uses to raise PK_EVENT_TIME_VALID after a clock
    // update and PK_EVENT_REBOOT from the network supervision.
    m.addDeviceEvent = &pk_proxy::addDeviceEvent;
    m.addDeviceEventDelayed = &pk_proxy::addDeviceEventDelayed;
    m.usb_getDevice = &pk_proxy::usb_getDevice;
    m.usb_getKnownDevice = &pk_proxy::usb_getKnownDevice;
    m.opMode = &pk_proxy::opMode;
    m.workDir = &pk_proxy::workDir;
    m.sysImgDir = &pk_proxy::sysImgDir;
    m.auxCntrl_getCfg = &pk_proxy::auxCntrl_getCfg;
    m.auxCntrl_setCfg = &pk_proxy::auxCntrl_setCfg;
    m.getFrameList = &pk_proxy::getFrameList;
    m.setFallbackConfig = &pk_proxy::setFallbackConfig;
    m.getFallbackConfig = &pk_proxy::getFallbackConfig;
    m.getDefaultLogicalDisplay = &pk_proxy::getDefaultLogicalDisplay;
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
    m.saveConfig = &pk_proxy::saveConfig;
    m.getImageUidList = &pk_proxy::getImageUidList;
    // The server link.
    m.setGlobalPosistion = &pk_proxy::setGlobalPosistion;
    m.handleJsonTelegram = &pk_proxy::handleJsonTelegram;
    m.protHandler = &pk_proxy::protHandler;
    m.getDeviceSerial = &pk_proxy::getDeviceSerial;
    m.getCurrentImage = &pk_proxy::getCurrentImage;
    m.events_count = &pk_proxy::events_count;
    m.cfg_takeServerConfig = &pk_proxy::cfg_takeServerConfig;
    m.cfg_checksum = &pk_proxy::cfg_checksum;
    m.device_setName = &pk_proxy::device_setName;
    m.cfg_deviceRotation = &pk_proxy::cfg_deviceRotation;
    m.img_configChanged = &pk_proxy::img_configChanged;
    // Callers always get true from this slot, even when neither the host nor the aux controller
    // accepted the time. The outcome shows only in the log and in the PK_EVENT_TIME_VALID events.
    m.time_setFromExternalSource = &pk_proxy::time_setFromExternalSource;
    m.statistics_getServerFigures = &pk_proxy::statistics_getServerFigures;
    m.getImageInfo = &pk_proxy::getImageInfo;
    m.addImageInfo = &pk_proxy::addImageInfo;
    m.refreshImgInfoList = &pk_proxy::refreshImgInfoList;
    m.saveImageInfo = &pk_proxy::saveImageInfo;
    m.refreshLcd = &pk_proxy::refreshLcd;
    m.refreshTracing = &pk_proxy::refreshTracing;
    m.getImageChainList = &pk_proxy::getImageChainList;
    m.timeslots_get = &pk_proxy::timeslots_get;
    m.timeslots_set = &pk_proxy::timeslots_set;
    m.getCalamityModeConfig = &pk_proxy::getCalamityModeConfig;
    m.notifyTraffic = &pk_proxy::notifyTraffic;
    m.trafficTimeoutOccured = &pk_proxy::trafficTimeoutOccured;
    m.networkInterfacePresent = &pk_proxy::networkInterfacePresent;
    m.getNetworkInterface = &pk_proxy::getNetworkInterface;
    m.getLogConfig = &pk_proxy::getLogConfig;
    m.getRemoteImageList = &pk_proxy::getRemoteImageList;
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
    m.getMobileConfig = &pk_proxy::getMobileConfig;
    m.getMobileState = &pk_proxy::getMobileState;
    m.enableMobileDevice = &pk_proxy::enableMobileDevice;
    m.mobile_getOperatorList = &pk_proxy::mobile_getOperatorList;
    // The same call superviseNetwork uses to record a held-back network reboot, with a one-line
    // sub-list giving the seconds since the last reboot.
    m.events_addEvent_ = &pk_proxy::events_addEvent_;
    m.clearEvents = &pk_proxy::clearEvents;
    m.getEventList = &pk_proxy::getEventList;
    m.imgBuf_getFrambufferForFile_ts = &pk_proxy::imgBuf_getFrambufferForFile_ts;
    m.clearFramebuffer = &pk_proxy::clearFramebuffer;
    m.showImageToDisplay = &pk_proxy::showImageToDisplay;
    m.retrieveFbContent = &pk_proxy::retrieveFbContent;
    m.getBufferedImage = &pk_proxy::getBufferedImage;
    m.bid_setEpdcConfig = &pk_proxy::bid_setEpdcConfig;
    m.heating_enable = &pk_proxy::heating_enable;
    m.enterEmergencyMode = &pk_proxy::enterEmergencyMode;
    m.addToEmergencyMode = &pk_proxy::addToEmergencyMode;
    m.leaveEmergencyMode = &pk_proxy::leaveEmergencyMode;
    m.kq_demo = &pk_proxy::kq_demo;
    m.ditheringRequired = &pk_proxy::ditheringRequired;
    m.getRotationForPort = &pk_proxy::getRotationForPort;
    m.enableEpdc = &pk_proxy::enableEpdc;
    m.fileRemove = &pk_proxy::fileRemove;
    m.removeFiles = &pk_proxy::removeFiles;
    m.saveFile = &pk_proxy::saveFile;

    // Display road, display modes, image chains and sign synchronisation.
    m.realtimeActive_ts = &pk_proxy::realtimeActive_ts;
    m.getAssignedVhcmImage = &pk_proxy::getAssignedVhcmImage;
    m.getAssignedReferenceImage = &pk_proxy::getAssignedReferenceImage;
    m.assignImageToRefImage = &pk_proxy::assignImageToRefImage;
    m.removeVhcmAssignement = &pk_proxy::removeVhcmAssignement;
    m.getImageInImageChain = &pk_proxy::getImageInImageChain;
    m.getChainIndex = &pk_proxy::getChainIndex;
    m.sync_displayContent = &pk_proxy::sync_displayContent;

    // System state, measurements and versions.
    m.sysState_resetGyroData = &pk_proxy::sysState_resetGyroData;
    // Feeds the measurement part of state_. A humidity of kNoHumidity, or a voltage1 of 0, leaves
    // the stored value unchanged. It also folds each reading into meanPower and passes the energy
    // on to the statistics.
    m.updateSystemStateMeasurement = &pk_proxy::updateSystemStateMeasurement;
    // Overwrites only the four aux-extended fields of state_ and touches nothing else in the
    // record.
    m.updateSystemStateAuxExtended = &pk_proxy::updateSystemStateAuxExtended;
    // Converts raw readings by dividing by 1000000 and keeps each axis's largest-magnitude reading
    // in motionPeak until sysState_resetGyroData sets the peaks back to 0.
    m.updateGyroData = &pk_proxy::updateGyroData;
    // A range of -1 is still stored as the current range, but it is left out of the minimum and
    // maximum range tracking.
    m.updateFastStateMeasurement = &pk_proxy::updateFastStateMeasurement;
    m.versionInformation = &pk_proxy::versionInformation;
    m.getVersion = &pk_proxy::getVersion;
    // Records the illumination flag in state_ under its own lock and only then forwards it to
    // keyControl_, so stateLock_ is never held during the key-control call. getSystemState can
    // later overwrite this flag with the aux controller's reading.
    m.onIlluminationStateChanged = &pk_proxy::onIlluminationStateChanged;
    m.illumination_activate = &pk_proxy::illumination_activate;

    // Configuration, users, files and hardware.
    m.system_getDeviceName = &pk_proxy::system_getDeviceName;
    m.getParam = &pk_proxy::getParam;
    m.setHwCfg = &pk_proxy::setHwCfg;
    m.getUpdateParameter = &pk_proxy::getUpdateParameter;
    m.setUpdateParameter = &pk_proxy::setUpdateParameter;
    m.getGeneralDeviceConfig = &pk_proxy::getGeneralDeviceConfig;
    m.setGeneralDeviceConfig = &pk_proxy::setGeneralDeviceConfig;
    m.listAvailableImages = &pk_proxy::listAvailableImages;
    m.listSystemImages = &pk_proxy::listSystemImages;
    m.getFreeRam_percent = &pk_proxy::getFreeRam_percent;
    m.getVhcm = &pk_proxy::getVhcm;
    m.setVhcm = &pk_proxy::setVhcm;
    m.getParamByStr = &pk_proxy::getParamByStr;
    m.getVolumeMultiplierForDevice = &pk_proxy::getVolumeMultiplierForDevice;
    m.enaEth0 = &pk_proxy::enaEth0;
    m.enableBBB3V = &pk_proxy::enableBBB3V;
    m.enableMobileWake = &pk_proxy::enableMobileWake;
    m.enableAudioAmplifier = &pk_proxy::enableAudioAmplifier;
    m.unmuteAudioAmplifier = &pk_proxy::unmuteAudioAmplifier;
    m.get_enableBBB3V = &pk_proxy::get_enableBBB3V;
    m.userPwIsSafe = &pk_proxy::userPwIsSafe;
    m.cfg_authorizeUser = &pk_proxy::cfg_authorizeUser;
    m.user_changePassword = &pk_proxy::user_changePassword;
    m.user_ChangeUserName = &pk_proxy::user_ChangeUserName;
    m.user_add = &pk_proxy::user_add;
    m.user_remove = &pk_proxy::user_remove;
    m.user_setRight = &pk_proxy::user_setRight;
    m.user_setRole = &pk_proxy::user_setRole;
    m.user_hasRight = &pk_proxy::user_hasRight;
    m.user_isAdmin = &pk_proxy::user_isAdmin;
    m.user_isLu = &pk_proxy::user_isLu;
    m.filePresent = &pk_proxy::filePresent;
    m.getFileContent = &pk_proxy::getFileContent;
    m.getFileConfig = &pk_proxy::getFileConfig;
    m.setFileConfig = &pk_proxy::setFileConfig;

    // Speech coordination.
    m.tts_updateTtsTextForImage = &pk_proxy::tts_updateTtsTextForImage;

    // Remote retrieval.
    m.retrieveFile = &pk_proxy::retrieveFile;

    // Content scheduler.
    m.instantMessageActiveForFrame = &pk_proxy::instantMessageActiveForFrame;
    m.sched_addNewLocalSchedulEntry = &pk_proxy::sched_addNewLocalSchedulEntry;
    m.getSchedulerState = &pk_proxy::getSchedulerState;
    m.setCentralSchedules_ts = &pk_proxy::setCentralSchedules_ts;
    m.checksumSchedules_lockSchdCent = &pk_proxy::checksumSchedules_lockSchdCent;
    // Keys and power supervision.
    m.getKeyInfo = &pk_proxy::getKeyInfo;
    m.getKeyUsageStr = &pk_proxy::getKeyUsageStr;
    m.enterHighPowerMode = &pk_proxy::enterHighPowerMode;
    m.leaveHighPowerMode = &pk_proxy::leaveHighPowerMode;
    // Listed together with the high-power enter and leave calls; the same leave call releases the
    // log-collection request in poll.
    m.getTimeValid = &pk_proxy::getTimeValid;
    // The DAB receiver.
    m.dab_getMetrics = &pk_proxy::dab_getMetrics;
    // Slots 55 and 56 stay empty unless automatic waveform or VCOM loading
    // is configured (createPlatform).
}

