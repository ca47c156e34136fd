// The bridge library calls: the device list, handle bookkeeping and the
// dispatch of transfers to the simulated bridges of the simulated board.  Bridges on the machine are
// listed, but this build carries no transfer driver for them: opening one
// fails with one log line per device and interface.
#include "cyusb.h"
#include "cyusb_sim.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "kt/log.h"
#include "machine_bridges.h"
#include "sim/routes.h"

namespace cyusb {
namespace {

// One row of the device list as last taken: info is what CyGetDeviceInfo hands out, and bridge is
// set only for simulated bridges, which are the only ones CyOpen will open.
struct Entry {
    CY_DEVICE_INFO info;
    std::shared_ptr<SimulatedBridge> bridge;  // null: a bridge on the machine
};

// What a CY_HANDLE points to. The shared_ptr keeps the bridge alive, so the handle stays usable
// after a later CyGetListofDevices drops its entry; interface is the one chosen at open.
struct Handle {
    std::shared_ptr<SimulatedBridge> bridge;
    uint8_t interface;
};

// All library state sits behind one mutex, and every exported call locks it, so the calls never
// run concurrently.
struct State {
    std::mutex m;
    bool initialised = false;
    std::vector<Entry> devices;  // as of the last CyGetListofDevices
    // Handles are checked by membership: a pointer that is not in the set, whether closed or never
    // issued, gets CY_ERROR_INVALID_HANDLE before it is dereferenced.
    std::set<Handle*> handles;
    // Keyed by serial number and interface, so each refused real interface is logged once;
    // CyLibraryExit does not clear it.
    std::set<std::pair<std::string, uint8_t>> reported;  // real interfaces refused so far
};

// Function-local static, built on first use.
State& state() {
    static State s;
    return s;
}

// Copies at most CY_TEXT_SIZE - 1 characters and always terminates, so a text of CY_TEXT_SIZE
// characters or more keeps only its first CY_TEXT_SIZE - 1.
void copyText(char* target, const std::string& text) {
    size_t n = std::min(text.size(), size_t(CY_TEXT_SIZE - 1));
    memcpy(target, text.data(), n);
    target[n] = 0;
}

// Builds the listing of a simulated bridge. memset leaves unused interface slots and text tails
// zero; every configured interface is reported as class 0xFF with its configured type.
// interfaceTypes was trimmed to CY_MAX_INTERFACES by the bridge's constructor, so the loop stays
// inside the arrays.
CY_DEVICE_INFO infoOf(const SimulatedBridge& bridge) {
    const BridgeIdentity& id = bridge.identity();
    CY_DEVICE_INFO info;
    memset(&info, 0, sizeof info);
    info.vidPid.vid = id.vid;
    info.vidPid.pid = id.pid;
    info.numInterfaces = static_cast<uint8_t>(id.interfaceTypes.size());
    copyText(info.manufacturerName, id.manufacturer);
    copyText(info.productName, id.product);
    copyText(info.serialNum, id.serial);
    for (size_t i = 0; i < id.interfaceTypes.size(); ++i) {
        info.deviceClass[i] = 0xFF;
        info.deviceType[i] = id.interfaceTypes[i];
    }
    return info;
}

} // namespace

} // namespace cyusb

using namespace cyusb;

extern "C" {

// Calling it again just succeeds. It does not take a device list, so CyGetDeviceInfo and CyOpen
// answer CY_ERROR_NO_DEVICE until CyGetListofDevices has run.
CY_RETURN_STATUS CyLibraryInit(void) {
    State& s = state();
    std::lock_guard<std::mutex> l(s.m);
    s.initialised = true;
    return CY_SUCCESS;
}

// Drops the device list but leaves open handles alone; they stay valid for transfers and CyClose.
CY_RETURN_STATUS CyLibraryExit(void) {
    State& s = state();
    std::lock_guard<std::mutex> l(s.m);
    if (!s.initialised) return CY_ERROR_NOT_INITIALISED;
    s.initialised = false;
    s.devices.clear();
    return CY_SUCCESS;
}

// Rebuilds the list on every call. When sim::usbDevices reports the simulated board, only its
// SimulatedBridge devices are kept and any other USB device is skipped; otherwise the machine's
// bridges are listed.
CY_RETURN_STATUS CyGetListofDevices(uint8_t* numDevices) {
    if (!numDevices) return CY_ERROR_INVALID_PARAMETER;
    *numDevices = 0;
    State& s = state();
    std::lock_guard<std::mutex> l(s.m);
    if (!s.initialised) return CY_ERROR_NOT_INITIALISED;
    std::vector<Entry> devices;
    std::vector<std::shared_ptr<sim::UsbDevice>> usb;
    bool failed = false;
    if (sim::usbDevices(&usb, &failed)) {
        // Returns before s.devices is replaced, so the previous list stays in force.
        if (failed) return CY_ERROR_IO;
        for (auto& device : usb)
            if (auto bridge = std::dynamic_pointer_cast<SimulatedBridge>(device))
                devices.push_back({infoOf(*bridge), bridge});
    } else {
        // The bridge pointer is null, which makes CyOpen refuse these entries.
        for (const CY_DEVICE_INFO& info : machineBridges()) devices.push_back({info, nullptr});
    }
    // The count goes out as a uint8_t, so the list is cut to 255 entries.
    if (devices.size() > 255) devices.resize(255);
    s.devices = std::move(devices);
    *numDevices = static_cast<uint8_t>(s.devices.size());
    return CY_SUCCESS;
}

CY_RETURN_STATUS CyGetDeviceInfo(uint8_t deviceNumber, CY_DEVICE_INFO* info) {
    if (!info) return CY_ERROR_INVALID_PARAMETER;
    State& s = state();
    std::lock_guard<std::mutex> l(s.m);
    if (!s.initialised) return CY_ERROR_NOT_INITIALISED;
    // deviceNumber indexes the list as of the last CyGetListofDevices, which may be stale.
    if (deviceNumber >= s.devices.size()) return CY_ERROR_NO_DEVICE;
    *info = s.devices[deviceNumber].info;
    return CY_SUCCESS;
}

CY_RETURN_STATUS CyOpen(uint8_t deviceNumber, uint8_t interfaceNum, CY_HANDLE* handle) {
    if (!handle) return CY_ERROR_INVALID_PARAMETER;
    *handle = nullptr;
    State& s = state();
    std::lock_guard<std::mutex> l(s.m);
    if (!s.initialised) return CY_ERROR_NOT_INITIALISED;
    if (deviceNumber >= s.devices.size()) return CY_ERROR_NO_DEVICE;
    const Entry& e = s.devices[deviceNumber];
    // The interface must exist on the device and fit the CY_MAX_INTERFACES arrays.
    if (interfaceNum >= e.info.numInterfaces || interfaceNum >= CY_MAX_INTERFACES) return CY_ERROR_INVALID_PARAMETER;
    if (!e.bridge) {
        // insert(...).second is true only the first time, so the log line appears once per serial
        // and interface.
        if (s.reported.insert({e.info.serialNum, interfaceNum}).second)
            kt::logf("cyusb: bridge %04x:%04x (serial '%s') interface %u not opened: this build has no transfer "
                     "driver for real bridges",
                     e.info.vidPid.vid, e.info.vidPid.pid, e.info.serialNum, interfaceNum);
        return CY_ERROR_OPEN_FAILED;
    }
    // A bridge unplugged after the list was taken is still listed, so its connection is checked
    // here.
    if (!e.bridge->connected()) return CY_ERROR_OPEN_FAILED;
    // Heap-allocated and freed only by CyClose.
    auto* h = new Handle{e.bridge, interfaceNum};
    s.handles.insert(h);
    e.bridge->opened(1);
    *handle = h;
    return CY_SUCCESS;
}

CY_RETURN_STATUS CyClose(CY_HANDLE handle) {
    State& s = state();
    std::lock_guard<std::mutex> l(s.m);
    auto* h = static_cast<Handle*>(handle);
    // erase returns 0 for an unknown pointer, so a second close of the same handle is refused
    // rather than deleted again.
    if (!h || !s.handles.erase(h)) return CY_ERROR_INVALID_HANDLE;
    h->bridge->opened(-1);
    delete h;
    return CY_SUCCESS;
}

// The timeout is ignored.
CY_RETURN_STATUS CySpiReadWrite(CY_HANDLE handle, CY_DATA_BUFFER* readBuffer, CY_DATA_BUFFER* writeBuffer,
                                uint32_t /*timeout_ms*/) {
    // Checked before locking. A null CY_DATA_BUFFER means that direction is absent, but a non-zero
    // length with a null buffer is refused.
    if ((readBuffer && readBuffer->length && !readBuffer->buffer) ||
        (writeBuffer && writeBuffer->length && !writeBuffer->buffer))
        return CY_ERROR_INVALID_PARAMETER;
    // Zeroed first, so every failure reports nothing moved.
    if (readBuffer) readBuffer->transferCount = 0;
    if (writeBuffer) writeBuffer->transferCount = 0;
    State& s = state();
    std::lock_guard<std::mutex> l(s.m);
    auto* h = static_cast<Handle*>(handle);
    if (!h || !s.handles.count(h)) return CY_ERROR_INVALID_HANDLE;
    // Runs under the library mutex, so transfers on all handles go one at a time.
    return h->bridge->transfer(h->interface, readBuffer, writeBuffer);
}

} // extern "C"
