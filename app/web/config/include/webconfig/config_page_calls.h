#pragma once
// What the configuration page reads and writes on the configuration store
// beyond the controller's methods table.  The controller fills it with its
// facades (each takes the store's lock for its one call); a slot left null
// reads as "not available" and its section shows the neutral value.
#include "core/cfg_values.h"
#include "core/controller_types.h"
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
};

} // namespace webconfig
