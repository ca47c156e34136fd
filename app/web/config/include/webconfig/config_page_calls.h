#pragma once
// What the configuration page reads and writes on the configuration store
// beyond the controller's methods table.  The controller fills it with its
// facades (each takes the store's lock for its one call); a slot left null
// reads as "not available" and its section shows the neutral value.
#include <vector>

#include "core/cfg_structs.h"
#include "core/cfg_values.h"
#include "core/controller_types.h"
#include "core/image_operation_settings.h"
#include "core/pk_user.h"
#include "kt/tString.h"
#include "protocol/pk_messageConfig.h"

namespace webconfig {

// The speech settings of the store.
struct tTtsSettings {
    uint16_t pitch = 90;
    uint16_t speed = 90;
    tString testText;
    tString voiceName;  // of the Nuance engine
    int engine = 2;     // tePkTtsEngineType
    int trigger = 0;    // teTtsTrigger
    int lang = 0;       // tePkTtsLang
    unsigned soundHw = 0;  // index of the selected sound output
};

// The line LCD's settings of the store.
struct tLcdSettings {
    uint8_t kelosAddress = 8;  // the LCD's own station-bus address
    tString defaultText;
    uint16_t scrollSpeed_ms = 30;  // per step
    int source = 0;                // pk_config::teLcdSource
};

struct tConfigPageCalls {
    // Role 64 or 73.
    bool (*userIsReseller)(int user) = nullptr;
    // Account number index (from 0) and its handle; false past the last.
    bool (*userAt)(unsigned index, pk_user* copy, int* handle) = nullptr;
    // The configured time zone (a TZ text).
    tString (*timeZone)() = nullptr;
    // Display synchronisation: role, source address and port.
    void (*syncSettings)(tePkSyncRole* role, tString* sourceIp, uint16_t* port) = nullptr;
    // Switches the operation mode at once (the departure mode starts its data).
    void (*setOperatingMode)(tePkDeviceOperationMode mode) = nullptr;
    uint16_t (*slideshowInterval)() = nullptr;  // seconds
    void (*setSlideshowInterval)(uint16_t seconds) = nullptr;
    // The daily update values; the store keeps the temperatures in bounds.
    void (*updateValues)(int8_t minTemp, uint32_t updateTime_s, uint8_t balanceTime_s, int8_t updateTemp) = nullptr;
    // The awake time slots by position; false past the last (or, for add,
    // when the list is full).
    bool (*timeSlotGet)(unsigned index, tTimeSlot* out) = nullptr;
    bool (*timeSlotAdd)(const tTimeSlot& slot) = nullptr;
    bool (*timeSlotSet)(unsigned index, const tTimeSlot& slot) = nullptr;
    bool (*timeSlotRemove)(unsigned index) = nullptr;

    // --- mobile communication ---
    // The SIM is blocked and waits for its PUK.
    bool (*mobilePukRequired)() = nullptr;
    // Hands a PUK to the modem control; an empty text withdraws one given before.
    bool (*mobileSetPuk)(const tString& puk) = nullptr;
    // Preset index (from 0) of the built-in APN table as label, APN, dial
    // string, user, password and credit query; false past the last.
    bool (*apnPreset)(unsigned index, tStringList* row) = nullptr;
    // --- end of mobile communication ---

    // --- OpenVPN tunnels, addressed by position (each call takes the
    // tunnel list's own lock) ---
    bool (*openVpnGet)(unsigned index, tOpenVpn* copy) = nullptr;
    void (*openVpnAdd)() = nullptr;
    void (*openVpnRemove)(unsigned index) = nullptr;
    // False, changing nothing, when index names no tunnel or the store refuses a value.
    bool (*openVpnChange)(unsigned index, const tOpenVpn& settings) = nullptr;
    // --- end of OpenVPN ---

    // --- keys and gestures ---
    bool (*gestureSensor)() = nullptr;  // the gesture sensor exists
    uint16_t (*proximityThreshold)() = nullptr;
    // The store keeps the threshold to 80 ... 32000.
    void (*setProximityThreshold)(uint16_t value) = nullptr;
    // Usage, event and logical display of key; the store ignores a usage
    // or event it does not know.
    void (*setKey)(int key, const tstKeyInfo& info) = nullptr;
    bool (*globalIntBounds)(teCfgVlaueInt index, int* min, int* max) = nullptr;
    // --- end of keys and gestures ---

    // --- speech ---
    bool (*ttsGet)(tTtsSettings* out) = nullptr;
    // Stores pitch, speed, texts, engine and trigger; selects the sound
    // output by index (card 0 for an unknown one) and the language (the
    // running engine follows), then restarts the speech engine.
    void (*ttsApply)(const tTtsSettings& in) = nullptr;
    tStringList (*ttsVoices)() = nullptr;  // the installed Nuance voices
    // --- end of speech ---

    // --- device sections ---
    // The image conversion settings; the setter saves and renders the
    // panels' content again.
    void (*getImageSettings)(tstImageOperationSettings* out) = nullptr;
    bool (*setImageSettings)(const tstImageOperationSettings& settings) = nullptr;
    // The fastest SPI clock of the selected display hardware.
    int (*maxSpiFreq_MHz)() = nullptr;
    // An option number's bounds; false for an unknown option.
    bool (*optionIntBounds)(teCfgVlaueInt index, int* min, int* max) = nullptr;
    // Starts the customer device interface when it is wanted, else stops it.
    void (*pcdiInit)() = nullptr;
    // The sign's station-bus address; the setter saves the configuration.
    int (*kelosAddress)() = nullptr;
    void (*setKelosAddress)(uint8_t address) = nullptr;
    // The device rotation last applied, in quarter turns.
    int (*deviceRotation)() = nullptr;
    // The configured frames in the store's order.
    std::vector<tFrame> (*frames)() = nullptr;
    // Makes frames the complete frame set: each is changed or added, every
    // other one removed; false when one could not be stored.
    bool (*replaceFrames)(const std::vector<tFrame>& frames) = nullptr;
    // Clears the panels' content and renders everything again.
    void (*imgConfigChanged)() = nullptr;
    // The board record says the sign carries a line LCD.
    bool (*lcdActive)() = nullptr;
    bool (*lcdGet)(tLcdSettings* out) = nullptr;
    // Stores the LCD's bus address and saves the configuration.
    void (*lcdSetKelosAddress)(uint8_t address) = nullptr;
    void (*lcdSetDefaultText)(const tString& text) = nullptr;
    void (*lcdSetScrollSpeed)(uint16_t ms) = nullptr;
    void (*lcdSetSource)(int source) = nullptr;
    // --- end of device sections ---
};

} // namespace webconfig
