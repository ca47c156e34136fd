#pragma once
// The device records of the hardware description: USB devices (listed in
// hw/pkHw.xml or found on the bus) with their serial interfaces, and
// serial ports.
#include <cstdint>
#include <vector>

#include "kt/tCriticalSection.h"
#include "kt/tString.h"

class tHardwareNode {
public:
    virtual ~tHardwareNode() = default;

    // True when the record lists no revisions, lists r, or r is -1.
    bool matchesRevision(signed char r) const;
    // Reads a comma-separated revision list; keeps the numbers 0 to 5.
    void setRevisions(const tString& list);
    const std::vector<uint8_t>& revisions() const { return revisions_; }
    tString revisionsText() const;  // joined by "|"

    tString systemName;  // empty unless the entry refers to a system of the file

protected:
    std::vector<uint8_t> revisions_;
};

class tUsbDeviceIface {
public:
    tUsbDeviceIface() = default;
    tUsbDeviceIface(int index, tString devicePath) : index_(index), devicePath_(std::move(devicePath)) {}
    int ifaceIndex() const { return index_; }
    const tString& devicePath() const { return devicePath_; }  // a node name such as ttyUSB2

private:
    int index_ = 0;
    tString devicePath_;
};

class tUsbDevice : public tHardwareNode {
public:
    tUsbDevice() = default;
    tUsbDevice(uint16_t vid, uint16_t pid, tString manufacturer, tString product, tString serial, tString usage);
    // Copies everything but the system name; the interfaces deeply.
    tUsbDevice(const tUsbDevice& o);
    tUsbDevice& operator=(const tUsbDevice& o);

    uint16_t vid() const { return vid_; }
    uint16_t pid() const { return pid_; }
    const tString& manufacturer() const { return manufacturer_; }
    const tString& product() const { return product_; }
    // A listed device keeps its interface number here.
    const tString& serial() const { return serial_; }
    // A listed device's usage; a present device's sysfs name (1-1.2).
    const tString& usage() const { return usage_; }

    void addInterface(int index, const tString& devicePath);
    size_t interfaceCount() const;
    bool get(unsigned int i, tUsbDeviceIface& out) const;
    // The node name of the first interface numbered ifaceIndex; empty when none.
    tString getDevPath(int ifaceIndex) const;

private:
    uint16_t vid_ = 0;
    uint16_t pid_ = 0;
    tString manufacturer_, product_, serial_, usage_;
    mutable tCriticalSection ifaceLock_{"usbIfaces"};
    std::vector<tUsbDeviceIface> interfaces_;
};

class tSerialDevice : public tHardwareNode {
public:
    tSerialDevice(tString ifaceName, tString usage) : ifaceName_(std::move(ifaceName)), usage_(std::move(usage)) {}
    tSerialDevice(const tSerialDevice& o) : tHardwareNode(), ifaceName_(o.ifaceName_), usage_(o.usage_) {}
    tSerialDevice& operator=(const tSerialDevice& o) {
        ifaceName_ = o.ifaceName_;
        usage_ = o.usage_;
        return *this;
    }
    const tString& ifaceName() const { return ifaceName_; }  // a node name such as ttyO1
    const tString& usage() const { return usage_; }

private:
    tString ifaceName_;
    tString usage_;
};
