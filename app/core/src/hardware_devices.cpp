/*
 * Keeps the hardware revisions a device entry applies to. For USB devices it also keeps the list
 * of interfaces, and every access to that list takes ifaceLock_.
 */
#include "core/hardware_devices.h"

#include <algorithm>

// -1 or an empty list matches every revision; otherwise r must be one of the listed revisions.
bool tHardwareNode::matchesRevision(signed char r) const {
    if (r == -1 || revisions_.empty()) return true;
    return std::find(revisions_.begin(), revisions_.end(), uint8_t(r)) != revisions_.end() && r >= 0;
}

// Replaces the list from comma-separated text, keeping only entries 0 to 5: "1,7,x,3" gives {1,
// 3}.
void tHardwareNode::setRevisions(const tString& list) {
    revisions_.clear();
    tStringList parts;
    parts.separateString(list, ",");
    for (const tString& part : parts) {
        const int r = part.toIntDef(-1);
        if (r >= 0 && r <= 5) revisions_.push_back(uint8_t(r));
    }
}

// Joins with "|", so {1, 3} reads "1|3".
tString tHardwareNode::revisionsText() const {
    tStringList parts;
    for (uint8_t r : revisions_) parts.push_back(tString::fromUInt(r));
    return parts.join("|");
}

tUsbDevice::tUsbDevice(uint16_t vid, uint16_t pid, tString manufacturer, tString product, tString serial,
                       tString usage)
    : vid_(vid), pid_(pid), manufacturer_(std::move(manufacturer)), product_(std::move(product)),
      serial_(std::move(serial)), usage_(std::move(usage)) {}

// Default-constructs the base, then copies through operator=, which takes the interface locks.
tUsbDevice::tUsbDevice(const tUsbDevice& o) : tHardwareNode() { *this = o; }

tUsbDevice& tUsbDevice::operator=(const tUsbDevice& o) {
    if (this == &o) return *this;
    vid_ = o.vid_;
    pid_ = o.pid_;
    manufacturer_ = o.manufacturer_;
    product_ = o.product_;
    serial_ = o.serial_;
    usage_ = o.usage_;
    revisions_ = o.revisions_;
    // The plain fields are copied without a lock; the interface list is copied only while both
    // locks are held.
    tLockGuard target(ifaceLock_, "tUsbDevice=");
    tLockGuard source(o.ifaceLock_, "tUsbDevice=");
    interfaces_ = o.interfaces_;
    return *this;
}

void tUsbDevice::addInterface(int index, const tString& devicePath) {
    tLockGuard guard(ifaceLock_, "addInterface");
    interfaces_.emplace_back(index, devicePath);
}

size_t tUsbDevice::interfaceCount() const {
    tLockGuard guard(ifaceLock_, "interfaceCount");
    return interfaces_.size();
}

// For an index out of range, out is left as it was and false comes back.
bool tUsbDevice::get(unsigned int i, tUsbDeviceIface& out) const {
    tLockGuard guard(ifaceLock_, "get");
    if (i >= interfaces_.size()) return false;
    out = interfaces_[i];
    return true;
}

// Returns the path of the first interface with that index, or an empty string if none has it.
tString tUsbDevice::getDevPath(int ifaceIndex) const {
    tLockGuard guard(ifaceLock_, "getDevPath");
    for (const tUsbDeviceIface& iface : interfaces_)
        if (iface.ifaceIndex() == ifaceIndex) return iface.devicePath();
    return tString();
}
