#pragma once
// The configuration store of ovra: every setting of the sign, read once at
// start from cfg.xml in the work directory and written whole on each save.
// It is at the same time the server's configuration message (frames, time
// slots, update values, device name live in that base) and the board
// identification record (per-port panel data, hardware index).
//
// Not thread-safe as a whole: callers hold the controller's lock.  Methods
// ending in _ts take the store's own lock for their data.
#include <cstdint>
#include <memory>

#include "core/cfg_values.h"
#include "core/openvpn_store.h"
#include "core/tDisplayConfig.h"
#include "core/tDisplayUnitArray.h"
#include "core/tFrameList.h"
#include "core/tRemoteFileList.h"
#include "core/user_store.h"
#include "core/vhcm_store.h"
#include "kt/tCriticalSection.h"
#include "kt/tString.h"
#include "pk_boardId.h"
#include "protocol/pk_messageConfig.h"

class pk_config : public pk_messageSetConfigReq, public pk_boardId, public tUserStore, public tVhcmStore,
                  public tOpenVpnStore {
public:
    enum teLcdSource : int { LCD_SOURCE_DEFAULT = 0 };

    // cfgFile is the path of cfg.xml; the board record is kept in the same
    // directory unless boardDirectory names another.
    explicit pk_config(const tString& cfgFile, const tString& boardDirectory = tString());
    ~pk_config() override;
    pk_config(const pk_config&) = delete;
    pk_config& operator=(const pk_config&) = delete;

    // Reads the board record, then cfg.xml.  False when the file cannot be
    // opened or parsed: the settings keep their values, and the file is kept
    // beside itself as "<file>.readErr" for the service technician.
    bool read(const tString& workDir, bool* boardRead);
    // Writes the whole file (mode 0600: it holds password hashes and network
    // secrets).  False while saving is not allowed, when the written text
    // does not parse again, or when the file could not be replaced.
    bool saveConfig_();
    void setSavingAllowed(bool allowed) { savingAllowed_ = allowed; }
    bool configChanged();
    const tString& configChanged_timeStamp() const { return changeTimeStamp_; }
    bool savingConfigRequired();
    const tString& getCurrentSchedule() const { return currentSchedule_; }
    // A plain file name in the work directory, or empty; anything else is refused.
    void setCurrentSchedule(const tString& name);
    const tString& updateScript() const { return updateScript_; }
    const tString& fileName() const { return cfgFile_; }
    // The work directory of the last read (for sections that keep files there).
    const tString& workDirectory() const { return workDir_; }

    // Where analog inputs are looked for ("/sys/" on the device).
    void setAnalogInputRoot(const tString& root) { analogRoot_ = root; }

    // Global options.
    bool get_globalBool(teCfgValueBool index) const;
    void set_globalBool(teCfgValueBool index, bool value);
    int get_globalInt(teCfgVlaueInt index) const;
    bool set_globalInt(teCfgVlaueInt index, int value);
    bool get_globalIntBoundaries(teCfgVlaueInt index, int* min, int* max) const;
    const tString& get_globalString(teCfgVlaueString index) const;
    const char* get_globalStringDefault(teCfgVlaueString index) const;
    bool set_globalString(teCfgVlaueString index, const tString& value);

    // Records, copied whole.  Null is refused; the store's own record copies nothing.
    bool getBasicConfig(tBasicConfig* out) const;
    bool setBasicConfig(tBasicConfig* in);
    bool getDabCfg(tDabConfig* out) const;
    bool setDabCfg(tDabConfig* in);
    void auxCntrl_getCfg(tAuxControl* out) const;
    void auxCntrl_setCfg(tAuxControl* in);
    void getMobileConfig(tMobileConfig* out) const;
    void setMobileConfig(tMobileConfig* in);
    void getLogConfig(tLogConfig* out) const;
    void setLogConfig(tLogConfig* in);
    void getFallbackConfig(tFallbackConfig* out) const;
    void setFallbackConfig(tFallbackConfig* in);
    bool getEpdcOpCfg(tEpdcOpCfg* out) const;
    bool setEpdcOpCfg(tEpdcOpCfg* in);
    bool getCalamityModeConfig(tCalamityModeConfig* out) const;
    bool setCalamityModeConfig(tCalamityModeConfig* in);
    void srvConn_get(tServerConn* out) const;
    void srvConn_set(tServerConn* in);
    bool audio_getConfig(tAudio* out) const;
    bool audio_setConfig(tAudio* in);
    void position_get(tGlobalPosition* out) const;
    bool position_set(const tGlobalPosition& in);
    bool getHwCfg(tHwConfig* out);
    bool setHwCfg(tHwConfig* in);
    void getEpdcConfig(tEpdcConfig* out);
    void bid_setEpdcConfig(const tString& workDir, tEpdcConfig* in);
    void epdc_setWaveformFile(uint8_t port, const tString& workDir, tString name, bool wtwf);
    bool bid_writeBid();

    // Image chains, copied whole with the navigation position.
    bool getImageChainList(tImageChainList* out) const;
    bool setImageChainList(tImageChainList* in);

    // Speech.
    uint16_t tts_getPitch() const { return v_.ttsPitch; }
    bool tts_setPitch(uint16_t v) { return change(v_.ttsPitch, v); }
    uint16_t tts_getSpeed() const { return v_.ttsSpeed; }
    bool tts_setSpeed(uint16_t v) { return change(v_.ttsSpeed, v); }
    const tString& tts_getTestText() const { return v_.ttsTestText; }
    void tts_setTestText(const tString& t) { v_.ttsTestText = t; }
    const tString& tts_getDefaultDevice() const { return v_.soundDefaultDevice; }
    bool tts_setDefaultDevice(const tString& d) { return change(v_.soundDefaultDevice, d); }
    uint16_t tts_getSelectedSndHwIdx() const { return v_.ttsSndHw; }
    bool tts_setSelectedSndHwIdx(uint16_t i) { return change(v_.ttsSndHw, i); }
    tePkTtsLang tts_getLang() const { return tePkTtsLang(v_.ttsLang); }
    void tts_setLang(tePkTtsLang l) { v_.ttsLang = l; }
    teTtsTrigger tts_getTigger() const { return teTtsTrigger(v_.ttsTrigger); }
    void tts_setTigger(teTtsTrigger t) { v_.ttsTrigger = t; }
    tePkTtsEngineType tts_getEngineType() const { return tePkTtsEngineType(v_.ttsEngine); }
    void tts_setEngineType(tePkTtsEngineType e) { v_.ttsEngine = e; }
    const tString& tts_nuance_getVoiceName() const { return v_.ttsVoiceName; }
    void tts_nuance_setGermanVoiceName(const tString& n) { v_.ttsVoiceName = n; }

    // Language, Wi-Fi, line display.
    tePkLang lang_getCurrentLang() const { return tePkLang(v_.lang); }
    bool lang_setCurrentLang(tePkLang lang);
    const tString& wifi_getPassphrasePlain() const { return v_.wifiPassphrase; }
    bool wifi_setPassphrasePlain(const tString& p) { return change(v_.wifiPassphrase, p); }
    const tString& lcd_getDefaultDisplayText() const { return v_.lcdDefaultText; }
    void lcd_setDefaultDisplayText(const tString& t) { v_.lcdDefaultText = t; }
    teLcdSource lcd_getSource() const { return teLcdSource(v_.lcdSource); }
    void lcd_setSource(teLcdSource s) { v_.lcdSource = s; }
    uint16_t lcd_getScrollSpeed_ms() const { return v_.lcdScrollSpeed_ms; }
    void lcd_setScrollSpeed_ms(uint16_t ms) { v_.lcdScrollSpeed_ms = ms; }
    uint8_t lcd_getKelosAddress() const { return v_.lcdKelosAddress; }
    void lcd_setKelosAddress(uint8_t a) { v_.lcdKelosAddress = a; }

    // The sign's own address on the station bus; true when it changed.
    uint8_t kelos_getAddress() const { return v_.kelosAddress; }
    bool kelos_setAddress(uint8_t a) { return change(v_.kelosAddress, a); }

    // Keys 0..11.  Setters ignore a key outside that range and a usage or
    // event above its range (a negative one is stored and means nothing);
    // cfg.xml's values are kept as they stand.
    tePkKeyUsage key_getUsage(int key) const;
    void key_setUsage(int key, int usage);
    tePkKeyEvent key_getEvent(int key) const;
    void key_setEvent(int key, int event);
    uint16_t key_getLogicalDisplay(int key) const;
    void key_setLogicalDisplay(int key, uint16_t logicalDisplay);

    // Image conversion.
    bool image_dither() const { return v_.dither; }
    void image_setDither(bool on) { v_.dither = on; }
    bool image_stretch() const { return v_.stretch; }
    void image_setStretch(bool on) { v_.stretch = on; }
    bool image_getInvertImage() const { return v_.invert; }
    void image_setInvertImage(bool on) { v_.invert = on; }
    tePkColorDepth image_ditherColorDepth() const { return tePkColorDepth(v_.ditherColorDepth); }
    void image_setDitherColorDepth(tePkColorDepth d) { v_.ditherColorDepth = d; }
    tePkDitherAlgorithm image_ditherAlgorithmn() const { return tePkDitherAlgorithm(v_.ditherAlgorithm); }
    void image_setDitherAlgorithmn(tePkDitherAlgorithm a) { v_.ditherAlgorithm = a; }
    bool image_gammaCorrection() const { return v_.gammaCorrection; }
    void image_setGammaCorrection(bool on) { v_.gammaCorrection = on; }
    float image_gammaCorrectionValue() const { return v_.gammaValue; }
    void image_setGammaCorrectionValue(float v) { v_.gammaValue = v; }
    bool image_brightenLinear() const { return v_.brightenLinear; }
    void image_setBrightenLinear(bool on) { v_.brightenLinear = on; }
    float image_brightenLinearValue() const { return v_.brightenValue; }
    void image_setBrightenLinearValue(float v) { v_.brightenValue = v; }

    // Gesture sensor: the setter keeps the threshold within 80..32000.
    uint16_t gesture_getProxyApproachTriggerValue() const { return v_.gestureApproach; }
    void gesture_setProxyApproachTriggerValue(uint16_t value);

    void updateValues(int8_t minTemp, uint32_t updateTime, uint8_t balanceTime, int8_t updateTemp);

    const tString& device_getTimezone() const { return v_.timezone; }
    bool test_getEcho() const { return v_.testEcho; }
    void test_setEcho(bool on) { v_.testEcho = on; }
    const tString& test_getEpdcRegTest() const { return v_.epdcRegTest; }
    int8_t deviceRotation() const { return v_.deviceRotation; }

    // Display model, each under the display lock.
    bool dispCfg_portActive_ts(uint8_t port);
    void dispCfg_selectSwConfig_ts(uint16_t index);
    void dispCfg_selectSwConfigAndDeviceRotation_ts(uint16_t defaultLogicalDisplay, uint16_t swIndex,
                                                    int8_t rotation, bool clearFramesOnRotationChange);
    bool dispCfg_getCopy_ts(tDisplayConfig* out);
    bool dispCfg_selectHwConfigByName_ts(const tString& name);
    bool dispCfg_getDisplayArrayByLogicalDisplayIdx_ts(tDisplayUnitArray* out, uint8_t index);
    bool dispCfg_getDisplayArrayForDefaultLogicalDisplay_ts(tDisplayUnitArray* out);
    uint8_t dispCfg_getMaxSpiFreq_MHz_ts();
    int dispCfg_logDispCount_ts();

    // One frame set per logical display of the selected configuration, then
    // (withUserFrames) one per configured frame; list is replaced.
    void getFrameList(tFrameList* list, bool withUserFrames);
    // Raw value of analog input channel 0..7; 0 when it cannot be read.
    uint16_t getAnalogInValue(uint8_t channel);

    bool timeSlot_featureActive_ts(tTimeSlot::teActivity activity) const;
    int timeSlot_durationToNextTimeSlot_sec_ts() const;

    // Customer device interface, copied whole; null and the store's own
    // record copy nothing.
    void setPcdiInitialValues();
    void pcdi_getCfg(tPcdiParam* out) const;
    void pcdi_setCfg(tPcdiParam* in);

    // Display synchronisation with other signs.
    tePkSyncRole sync_getRole() const { return tePkSyncRole(v_.syncRole); }
    void sync_setRole(tePkSyncRole role) { v_.syncRole = role; }
    const tString& sync_getSourceIp() const { return v_.syncSourceIp; }
    void sync_setSourceIp(const tString& ip) { v_.syncSourceIp = ip; }
    uint16_t sync_getPort() const { return v_.syncPort; }
    void sync_setPort(uint16_t port) { v_.syncPort = port; }

    // Images fetched from remote links, each call under the list's own
    // lock.  The list is replaced by deep copies, in order; false for null.
    bool getRemoteImageList(tRemoteFileList* out);
    bool setRemoteImageList(tRemoteFileList* in);

private:
    friend tCfgValues& cfgValues(pk_config& c);
    friend tDisplayConfig& cfgDisplayModel(pk_config& c);
    friend tCriticalSection& cfgDisplayLock(pk_config& c);
tString& cfgCurrentSchedule(pk_config& c);
    friend tString& cfgCurrentSchedule(pk_config& c);

    template <typename T>
    static bool change(T& field, const T& value) {
        if (field == value) return false;
        field = value;
        return true;
    }
    void discoverAnalogInput();

    bool saveRequired_ = false;
    bool savingAllowed_ = true;
    bool contentChanged_ = false;
    tString cfgFile_;
    tString workDir_;
    tString oldDigest_;
    tString newDigest_;
    tString changeTimeStamp_;
    tString currentSchedule_;
    tString updateScript_;
    tString analogRoot_ = "/sys/";
    bool analogSearched_ = false;
    tString analogDirectory_;
    tString analogPrefix_;
    tCfgValues v_;
    tCriticalSection displayLock_{"_dcfg"};
    std::unique_ptr<tDisplayConfig> display_;  // guarded by displayLock_
    tCriticalSection remoteImagesLock_;
    tRemoteFileList remoteImages_;  // guarded by remoteImagesLock_
};

// The store's own settings and display model, for the section readers and
// writers of cfg.xml.
tCfgValues& cfgValues(pk_config& c);
tDisplayConfig& cfgDisplayModel(pk_config& c);
tCriticalSection& cfgDisplayLock(pk_config& c);
tString& cfgCurrentSchedule(pk_config& c);
