// Lists the Cypress bridges (vendor 0x04B4) with libusb.  An interface's
// configuration is read from its subclass, which the bridge sets to the
// serial block's mode when its class is vendor specific.
#include "machine_bridges.h"

#include <cstring>
#include <libusb.h>

namespace cyusb {
namespace {

constexpr uint16_t kVendorCypress = 0x04B4;
constexpr uint8_t kClassVendorSpecific = 0xFF;

// A negative length, which is a libusb error code, yields an empty string. Otherwise the length is
// clipped to CY_TEXT_SIZE - 1 and the text is terminated.
void copyBridgeText(char* target, const unsigned char* text, int length) {
    if (length < 0) length = 0;
    size_t n = static_cast<size_t>(length);
    if (n > CY_TEXT_SIZE - 1) n = CY_TEXT_SIZE - 1;
    memcpy(target, text, n);
    target[n] = 0;
}

// If the device cannot be opened, the texts stay zero from the caller's memset. An index of 0
// means the device has no such string, so it is skipped.
void readTexts(libusb_device* dev, const libusb_device_descriptor& desc, CY_DEVICE_INFO& info) {
    libusb_device_handle* h = nullptr;
    if (libusb_open(dev, &h) != 0) return;
    unsigned char text[CY_TEXT_SIZE];
    const struct {
        uint8_t index;
        char* target;
    } texts[] = {{desc.iManufacturer, info.manufacturerName},
                 {desc.iProduct, info.productName},
                 {desc.iSerialNumber, info.serialNum}};
    for (const auto& t : texts) {
        if (!t.index) continue;
        // Reads at most CY_TEXT_SIZE bytes; copyBridgeText clips this again to leave room for the
        // terminator.
        int len = libusb_get_string_descriptor_ascii(h, t.index, text, sizeof text);
        copyBridgeText(t.target, text, len);
    }
    libusb_close(h);
}

} // namespace

// Uses a fresh libusb context per call and releases it before returning. If init fails, the result
// is an empty list.
std::vector<CY_DEVICE_INFO> machineBridges() {
    std::vector<CY_DEVICE_INFO> out;
    libusb_context* ctx = nullptr;
    if (libusb_init(&ctx) != 0) return out;
    libusb_device** list = nullptr;
    ssize_t n = libusb_get_device_list(ctx, &list);
    // A negative n (an error) skips the loop.
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device_descriptor desc{};
        if (libusb_get_device_descriptor(list[i], &desc) != 0 || desc.idVendor != kVendorCypress) continue;
        libusb_config_descriptor* config = nullptr;
        if (libusb_get_active_config_descriptor(list[i], &config) != 0 || !config) continue;
        CY_DEVICE_INFO info;
        memset(&info, 0, sizeof info);
        info.vidPid.vid = desc.idVendor;
        info.vidPid.pid = desc.idProduct;
        // The full interface count is reported, but only the first CY_MAX_INTERFACES slots are
        // filled.
        info.numInterfaces = config->bNumInterfaces;
        for (uint8_t itf = 0; itf < config->bNumInterfaces && itf < CY_MAX_INTERFACES; ++itf) {
            if (config->interface[itf].num_altsetting < 1) continue;
            const libusb_interface_descriptor& alt = config->interface[itf].altsetting[0];
            info.deviceClass[itf] = alt.bInterfaceClass;
            // The type is set only for a vendor-specific class with a subclass up to CY_TYPE_MFG;
            // any other interface keeps type 0.
            if (alt.bInterfaceClass == kClassVendorSpecific && alt.bInterfaceSubClass <= CY_TYPE_MFG)
                info.deviceType[itf] = alt.bInterfaceSubClass;
        }
        libusb_free_config_descriptor(config);
        readTexts(list[i], desc, info);
        out.push_back(info);
    }
    // The 1 unreferences the listed devices.
    if (list) libusb_free_device_list(list, 1);
    libusb_exit(ctx);
    return out;
}

} // namespace cyusb
