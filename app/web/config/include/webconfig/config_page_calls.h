#pragma once
// What the configuration page reads and writes on the configuration store
// beyond the controller's methods table.  The controller fills it with its
// facades (each takes the store's lock for its one call); a slot left null
// reads as "not available" and its section shows the neutral value.
#include <vector>

#include "core/cfg_values.h"
#include "core/image_operation_settings.h"
#include "core/pk_user.h"
#include "kt/tString.h"
#include "protocol/pk_messageConfig.h"

namespace webconfig {

struct tConfigPageCalls {
    // Role 64 or 73.
    bool (*userIsReseller)(int user) = nullptr;
    // Account number index (from 0) and its handle; false past the last.
    bool (*userAt)(unsigned index, pk_user* copy, int* handle) = nullptr;
    // The configured time zone (a TZ text).
    tString (*timeZone)() = nullptr;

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
    // --- end of device sections ---
};

} // namespace webconfig
