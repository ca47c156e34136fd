/*
 * Keeps two views of attached hardware and resolves a usage name to a device node by matching
 * them. One view is the USB devices found by scanning usbRoot_, the other the devices listed in a
 * hardware description file. Both device lists are swapped in under deviceLock_. Audio settings
 * have their own audioLock_.
 */
#include "core/tDeviceHardwareConfig.h"

#include "core/usb_scan.h"

tDeviceHardwareConfig::tDeviceHardwareConfig(const tString& file, const tString& usbRoot) : usbRoot_(usbRoot) {
    list();
    listKnownDevices(file);
}

void tDeviceHardwareConfig::list() {
    // The scan runs before the lock is taken, so readers wait only for the swap.
    std::vector<std::unique_ptr<tUsbDevice>> found = scanUsbDevices(usbRoot_);
    tLockGuard guard(deviceLock_, "list");
    present_ = std::move(found);
}

void tDeviceHardwareConfig::listKnownDevices(const tString& file) {
    tHwDescription description;
    description.read(file);
    {
        tLockGuard guard(deviceLock_, "listKnownDevices");
        knownUsb_ = std::move(description.usb);
        knownSerial_ = std::move(description.serial);
    }
    tLockGuard guard(audioLock_, "listKnownDevices");
    audio_ = std::move(description.audio);
}

tString tDeviceHardwareConfig::getDeviceName(const tString& usage, signed char, const tString& system) {
    if (usage.empty()) return tString();
    tLockGuard guard(deviceLock_, "getDeviceName");
    for (const auto& known : knownUsb_) {
        if (known->usage() != usage) continue;
        if (!system.empty() && system != known->systemName) continue;
        // The known entry's serial text is used as an interface number, and becomes -1 when it is
        // not numeric.
        const int iface = known->serial().toIntDef(-1);
        for (const auto& device : present_) {
            if (device->vid() != known->vid() || device->pid() != known->pid()) continue;
            tString node = device->getDevPath(iface);
            if (!node.empty()) return node;
        }
    }
    // Serial entries are tried only when no present USB device matched; the first matching one
    // with an interface name is returned.
    for (const auto& serial : knownSerial_) {
        if (serial->usage() != usage) continue;
        if (!system.empty() && system != serial->systemName) continue;
        if (!serial->ifaceName().empty()) return serial->ifaceName();
    }
    return tString();
}

int tDeviceHardwareConfig::getVolumeMultiplierForAudioDevice(const tString& name) {
    tLockGuard guard(audioLock_, "getVolumeMultiplier");
    for (const tAudioDevice& device : audio_)
        if (device.name == name) return device.volMultiplier_percent;
    // A device that is not listed gets 100 percent.
    return 100;
}

void tDeviceHardwareConfig::refresh() { list(); }

bool tDeviceHardwareConfig::get(unsigned int i, tUsbDevice& out) {
    tLockGuard guard(deviceLock_, "get");
    if (i >= present_.size() || !present_[i]) return false;
    // The caller receives a copy, which stays valid after a refresh replaces the list.
    out = *present_[i];
    return true;
}

bool tDeviceHardwareConfig::getKnownDevice(unsigned int i, tUsbDevice& out) {
    tLockGuard guard(deviceLock_, "getKnownDevice");
    if (i >= knownUsb_.size() || !knownUsb_[i]) return false;
    out = *knownUsb_[i];
    return true;
}
