#pragma once
// The USB devices present, from the kernel's device directory
// (/sys/bus/usb/devices/), with the tty nodes of their interfaces.
#include <memory>
#include <vector>

#include "core/hardware_devices.h"
#include "kt/tString.h"

// One record per vid and pid (the first entry in name order wins); entries
// without both ids are not devices and are left out.
std::vector<std::unique_ptr<tUsbDevice>> scanUsbDevices(const tString& root);
