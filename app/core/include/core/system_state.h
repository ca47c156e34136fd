/*
 * Holds the controller's live device state as one copyable record, the figures of the server's
 * statistics reply, and the table of function pointers through which components reach the
 * controller. tSystemState carries its own no-value markers, so a reader can tell an absent
 * reading from a zero one, and slot 5 copies it out. Components call the controller through
 * tstPkGeneralMethods, whose slots all start as null pointers. The forward declarations let those
 * slots name configuration and message types by pointer or reference only. The trailing number on
 * each slot gives its place in the fixed order.
 */
#pragma once
// The controller's live device state as the log and the statistics read it,
// and the callback table through which components ask the controller.
#include <cstdint>
#include <vector>

#include "core/cfg_values.h"
#include "core/controller_types.h"
#include "core/device_events.h"
#include "core/pk_lang.h"
#include "core/pk_user.h"
#include "kt/tString.h"

// A plain record, handed out only as a copy.  "No value" markers: mean
// power all bits set, humidity 200, temperatures 120, proximity figures -1,
// base revision -1.
struct tSystemState {
    // Test meanPower against this constant rather than against zero, because zero is a valid
    // smoothed power.
    static constexpr uint32_t kNoMeanPower = 0xFFFFFFFFu;
    // 200 lies outside 0 to 100 percent, so it can never be a real reading.
    static constexpr uint8_t kNoHumidity = 200;
    // The panel temperatures below use the same 120 as a double literal, so a change here must be
    // made there too.
    static constexpr int16_t kNoCaseTemperature = 120;
    // Same count as tStatisticsRecord::kKeys, so both records hold twelve key counters; changing
    // one size alone leaves the two arrays of different lengths.
    static constexpr unsigned kKeys = 12;
    // Sizes linkCounters, indices 0 to 5.
    static constexpr unsigned kLinkCounters = 6;
    // Sizes motion and motionPeak: indices 0 to 2 are acceleration, 3 to 5 rotation.
    static constexpr unsigned kAxes = 6;  // ax, ay, az (g), gx, gy, gz (degrees/s)

    // Slot 7 delivers this reading as uint16_t, so values arriving that way stop at 65535 mV
    // although the field is 32 bits wide.
    uint32_t voltage1_mV = 0;       // the sign's supply
    uint32_t current1_mA = 0;
    // Also arrives through slot 7 as uint16_t.
    uint32_t voltage2_mV = 0;       // second reading (16-bit)
    uint32_t current2_mA = 0;
    // In mW, since mV times mA over 1000 gives mW. Example: 12000 mV at 500 mA gives 12000 * 500 /
    // 1000 = 6000.
    uint32_t meanPower = kNoMeanPower;  // smoothed voltage x current / 1000 of both readings
    uint8_t auxPowerFail = 0;       // the auxiliary controller reports a power failure
    // Slot 7 passes humidity as uint8_t, the same width as this field.
    uint8_t humidity_percent = kNoHumidity;
    // Signed, so readings below zero keep their sign; slot 7 passes it as int16_t.
    int16_t caseTemperature = kNoCaseTemperature;  // °C
    // Starts false, so the supply reads as not good until a report says otherwise.
    bool powerGood = false;         // power supervision is not in power fail
    // Valid indices are 0 to 11; the statistics record's keystrokes array has the same twelve
    // entries.
    uint32_t keystrokes[kKeys] = {};  // key 8 counts the mode for visually handicapped users
    // Same 32-bit width as the statistics record's operatingMinuteCounter and updateCounter.
    uint32_t operatingMinutes = 0;
    uint32_t imageUpdates = 0;
    // Slot 10 passes this code as its sensorType argument; 0 means every proximity figure below
    // keeps its marker.
    uint8_t proximitySensorType = 0;  // 0 none, 1 SI1143, 2 VL53L0X, 3 VL53L1X
    // The -1 markers tell a missing reading from a measured zero; slot 10 supplies range, rate and
    // luminance as int32_t.
    int32_t proximityRange_mm = -1;
    int32_t proximityRate = -1;
    int32_t ambientLight = -1;      // luminance as the sensor reports it
    // Stay -1 until the first range reading sets them.
    int32_t proximityMinRange_mm = -1;  // since start
    int32_t proximityMaxRange_mm = -1;
    // Slot 10 passes this as its activity argument.
    uint8_t proximityActivity = 0;
    // Slot 10 passes this as its keyBits argument. Example: a value of 5 has bits 0 and 2 set,
    // meaning keys 7 and 10.
    uint16_t keyBits = 0;           // bits 0 to 3: keys 7, 9, 10 and 11
    // Index is the port, 0 to 3.
    double panelTemperature[4] = {120.0, 120.0, 120.0, 120.0};  // per port, °C; 120 when none
    // Units differ between records: the statistics file keeps own energy in Ws (3600 Ws make 1
    // Wh), and slot 7 passes energy in µWs.
    double energyOwn_Wh = 0;        // electronics energy total
    // The statistics file keeps this total in kWh as well.
    double energyHeat_kWh = 0;      // heating energy total
    bool heatingStage12On = false;
    bool heatingStage34On = false;
    // Signed so that -1 can mark no report; slot 8 passes it as int8_t.
    int8_t detectedBaseRevision = -1;  // as the auxiliary controller reports it
    // This flag and the next two share names and types with slot 8's parameters.
    bool mainsDetected = false;     // 230 V supply
    bool auxExtendedBit1 = false;
    bool rtcSupplyGood = false;
    bool illuminationActive = false;
    bool emergencyDisplayMode = false;  // power-fail emergency display
    // Zero is a valid rate, so test for a negative value to detect the missing link.
    double linkErrorRate = 0;       // auxiliary controller's serial link; -1 without it
    uint32_t linkCounters[kLinkCounters] = {};
    int32_t calamityModeState = 0;  // 0 deactivated, 1 idle, 2 active
    // Float values, while slot 9 takes six int32_t figures.
    float motion[kAxes] = {};       // present acceleration and rotation
    // Example: readings of +0.5 and then -1.2 on one axis leave a peak of -1.2, the larger
    // magnitude with its sign.
    float motionPeak[kAxes] = {};   // per axis the value of largest magnitude, sign kept
    // Same uint8_t type as pk_sys::readCpuLoad's result.
    uint8_t cpuLoad = 0;            // percent
    // Signed, while the next counter is unsigned.
    int64_t upTimeSystem_s = 0;     // kernel's system information; 0 when unavailable
    uint64_t upTimeKt_s = 0;        // base library's up-time counter
};

// The figures of the statistics reply to the server.
struct tstServerStatistics {
    // Example: a heating total of 3 and an own total of 250 give 3 / 1000 + 250 = 250.003.
    double energy = 0;  // heating energy / 1000 + own energy, as the server reads it
    // Zero by default, unlike the statistics record, which starts its minimum at 1000 and its
    // maximum at -1000 so that any first reading replaces both; this record is slot 165's output.
    int16_t minCaseTemp = 0;
    // Times are signed 64-bit, like tempCaseMinTime and tempCaseMaxTime in the statistics record.
    int64_t minCaseTempTime = 0;
    int16_t maxCaseTemp = 0;
    int64_t maxCaseTempTime = 0;
};

// The slots use these types only through pointers or references, so declarations suffice; a slot
// taking one by value would need its full definition.
class tBlob;
class tDisplayConfig;
class tFrameList;
class tImage;
class tImageChainList;

class tJson;
class tNetworkInterface;
class tOperatorList;
class tRemoteFileList;
class tUsbDevice;
class pk_messageEventsRsp;
class pk_messageSetConfigReq;
class pk_messageSetSchedulesReq;
class tAudio;
class tAuxControl;
class tBasicConfig;
class tDabConfig;
class tEpdcConfig;
class tHwConfig;
class tMobileConfig;
class tPcdiParam;
class tUpdateParameter;
class tVhcm;
// Declared with struct, the remaining ones with class.
struct dab_metrics_digital;
struct tImageInfo;
struct tCalamityModeConfig;
struct tEpdcOpCfg;
struct tFallbackConfig;
struct tFbcontainer;
struct tLogConfig;
struct tMobileState;
struct tServerConn;
struct tThreadStat;
struct tTimeslots;

// The controller's entry points, one slot each, in a fixed order: a
// component keeps a pointer to the controller's one table and never copies
// it.  The controller fills every slot except 55 and 56, which it sets only
// when automatic waveform or VCOM loading is configured; a caller tests
// those two before calling.  While the controller is not ready, or the
// component a slot reaches is absent on this sign (no modem, no module),
// the slot answers false, 0, or an empty text or list.  Tests of a component fill only the
// slots it calls.
struct tstPkGeneralMethods {
    bool (*test_deviceIsInTestMode)() = nullptr;                                        // 0
    // The first four slots answer display and scheduling questions; showImageToDisplay carries the
    // most parameters of all.
    bool (*realtimeActive_ts)(uint16_t frameId) = nullptr;                              // 1
    bool (*showImageToDisplay)(const tString& file, uint16_t logicalDisplay, bool queueWhenBusy,
                               bool clearScreen, bool removeFile, bool realtime, teUpdateSource source,
                               const tString& id) = nullptr;                            // 2
    bool (*instantMessageActiveForFrame)(uint16_t frame) = nullptr;                     // 3
    bool (*sched_addNewLocalSchedulEntry)(uint32_t scheduleIndex) = nullptr;            // 4
    // Copies the live state over the caller's neutral record.
    void (*getSystemState)(tSystemState* state) = nullptr;                              // 5
    // Clears the motion data that slot 9 feeds.
    void (*sysState_resetGyroData)() = nullptr;                                         // 6
    // Both voltages are 16 bits here but 32 bits in tSystemState; energy comes as uint64_t in µWs.
    void (*updateSystemStateMeasurement)(uint8_t humidity, uint16_t voltage1_mV, uint32_t current1,
                                         int16_t caseTemperature, uint16_t voltage2_mV, uint32_t current2,
                                         uint64_t energy_uWs) = nullptr;                // 7
    // Parameter names and types match detectedBaseRevision, mainsDetected, auxExtendedBit1 and
    // rtcSupplyGood.
    void (*updateSystemStateAuxExtended)(int8_t detectedBaseRevision, bool mainsDetected, bool bit1,
                                         bool rtcSupplyGood) = nullptr;                 // 8
    // Six int32_t figures, matching the six entries of kAxes.
    void (*updateGyroData)(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2,
                           int32_t z2) = nullptr;                                       // 9
    // Parameters match proximitySensorType, the proximity figures, proximityActivity and keyBits.
    void (*updateFastStateMeasurement)(uint8_t sensorType, int32_t range, int32_t rate, int32_t luminance,
                                       uint8_t activity, uint16_t keyBits) = nullptr;   // 10
    // Longitude comes before latitude here, while slots 62 and 63 take latitude first, as floats.
    void (*setGlobalPosistion)(double longitude, double latitude) = nullptr;            // 11
    // Takes the logical display as 8 bits, while slots 2 and 38 use 16 bits.
    bool (*retrieveFbContent)(tBlob* out, uint8_t logicalDisplay) = nullptr;            // 12
    tString (*getCurrentSchedule)() = nullptr;                                          // 13
    int (*daylyUpdateTime)() = nullptr;                                                 // 14
    tstKeyInfo (*getKeyInfo)(tePkUserInterface key) = nullptr;                          // 15
    tString (*getKeyUsageStr)(tePkUserInterface key) = nullptr;                         // 16
    void (*pcdi_getCfg)(tPcdiParam* out) = nullptr;                                     // 17
    void (*pcdi_setCfg)(tPcdiParam* in) = nullptr;                                      // 18
    void (*srvConn_get)(tServerConn* out) = nullptr;                                    // 19
    bool (*dispCfg_getCopy)(tDisplayConfig* out) = nullptr;                             // 20
    bool (*addDeviceEvent)(tePkEvent event, const tStringList& args) = nullptr;         // 21
    // The delay is at most 65535 seconds.
    bool (*addDeviceEventDelayed)(tePkEvent event, const tStringList& args, uint16_t delay_s) = nullptr;  // 22
    tString (*system_getDeviceName)(const tString& usage, bool rescan, bool withKernelRelease) = nullptr;  // 23
    bool (*usb_getDevice)(uint32_t index, tUsbDevice* out) = nullptr;                   // 24
    bool (*usb_getKnownDevice)(uint32_t index, tUsbDevice* out) = nullptr;              // 25
    tePkDeviceOperationMode (*opMode)() = nullptr;                                      // 26
    void (*heating_enable)(bool on) = nullptr;                                          // 27
    // Returns a reference, so the directory text is held by the controller, not copied to the
    // caller.
    const tString& (*workDir)() = nullptr;                                              // 28
    const tString& (*sysImgDir)() = nullptr;                                            // 29
    tVersionTable (*versionInformation)(bool shortForm) = nullptr;                      // 30
    void (*auxCntrl_getCfg)(tAuxControl* out) = nullptr;                                // 31
    void (*auxCntrl_setCfg)(tAuxControl* in) = nullptr;                                 // 32
    tstSchedulerState (*getSchedulerState)() = nullptr;                                 // 33
    int (*getFrameList)(tFrameList* out, bool withFrames) = nullptr;                    // 34
    void (*setFallbackConfig)(tFallbackConfig* in) = nullptr;                           // 35
    void (*getFallbackConfig)(tFallbackConfig* out) = nullptr;                          // 36
    // Wide enough for any int value that slot 39 returns.
    int64_t (*getParam)(tePkParam param) = nullptr;                                     // 37
    uint16_t (*getDefaultLogicalDisplay)() = nullptr;                                   // 38
    int (*get_globalInt)(teCfgVlaueInt index) = nullptr;                                // 39
    void (*set_globalInt)(teCfgVlaueInt index, int value) = nullptr;                    // 40
    bool (*get_globalBool)(teCfgValueBool index) = nullptr;                             // 41
    void (*set_globalBool)(teCfgValueBool index, bool value) = nullptr;                 // 42
    bool (*getBasicConfig)(tBasicConfig* out) = nullptr;                                // 43
    bool (*getHwCfg)(tHwConfig* out) = nullptr;                                         // 44
    // saveBoardId is the only flag that distinguishes this setter from a plain copy-in.
    bool (*setHwCfg)(tHwConfig* in, bool saveBoardId) = nullptr;                        // 45
    int (*getUpdateParameter)(tUpdateParameter* out) = nullptr;                         // 46
    bool (*setUpdateParameter)(tUpdateParameter* in) = nullptr;                         // 47
    bool (*getDabConfig)(tDabConfig* out) = nullptr;                                    // 48
    bool (*setDabConfig)(tDabConfig* in) = nullptr;                                     // 49
    bool (*dab_getMetrics)(dab_metrics_digital* out) = nullptr;                         // 50
    void (*getEpdcConfig)(tEpdcConfig* out) = nullptr;                                  // 51
    void (*bid_setEpdcConfig)(tEpdcConfig* in) = nullptr;                               // 52
    bool (*getEpdcOpCfg)(tEpdcOpCfg* out) = nullptr;                                    // 53
    bool (*setEpdcOpCfg)(tEpdcOpCfg* in) = nullptr;                                     // 54
    // Set only while automatic waveform loading is configured: the new
    // waveform path, or empty.
    tString (*autoLoadWaveform)(uint8_t port, const tString& file) = nullptr;           // 55
    // Set only while automatic VCOM loading is configured.
    void (*epdc_autoLoadVcom)(uint8_t port, int vcom, const tString& displayId) = nullptr;  // 56
    // Options are exchanged by value, not through a pointer.
    tstSleepOpt (*sleep_getOptions)() = nullptr;                                        // 57
    void (*sleep_setOptions)(tstSleepOpt options) = nullptr;                            // 58
    tString (*getVersion)(tePkVersion which) = nullptr;                                 // 59
    // The context pointer is passed through untyped; the caller and handler must agree on what it
    // points to.
    bool (*handleJsonTelegram)(tJson* request, tJson* response, teTlgSource_ source,
                               void* context) = nullptr;                                // 60
    void (*protHandler)(uint32_t sourceAddress, tBlob* message, void* context) = nullptr;  // 61
    // Latitude before longitude here, as floats; slot 11 takes doubles in the opposite order.
    bool (*getGeneralDeviceConfig)(tString* name, tePkLang* lang, float* latitude,
                                   float* longitude) = nullptr;                         // 62
    bool (*setGeneralDeviceConfig)(const tString& name, tePkLang lang, float latitude,
                                   float longitude) = nullptr;                          // 63
    tStringList (*listAvailableImages)(bool slideshowOnly) = nullptr;                   // 64
    tStringList (*listSystemImages)() = nullptr;                                        // 65
    // reason is a C string.
    bool (*saveConfig)(const char* reason) = nullptr;                                   // 66
    uint32_t (*getDeviceSerial)() = nullptr;                                            // 67
    // Percent, 0 to 100 in a uint8_t.
    uint8_t (*getFreeRam_percent)() = nullptr;                                          // 68
    bool (*tts_updateTtsTextForImage)(const tString& image, const tString& text, bool flag,
                                      bool quiet) = nullptr;                            // 69
    bool (*getVhcm)(tVhcm* out) = nullptr;                                              // 70
    bool (*setVhcm)(tVhcm* in) = nullptr;                                               // 71
    // Slots 72 and 73 look up opposite directions of the same pairing, which slot 74 creates and
    // slot 75 removes from either image.
    tString (*getAssignedVhcmImage)(const tString& referenceImage) = nullptr;           // 72
    tString (*getAssignedReferenceImage)(const tString& vhcmImage) = nullptr;           // 73
    bool (*assignImageToRefImage)(const tString& referenceImage, const tString& vhcmImage) = nullptr;  // 74
    bool (*removeVhcmAssignement)(const tString& image) = nullptr;                      // 75
    // Returns the list by value.
    std::vector<uint64_t> (*getImageUidList)() = nullptr;                               // 76
    void (*refreshTracing)() = nullptr;                                                 // 77
    bool (*getImageChainList)(tImageChainList* out) = nullptr;                          // 78
    // Slot 80 reports the same chain and entry index pair through pointers.
    tString (*getImageInImageChain)(int8_t direction, int8_t level, int* chainIndex,
                                    int* entryIndex) = nullptr;                         // 79
    bool (*getChainIndex)(int* chainIndex, int* entryIndex) = nullptr;                  // 80
    bool (*timeslots_get)(tTimeslots* out) = nullptr;                                   // 81
    bool (*timeslots_set)(tTimeslots* in) = nullptr;                                    // 82
    bool (*getCalamityModeConfig)(tCalamityModeConfig* out) = nullptr;                  // 83
    bool (*enterEmergencyMode)() = nullptr;                                             // 84
    void (*addToEmergencyMode)(const tString& file, uint16_t logicalDisplay) = nullptr;  // 85
    void (*leaveEmergencyMode)() = nullptr;                                             // 86
    void (*kq_demo)(int procedure) = nullptr;                                           // 87
    // The colour depth comes back through the pointer.
    bool (*ditheringRequired)(tePkColorDepth* depth) = nullptr;                         // 88
    void (*sync_displayContent)(tFbcontainer* content) = nullptr;                       // 89
    // Slot 91 reports a timeout of the traffic that this slot notifies.
    void (*notifyTraffic)(teTrafficDirection direction) = nullptr;                      // 90
    bool (*trafficTimeoutOccured)() = nullptr;                                          // 91
    bool (*networkInterfacePresent)(const tString& name) = nullptr;                     // 92
    bool (*getNetworkInterface)(uint32_t index, tNetworkInterface* out) = nullptr;      // 93
    int (*getRotationForPort)(uint8_t port) = nullptr;                                  // 94
    tString (*getParamByStr)(const tString& name) = nullptr;                            // 95
    uint32_t (*getVolumeMultiplierForDevice)(const tString& audioDevice) = nullptr;     // 96
    void (*onIlluminationStateChanged)(uint8_t on, uint8_t mode) = nullptr;             // 97
    bool (*illumination_activate)(uint16_t duration_s) = nullptr;                       // 98
    void (*getLogConfig)(tLogConfig* out) = nullptr;                                    // 99
    bool (*getRemoteImageList)(tRemoteFileList* out) = nullptr;                         // 100
    void (*proc_refreshProcessState)() = nullptr;                                       // 101
    bool (*proc_getThreadState)(uint32_t index, tThreadStat* out) = nullptr;            // 102
    uint32_t (*getApplicationRam)() = nullptr;                                          // 103
    // Rotation is int8_t, the type slot 162 returns; slot 94 reports rotation per port as int.
    bool (*selectSwConfigAndDeviceRotation)(uint16_t hwIndex, uint16_t swIndex, int8_t rotation,
                                            bool clearFramesOnRotationChange) = nullptr;  // 104
    bool (*audio_getConfig)(tAudio* out) = nullptr;                                     // 105
    bool (*audio_setConfig)(tAudio* in) = nullptr;                                      // 106
    bool (*getSysEnv)(tEnvironment* out) = nullptr;                                     // 107
    bool (*setSysEnv)(tEnvironment* in) = nullptr;                                      // 108
    void (*audio_play)(bool started) = nullptr;                                         // 109
    // Enter and leave take the same request type, so each request is named on both calls.
    void (*enterHighPowerMode)(teHighPowerRequest request) = nullptr;                   // 110
    void (*leaveHighPowerMode)(teHighPowerRequest request) = nullptr;                   // 111
    void (*gpioHold)(bool hold) = nullptr;                                              // 112
    void (*enaEth0)() = nullptr;                                                        // 113
    // Slots 114 to 118 return a bool result and have read-back getters in slots 120 to 124; slot
    // 119, enableEpdc, has none.
    bool (*enableBBB3V)(bool on) = nullptr;                                             // 114
    bool (*enableUsbHub)(bool on) = nullptr;                                            // 115
    bool (*enableMobileWake)(bool on) = nullptr;                                        // 116
    bool (*enableAudioAmplifier)(bool on) = nullptr;                                    // 117
    bool (*unmuteAudioAmplifier)(bool on) = nullptr;                                    // 118
    bool (*enableEpdc)(bool on) = nullptr;                                              // 119
    bool (*get_enableBBB3V)() = nullptr;                                                // 120
    bool (*get_enableUsbHub)() = nullptr;                                               // 121
    bool (*get_mobileWake)() = nullptr;                                                 // 122
    bool (*get_enableAudioAmplifier)() = nullptr;                                       // 123
    bool (*get_unmuteAudioAmplifier)() = nullptr;                                       // 124
    void (*getMobileConfig)(tMobileConfig* out) = nullptr;                              // 125
    void (*setMobileConfig)(tMobileConfig* in) = nullptr;                               // 126
    bool (*getMobileState)(tMobileState* out) = nullptr;                                // 127
    bool (*mobile_getOperatorList)(tOperatorList* out) = nullptr;                       // 128
    // Paired with slot 130, which reads the state back.
    bool (*enableMobileDevice)(bool on) = nullptr;                                      // 129
    bool (*get_enableMobileDevice)() = nullptr;                                         // 130
    // subTexts is passed by pointer, the other texts by reference.
    void (*events_addEvent_)(const tString& text, uint16_t category, uint8_t level, tStringList* subTexts,
                             const tString& referenceImage) = nullptr;                  // 131
    void (*clearEvents)() = nullptr;                                                    // 132
    bool (*getEventList)(pk_messageEventsRsp* out) = nullptr;                           // 133
    bool (*getBufferedImage)(const tString& file, tImage* out, uint8_t logicalDisplay) = nullptr;  // 134
    bool (*imgBuf_getFrambufferForFile_ts)(const tString& file, uint8_t logicalDisplay, tFbcontainer* out,
                                           bool renderWhenMissing) = nullptr;           // 135
    void (*clearFramebuffer)() = nullptr;                                               // 136
    // Users are addressed by int here and in slots 139 to 147; slot 138 returns an int.
    bool (*userPwIsSafe)(int user) = nullptr;                                           // 137
    int (*cfg_authorizeUser)(const tString& name, const tString& password) = nullptr;      // 138
    bool (*user_changePassword)(int user, const tString& oldPassword, const tString& newPassword) = nullptr;  // 139
    bool (*user_ChangeUserName)(int user, const tString& newName) = nullptr;            // 140
    bool (*user_add)(const tString& name) = nullptr;                                    // 141
    bool (*user_remove)(int user) = nullptr;                                            // 142
    bool (*user_setRight)(int user, teUserRight right, bool grant) = nullptr;           // 143
    bool (*user_setRole)(int user, teUserRole role) = nullptr;                          // 144
    bool (*user_hasRight)(int user, teUserRight right) = nullptr;                       // 145
    bool (*user_isAdmin)(int user) = nullptr;                                           // 146
    bool (*user_isLu)(int user) = nullptr;                                              // 147
    bool (*getTimeValid)() = nullptr;                                                   // 148
    // Each of slots 149 and 151 to 153 takes a systemImage flag; slot 29 names the system image
    // directory.
    bool (*fileRemove)(const tString& file, bool systemImage, const char* source) = nullptr;  // 149
    void (*removeFiles)(const tString& directory, const tString& pattern) = nullptr;    // 150
    bool (*saveFile)(tBlob* content, const tString& name, bool systemImage,
                     teFileSource source) = nullptr;                                    // 151
    bool (*filePresent)(const tString& name, tString* sha1, bool systemImage) = nullptr;  // 152
    bool (*getFileContent)(const tString& name, tBlob* out, bool systemImage) = nullptr;  // 153
    bool (*retrieveFile)(const tString& url, bool show, uint8_t logicalDisplay) = nullptr;  // 154
    bool (*getFileConfig)(const tString& file, tImageInfo* out) = nullptr;              // 155
    bool (*setFileConfig)(tImageInfo* info, bool quiet, bool saveFileInfo, bool saveSpeechInfo) = nullptr;  // 156

    // The protocol handler's questions beyond the slots above.
    tString (*getCurrentImage)() = nullptr;                                             // 157
    // Counts the events that slot 133 lists and slot 132 clears.
    unsigned (*events_count)() = nullptr;                                               // 158
    // Copies a received configuration into the store and selects the
    // software configuration it names (not saved here).
    void (*cfg_takeServerConfig)(const pk_messageSetConfigReq* message) = nullptr;      // 159
    // Depends on the protocol version, like slot 172.
    tString (*cfg_checksum)(unsigned protocolVersion) = nullptr;                         // 160
    void (*device_setName)(const tString& name) = nullptr;                              // 161
    int8_t (*cfg_deviceRotation)() = nullptr;                                           // 162
    void (*img_configChanged)() = nullptr;                                              // 163
    // Date and time come in separate fields, with the year as 16 bits.
    bool (*time_setFromExternalSource)(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                                       uint8_t second, const char* source) = nullptr;   // 164
    // Fills a tstServerStatistics record.
    void (*statistics_getServerFigures)(tstServerStatistics* out) = nullptr;            // 165
    // Walks images by index, returning name, 64-bit id and checksum through pointers.
    bool (*getImageInfo)(unsigned index, tString* name, uint64_t* id, tString* checksum) = nullptr;  // 166
    void (*addImageInfo)(const tString& name, uint64_t id, const tString& ttsText) = nullptr;  // 167
    void (*refreshImgInfoList)(bool quiet) = nullptr;                                   // 168
    bool (*saveImageInfo)(bool quiet, bool fileInfo, bool ttsInfo) = nullptr;           // 169
    bool (*refreshLcd)(const tString& file) = nullptr;                                  // 170
    // Filled by the scheduler's owner; neutral while there is none.
    void (*setCentralSchedules_ts)(const pk_messageSetSchedulesReq* request) = nullptr;  // 171
    // Takes a protocol version like slot 160.
    tString (*checksumSchedules_lockSchdCent)(unsigned protocolVersion) = nullptr;      // 172
};
