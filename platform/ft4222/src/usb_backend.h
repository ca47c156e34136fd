#pragma once
// The FT4222H bridges on the machine's USB buses (see usb_backend.cpp).
#include <vector>

#include "channel.h"

namespace ft4222 {
namespace usb {

FT_STATUS listDevices(std::vector<DeviceInfo>& out);
// Opens the interface with that location id; null with the status in
// *status on failure.
Channel* open(uint32_t locId, FT_STATUS* status);

} // namespace usb
} // namespace ft4222
