// The bridges of real hardware.  It lists the FT4222H bridges on the USB
// buses (vendor 0x0403, product 0x601C) with libusb, one entry per USB
// interface, named like the bridge library does: the chip's serial number
// followed by "A" for the first interface and "B" for the second.  This build
// carries no FT4222H transfer protocol, so opening an interface fails with
// FT_DEVICE_NOT_OPENED and one log line per interface.
#include "usb_backend.h"

#include <libusb.h>
#include <mutex>
#include <set>

#include "kt/log.h"

namespace ft4222 {
namespace {

constexpr uint16_t kVendorFtdi = 0x0403;
constexpr uint16_t kProductFt4222 = 0x601C;

uint32_t locationOf(libusb_device* dev, uint8_t interface) {
    return (uint32_t(libusb_get_bus_number(dev)) << 16) | (uint32_t(libusb_get_device_address(dev)) << 8) |
           interface;
}

class UsbBus {
public:
    FT_STATUS listDevices(std::vector<DeviceInfo>& out) {
        out.clear();
        libusb_context* ctx = nullptr;
        if (libusb_init(&ctx) != 0) return FT_OK;  // no USB on this machine: no bridges
        libusb_device** list = nullptr;
        ssize_t n = libusb_get_device_list(ctx, &list);
        for (ssize_t i = 0; i < n; ++i) addDevice(list[i], out);
        if (list) libusb_free_device_list(list, 1);
        libusb_exit(ctx);
        return FT_OK;
    }

    Channel* open(uint32_t locId, FT_STATUS* status) {
        std::lock_guard<std::mutex> l(m_);
        if (reported_.insert(locId).second)
            kt::logf("ft4222: interface at location 0x%08X not opened: this build has no FT4222H transfer driver",
                     locId);
        if (status) *status = FT_DEVICE_NOT_OPENED;
        return nullptr;
    }

private:
    static void addDevice(libusb_device* dev, std::vector<DeviceInfo>& out) {
        libusb_device_descriptor desc{};
        if (libusb_get_device_descriptor(dev, &desc) != 0) return;
        if (desc.idVendor != kVendorFtdi || desc.idProduct != kProductFt4222) return;
        libusb_config_descriptor* config = nullptr;
        if (libusb_get_active_config_descriptor(dev, &config) != 0 || !config) return;
        uint8_t interfaces = config->bNumInterfaces;
        libusb_free_config_descriptor(config);

        std::string serial;
        libusb_device_handle* h = nullptr;
        if (desc.iSerialNumber && libusb_open(dev, &h) == 0) {
            unsigned char text[64] = {0};
            int len = libusb_get_string_descriptor_ascii(h, desc.iSerialNumber, text, sizeof text - 1);
            if (len > 0) serial.assign(reinterpret_cast<char*>(text), static_cast<size_t>(len));
            libusb_close(h);
        }
        for (uint8_t itf = 0; itf < interfaces && itf < 4; ++itf) {
            DeviceInfo info;
            info.type = FT_DEVICE_4222H_0;
            info.id = (uint32_t(desc.idVendor) << 16) | desc.idProduct;
            info.locId = locationOf(dev, itf);
            info.serial = serial.empty() ? std::string() : serial + char('A' + itf);
            info.description = std::string("FT4222 ") + char('A' + itf);
            out.push_back(info);
        }
    }

    std::mutex m_;
    std::set<uint32_t> reported_;
};

UsbBus& bus() {
    static UsbBus b;
    return b;
}

} // namespace

namespace usb {

FT_STATUS listDevices(std::vector<DeviceInfo>& out) { return bus().listDevices(out); }

Channel* open(uint32_t locId, FT_STATUS* status) { return bus().open(locId, status); }

} // namespace usb

} // namespace ft4222
