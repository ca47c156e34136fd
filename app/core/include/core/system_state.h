#pragma once
// The controller's live device state as the log and the statistics read it,
// and the callback table through which components ask the controller.
#include <cstdint>

struct tSystemState {
    uint32_t voltage1_mV = 0;       // auxiliary controller, first supply rail
    uint32_t current1_mA = 0;
    uint32_t voltage2_mV = 0;       // second rail
    uint32_t current2_mA = 0;
    double panelTemperature[4] = {120.0, 120.0, 120.0, 120.0};  // per port, °C; 120 when none
    double energyOwn_Wh = 0;        // electronics energy total
    double energyHeat_kWh = 0;      // heating energy total
    int32_t ambientLight = -1;
    uint8_t cpuLoad = 0;            // percent
    int64_t upTimeSystem_s = -1;    // kernel's system information
    int64_t upTimeKt_s = -1;        // base library's up-time counter
};

// The slots of the controller's callback table that the core services use.
// A component is handed the table at construction; an unset slot is not
// called.
struct tstPkGeneralMethods {
    // Slot 5: copies the live state over the caller's neutral record.
    void (*getSystemState)(tSystemState* state) = nullptr;
};
