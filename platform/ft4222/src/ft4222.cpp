// The FT4222H calls: handle bookkeeping and dispatch to the bridges of the
// simulated board or of the machine's USB.
#include "ft4222.h"
#include "ft4222_sim.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "channel.h"
#include "sim/routes.h"
#include "usb_backend.h"

namespace ft4222 {
namespace {

// The FT_HANDLE given to callers points at one of these and is valid only while it is in
// State::handles.
struct Handle {
    std::unique_ptr<Channel> channel;
};

// One entry of the device list; a bridge of the simulated board with the
// index of its interface.
struct Listed {
    DeviceInfo info;
    std::shared_ptr<SimulatedBridge> bridge;
    // 0 for interface A, 1 for B; entries from the machine's USB have no bridge.
    int interface = 0;
};

// One per process; its mutex serialises every call of the library, including the channel calls
// themselves.
struct State {
    std::mutex m;
    std::vector<Listed> devices;  // as of the last FT_CreateDeviceInfoList
    std::set<Handle*> handles;
};

State& state() {
    static State s;
    return s;
}

// Location ids of the simulated bridges: two per bridge, in list order.
constexpr uint32_t kBoardLocationBase = 0x1000;

// The device list of the simulated board; false when the process does not
// run on one.
bool listBoard(std::vector<Listed>& out, FT_STATUS* status) {
    std::vector<std::shared_ptr<sim::UsbDevice>> usb;
    bool failed = false;
    // false means the process is not on a simulated board, and the caller lists the machine's USB
    // instead.
    if (!sim::usbDevices(&usb, &failed)) return false;
    *status = failed ? FT_STATUS(FT_IO_ERROR) : FT_STATUS(FT_OK);
    uint32_t index = 0;
    for (const auto& device : usb) {
        auto bridge = std::dynamic_pointer_cast<SimulatedBridge>(device);
        if (!bridge) continue;
        for (int itf = 0; itf < 2; ++itf) {
            if (!bridge->interfacePresent(itf)) continue;
            Listed l;
            // The index counts bridges only, including any with both interfaces missing, so the
            // second bridge's interface B gets 0x1000 + 2 + 1 = 0x1003.
            l.info.locId = kBoardLocationBase + index * 2 + uint32_t(itf);
            l.info.serial = bridge->serial() + (itf == 0 ? "A" : "B");
            l.info.description = itf == 0 ? "FT4222 A" : "FT4222 B";
            l.bridge = bridge;
            l.interface = itf;
            out.push_back(l);
        }
        ++index;
    }
    return true;
}

// Looks the location id up in the last created list; off the simulated board the id goes straight
// to the USB backend.
Channel* openListedLocked(State& s, uint32_t locId, FT_STATUS* status) {
    std::vector<std::shared_ptr<sim::UsbDevice>> usb;
    bool failed = false;
    if (!sim::usbDevices(&usb, &failed)) return usb::open(locId, status);
    for (const Listed& l : s.devices) {
        if (!l.bridge || l.info.locId != locId) continue;
        // A list made before the board changed may name a bridge that is gone.
        for (const auto& device : usb)
            if (device == l.bridge) return l.bridge->open(l.interface, status).release();
    }
    *status = FT_DEVICE_NOT_FOUND;
    return nullptr;
}

// Runs op on the channel of a live handle; the lock is held so that a close
// on another thread cannot free the channel meanwhile.
template <typename Op>
FT_STATUS withChannel(FT_HANDLE h, Op op) {
    State& s = state();
    std::lock_guard<std::mutex> l(s.m);
    auto* handle = static_cast<Handle*>(h);
    // An unknown or already closed handle yields FT_INVALID_HANDLE and op never runs.
    if (!handle || !s.handles.count(handle)) return FT_INVALID_HANDLE;
    return op(*handle->channel);
}

void copyText(char* target, size_t size, const std::string& text) {
    // At most size - 1 bytes are copied and the rest is zeroed, so the text always ends in a zero:
    // "12345A" into 16 bytes leaves 10 zeros.
    size_t n = std::min(size - 1, text.size());
    memcpy(target, text.data(), n);
    memset(target + n, 0, size - n);
}

} // namespace

} // namespace ft4222

using namespace ft4222;

extern "C" {

FT_STATUS FT_CreateDeviceInfoList(uint32_t* count) {
    if (!count) return FT_INVALID_PARAMETER;
    State& s = state();
    std::lock_guard<std::mutex> l(s.m);
    std::vector<Listed> devices;
    FT_STATUS st = FT_OK;
    // Off the simulated board the machine's USB is listed instead.
    if (!listBoard(devices, &st)) {
        std::vector<DeviceInfo> found;
        st = usb::listDevices(found);
        for (DeviceInfo& d : found) devices.push_back(Listed{std::move(d), nullptr, 0});
    }
    // On failure the previous list stays in place and count is left untouched.
    if (st != FT_OK) return st;
    s.devices = std::move(devices);
    *count = static_cast<uint32_t>(s.devices.size());
    return FT_OK;
}

FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE* list, uint32_t* count) {
    if (!list || !count) return FT_INVALID_PARAMETER;
    State& s = state();
    std::lock_guard<std::mutex> l(s.m);
    // Copies as many entries as the caller has room for: with 3 listed and *count 2, two are
    // written and *count stays 2.
    uint32_t n = std::min<uint32_t>(*count, static_cast<uint32_t>(s.devices.size()));
    for (uint32_t i = 0; i < n; ++i) {
        const DeviceInfo& d = s.devices[i].info;
        list[i].Flags = d.flags;
        list[i].Type = d.type;
        list[i].ID = d.id;
        list[i].LocId = d.locId;
        copyText(list[i].SerialNumber, sizeof list[i].SerialNumber, d.serial);
        copyText(list[i].Description, sizeof list[i].Description, d.description);
        list[i].ftHandle = nullptr;
    }
    *count = n;
    return FT_OK;
}

FT_STATUS FT_OpenEx(void* arg, uint32_t flags, FT_HANDLE* handle) {
    if (!handle) return FT_INVALID_PARAMETER;
    *handle = nullptr;
    if (flags != FT_OPEN_BY_LOCATION) return FT_NOT_SUPPORTED;
    // The location id travels in the pointer value of arg.
    uint32_t locId = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(arg));
    State& s = state();
    std::lock_guard<std::mutex> l(s.m);
    FT_STATUS st = FT_DEVICE_NOT_OPENED;
    Channel* ch = openListedLocked(s, locId, &st);
    // A missing channel with an OK status is still reported as FT_DEVICE_NOT_OPENED.
    if (!ch) return st == FT_OK ? FT_STATUS(FT_DEVICE_NOT_OPENED) : st;
    auto* h = new Handle{std::unique_ptr<Channel>(ch)};
    s.handles.insert(h);
    *handle = h;
    return FT_OK;
}

FT_STATUS FT_Close(FT_HANDLE h) {
    State& s = state();
    std::lock_guard<std::mutex> l(s.m);
    auto* handle = static_cast<Handle*>(h);
    // Closing twice fails because the second erase finds nothing; deleting the Handle destroys its
    // channel, which closes the interface.
    if (!handle || !s.handles.erase(handle)) return FT_INVALID_HANDLE;
    delete handle;
    return FT_OK;
}

FT4222_STATUS FT4222_SetClock(FT_HANDLE h, int clk) {
    // Every FT4222 call goes through withChannel, so it fails with FT_INVALID_HANDLE on a closed
    // handle.
    return withChannel(h, [&](Channel& c) { return c.setClock(clk); });
}

FT4222_STATUS FT4222_SetSuspendOut(FT_HANDLE h, int enable) {
    return withChannel(h, [&](Channel& c) { return c.setSuspendOut(enable != 0); });
}

FT4222_STATUS FT4222_SetWakeUpInterrupt(FT_HANDLE h, int enable) {
    return withChannel(h, [&](Channel& c) { return c.setWakeUpInterrupt(enable != 0); });
}

FT4222_STATUS FT4222_SPIMaster_Init(FT_HANDLE h, int ioLine, int clockDiv, int cpol, int cpha, uint8_t ssoMap) {
    return withChannel(h, [&](Channel& c) { return c.spiMasterInit(ioLine, clockDiv, cpol, cpha, ssoMap); });
}

FT4222_STATUS FT4222_SPI_SetDrivingStrength(FT_HANDLE h, int clk, int io, int sso) {
    return withChannel(h, [&](Channel& c) { return c.spiSetDrivingStrength(clk, io, sso); });
}

FT4222_STATUS FT4222_SPIMaster_SingleRead(FT_HANDLE h, uint8_t* buffer, uint16_t size, uint16_t* transferred,
                                          int isEndTransaction) {
    // Zeroed first, so it reads 0 when the call fails before anything moves.
    if (transferred) *transferred = 0;
    // A null buffer is accepted only with a size of 0.
    if (!buffer && size) return FT_INVALID_PARAMETER;
    uint16_t moved = 0;
    FT_STATUS st =
        withChannel(h, [&](Channel& c) { return c.spiSingleRead(buffer, size, &moved, isEndTransaction != 0); });
    if (transferred) *transferred = moved;
    return st;
}

FT4222_STATUS FT4222_SPIMaster_SingleWrite(FT_HANDLE h, uint8_t* buffer, uint16_t size, uint16_t* transferred,
                                           int isEndTransaction) {
    if (transferred) *transferred = 0;
    if (!buffer && size) return FT_INVALID_PARAMETER;
    uint16_t moved = 0;
    FT_STATUS st =
        withChannel(h, [&](Channel& c) { return c.spiSingleWrite(buffer, size, &moved, isEndTransaction != 0); });
    if (transferred) *transferred = moved;
    return st;
}

FT4222_STATUS FT4222_GPIO_Init(FT_HANDLE h, const int direction[4]) {
    if (!direction) return FT_INVALID_PARAMETER;
    return withChannel(h, [&](Channel& c) { return c.gpioInit(direction); });
}

FT4222_STATUS FT4222_GPIO_Read(FT_HANDLE h, int port, int* value) {
    if (!value) return FT_INVALID_PARAMETER;
    bool v = false;
    FT_STATUS st = withChannel(h, [&](Channel& c) { return c.gpioRead(port, &v); });
    // value is written only on success.
    if (st == FT_OK) *value = v ? 1 : 0;
    return st;
}

FT4222_STATUS FT4222_GPIO_Write(FT_HANDLE h, int port, int value) {
    // Any nonzero value drives the pin high.
    return withChannel(h, [&](Channel& c) { return c.gpioWrite(port, value != 0); });
}

} // extern "C"
