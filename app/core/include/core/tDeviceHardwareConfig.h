#pragma once
// Which device node serves a usage (the modem, the auxiliary controller, a
// sound device...) on this board: the hardware description file lists the
// candidates, the USB scan tells which are plugged in.  Also the volume
// factor of each sound device.  One instance, created by the controller;
// calls may come from any thread.
#include <memory>
#include <vector>

#include "core/hardware_devices.h"
#include "core/hw_description.h"
#include "kt/tCriticalSection.h"
#include "kt/tString.h"

class tDeviceHardwareConfig {
public:
    static constexpr const char* USB_DEVICES = "/sys/bus/usb/devices/";

    // Scans the USB devices under usbRoot, then reads the file.
    explicit tDeviceHardwareConfig(const tString& file, const tString& usbRoot = USB_DEVICES);
    tDeviceHardwareConfig(const tDeviceHardwareConfig&) = delete;
    tDeviceHardwareConfig& operator=(const tDeviceHardwareConfig&) = delete;

    // The node name (such as ttyUSB2) for a usage: a present USB device
    // listed for it, else a listed serial port; empty when none.  An entry
    // applies when system is empty or names the entry's system; the
    // revision is not looked at.
    tString getDeviceName(const tString& usage, signed char hwRevision, const tString& system);
    // Percent; 100 for a device not listed.
    int getVolumeMultiplierForAudioDevice(const tString& name);

    void refresh();
    bool get(unsigned int i, tUsbDevice& out);
    bool getKnownDevice(unsigned int i, tUsbDevice& out);

private:
    void list();
    void listKnownDevices(const tString& file);

    tString usbRoot_;
    tCriticalSection deviceLock_{"usbDevs"};
    std::vector<std::unique_ptr<tUsbDevice>> present_;
    std::vector<std::unique_ptr<tUsbDevice>> knownUsb_;
    std::vector<std::unique_ptr<tSerialDevice>> knownSerial_;
    tCriticalSection audioLock_{"audio"};
    std::vector<tAudioDevice> audio_;
};
