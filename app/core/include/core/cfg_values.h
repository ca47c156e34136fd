#pragma once
// The settings the configuration store holds itself (beside those of its
// protocol and board-record bases).  The section tables of cfg.xml point
// into this record, so a setting has one place and one table row.
#include <cstdint>

#include "core/cfg_structs.h"
#include "core/dither_settings.h"
#include "core/pk_lang.h"
#include "core/tImageChainList.h"
#include "core/tParam.h"

enum teCfgValueBool : int {
    CFG_BOOL_EPDC_PARALLEL_UPDATE = 0,
    CFG_BOOL_EPDC_STAY_POWERED,
    CFG_BOOL_EPDC_CLEAR_NOT_INVOLVED,
    CFG_BOOL_SHOW_FOOTNOTE_DESCRIPTION,
    CFG_BOOL_REMOVE_RT_IMAGE_ON_FALLBACK,
    CFG_BOOL_SAVE_ALL_IMAGES,
    CFG_BOOL_REMOVE_RT_TTS_ON_FALLBACK,
    CFG_BOOL_REMOVE_RT_VHCI_TTS_ON_FALLBACK,
    CFG_BOOL_WEB_NEW_IMAGE_SLIDESHOW_KEY,
    CFG_BOOL_PWR_SLEEP_ON_LOW_VOLTAGE,
    CFG_BOOL_AUX_SX1509_INVERT_PIN1_AND_2,
    CFG_BOOL_SIM_TEMP,
    CFG_BOOL_TEST_DEMO_KQ,
    CFG_BOOL_ETH0_ENA,
    CFG_BOOL_NUAN_LIVE,
    CFG_BOOL_PCDI_USE_KEEP_ALIVE,
    CFG_BOOL_COUNT
};

enum teCfgVlaueInt : int {
    CFG_INT_IMG_BUFFER_COUNT = 0,
    CFG_INT_VHCM_ACTIVATION_TIME,
    CFG_INT_PARTIAL_UPDATE_COMPLETE_EVERY,
    CFG_INT_VHCM_KEY_STROKE_ACTIVATION_TIME,
    CFG_INT_VHCM_ACTIVE_TIME,
    CFG_INT_SVG_TRACE_LEVEL,
    CFG_INT_PNG_TRACE_LEVEL,
    CFG_INT_DAB_TRACE_LEVEL,
    CFG_INT_SLIDESHOW_FRAME,
    CFG_INT_TEST_TEMP_D1,
    CFG_INT_TEST_TEMP_D2,
    CFG_INT_TEST_TEMP_D3,
    CFG_INT_TEST_TEMP_D4,
    CFG_INT_TEST_WF_ID,
    CFG_INT_TEST_WF_TEMP_OFFSET,
    CFG_INT_COUNT
};

// No string option is stored; the type exists for the accessors' signature.
enum teCfgVlaueString : int { CFG_STRING_COUNT = 0 };

// Key usages: none, slide show next/previous, image chain next, previous,
// up, down, three demonstration procedures.
enum tePkKeyUsage : int { PK_KEY_USAGE_NONE = 0, PK_KEY_USAGE_MAX = 9, PK_KEY_USAGE_INVALID = 10 };
enum tePkKeyEvent : int { PK_KEY_EVENT_DOWN = 0, PK_KEY_EVENT_UP = 1, PK_KEY_EVENT_INVALID = 2 };
// German, British, American English, Spanish, French, Italian.
enum tePkTtsLang : int { PK_TTS_LANG_GERMAN = 0 };
enum teTtsTrigger : int { TTS_TRIGGER_NONE = 0, TTS_TRIGGER_DISPLAY_UPDATE = 1, TTS_TRIGGER_KEY_STROKE = 2 };
enum tePkTtsEngineType : int { PK_TTS_PICO = 0, PK_TTS_ACAPELLA = 1, PK_TTS_NUANCE = 2, PK_TTS_ARISTECH = 3 };

struct tCfgOptionInt {
    int32_t value;
    int32_t min;
    int32_t max;
};

struct tCfgKey {
    int32_t usage = PK_KEY_USAGE_NONE;
    int32_t event = PK_KEY_EVENT_UP;
    uint16_t logDisp = 0;
};

// The line display's text while nothing else is shown.
constexpr const char* LCD_DEFAULT_TEXT = "Bitte Aushangfahrplaene beachten";

// Display synchronisation: none, source (serves its framebuffers to other
// signs), drain (shows what a source sends); other values start nothing.
enum tePkSyncRole : int { PK_SYNC_ROLE_NONE = 0, PK_SYNC_ROLE_SOURCE = 1, PK_SYNC_ROLE_DRAIN = 2 };
constexpr uint16_t PK_SYNC_DEFAULT_PORT = 55551;

struct tCfgValues {
    static constexpr int KEY_COUNT = 12;

    bool optionBool[CFG_BOOL_COUNT] = {};
    tCfgOptionInt optionInt[CFG_INT_COUNT] = {};

    tBasicConfig basic;
    int32_t lang = PK_LANG_ENGLISH;
    int8_t deviceRotation = 0;

    // image conversion
    bool dither = false;
    bool stretch = false;
    bool invert = false;
    int32_t ditherColorDepth = 1;
    int32_t ditherAlgorithm = 0;
    bool gammaCorrection = false;
    float gammaValue = 1.0f;
    bool brightenLinear = false;
    float brightenValue = 1.0f;

    // speech and sound
    uint16_t ttsPitch = 90;
    uint16_t ttsSpeed = 85;
    tString ttsTestText;
    tString soundDefaultDevice;
    uint16_t ttsSndHw = 0;
    int32_t ttsLang = PK_TTS_LANG_GERMAN;
    int32_t ttsTrigger = TTS_TRIGGER_NONE;
    tString ttsVoiceName;
    int32_t ttsEngine = PK_TTS_NUANCE;
    tAudio audio;

    tCfgKey keys[KEY_COUNT];
    tAuxControl aux;
    uint16_t gestureApproach = 800;

    uint32_t deviceAddress = 1;
    tString timezone;
    tGlobalPosition position;

    bool testEcho = false;
    tString epdcRegTest;

    // Held for the sections of the platform, power, operation and
    // communication parts of the file.
    tFallbackConfig fallback;
    tDabConfig dab;
    tLogConfig log;
    tEpdcOpCfg epdcOp;
    tEpdcConfig epdc;
    tHwConfig hw;
    tServerConn server;
    tMobileConfig mobile;
    tCalamityModeConfig calamity;
    tString wifiPassphrase;
    tString lcdDefaultText = LCD_DEFAULT_TEXT;
    int32_t lcdSource = 0;
    uint16_t lcdScrollSpeed_ms = 30;
    uint8_t lcdKelosAddress = 8;

    uint8_t kelosAddress = 1;  // the sign's own address on the station bus

    // The image chains with the navigation position.
    tImageChainList imageChains;

    // customer device interface and display synchronisation
    tPcdiParam pcdi;
    int32_t syncRole = PK_SYNC_ROLE_NONE;
    tString syncSourceIp;  // the source sign, for a drain
    uint16_t syncPort = PK_SYNC_DEFAULT_PORT;
};
