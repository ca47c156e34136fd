#pragma once
// How the sign is powered; decides how its heating power is figured.

enum tePkPowerSupplyType {
    PK_POWER_SUPPLY_12V_DC_BATTERY = 0,
    PK_POWER_SUPPLY_230V_AC = 1,
    PK_POWER_SUPPLY_12V_DC_MAINS_ADAPTER = 2,
};
