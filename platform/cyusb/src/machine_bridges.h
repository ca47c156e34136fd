#pragma once
// The bridges on the machine's USB buses.
#include <vector>

#include "cyusb.h"

namespace cyusb {

// Cypress USB-serial bridges found on the machine (none without USB).
std::vector<CY_DEVICE_INFO> machineBridges();

} // namespace cyusb
