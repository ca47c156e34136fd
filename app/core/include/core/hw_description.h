#pragma once
// The hardware description file hw/pkHw.xml: the USB devices and serial
// ports the program may meet, by usage, with the systems and board
// revisions they apply to, and the volume factor of each sound device.
#include <memory>
#include <vector>

#include "core/hardware_devices.h"
#include "kt/tString.h"

struct tAudioDevice {
    tString name;
    int volMultiplier_percent = 70;
};

struct tHwDescription {
    // Entries of one kind beyond this many are ignored.
    static constexpr int MAX_ENTRIES = 256;

    std::vector<std::unique_ptr<tUsbDevice>> usb;       // in file order
    std::vector<std::unique_ptr<tSerialDevice>> serial;
    std::vector<tAudioDevice> audio;

    // Replaces the lists by the file's entries; false, lists empty, when
    // the path is empty or the file does not parse.
    bool read(const tString& path);
};

// A USB id as sysfs and the file write it: hexadecimal, "0x" allowed;
// 0 when the text is not one.
uint32_t parseUsbId(const tString& text);
