// The lower half of the system page: volumes, SD/MMC cards, USB devices and
// the image types the image library handles.
#include "core/hardware_devices.h"
#include "core/mmc_info.h"
#include "core/pk_lang.h"
#include "core/pk_sys.h"
#include "file_texts.h"
#include "kt/tProcess.h"
#include "pk_wp_system.h"
#include "tImage.h"
#include "volume_table.h"
#include "webcore/pk_web_htmlHelper.h"

using H = pk_web_htmlHelper;

namespace {

// Every table in this half opens with the same tag, so the volume, storage, USB and image-type
// tables share one border and padding.
constexpr const char* kTableOpen = "<table border=\"1\" cellpadding=\"5\" cellspacing=\"0\">";
// Each outside program gets at most 2000 ms. systemSpace runs df and then mount, so one page can
// wait about four seconds for them.
constexpr int kCommandTimeoutMs = 2000;

tString hardwarePhrase(unsigned n) { return pk_lang::get(n); }
tString text(const tString& t) { return H::htmlText(t); }

tString headerRow(std::initializer_list<tString> cells) {
    tString inner;
    for (const tString& c : cells) inner += H::th(c);
    return H::tr(inner);
}

// A failed or timed-out program gives no text, so no rows.
tString programOutput(const char* program) {
    // A non-zero status gives empty text. parseVolumes then finds no lines, and the volume table
    // shows the noneRow text instead of partial rows.
    const kt::CommandResult r = kt::commandRunner().run({program}, kCommandTimeoutMs);
    return r.status == 0 ? tString(r.output) : tString();
}

// Zero-padded lowercase hex of the 16-bit id. For example, 0x3 gives "0003" and 0x1d6b gives
// "1d6b".
tString hex4(uint16_t id) { return tString::sprintfmt("%04x", id); }

// A table without rows says so, rather than stand as a bare header.
tString noneRow(bool any, unsigned columns) {
    // columns must equal the header's cell count so the single cell spans the whole table: 5 for
    // volumes and storage, 7 for connected USB devices, 4 for known ones.
    return any ? tString() : "<tr><td colspan=\"" + tString::fromUInt(columns) + "\">" + hardwarePhrase(543) + "</td></tr>";
}

} // namespace

tString pk_wp_system::systemSpace() {
    const tString df = programOutput("df");
    const tString mount = programOutput("mount");
    tString out = H::h("System Volumes", 2) + kTableOpen +
                  headerRow({"volume", "used", "available", "mount point", "system type"});
    // df and mount are run again on every request. parseVolumes keeps only root and card lines and
    // matches each to mount by its mount point.
    const std::vector<webstatus::tVolumeRow> volumes = webstatus::parseVolumes(df, mount);
    for (const webstatus::tVolumeRow& v : volumes) {
        // usedPercent gives -1 when used is unknown or size is not positive. The cell then reads
        // "(-%)" instead of a number.
        const int64_t percent = webstatus::usedPercent(v);
        const tString used = webstatus::byteText(v.used) + " (" +
                             (percent < 0 ? tString("-") : tString::fromInt(percent)) + "%)";
        // Mount point and file-system type come straight from program output, so they are escaped.
        // The label is only ever "root" or "work".
        out += H::tr(H::td(v.label) + H::td(used) + H::td(webstatus::byteText(v.size)) + H::td(text(v.mountPoint)) +
                     H::td(text(v.systemType)));
    }
    return out + noneRow(!volumes.empty(), 5) + "</table>";
}

tString pk_wp_system::systemStorage() {
    tString out = H::h("storage devices", 2) + kTableOpen +
                  headerRow({hardwarePhrase(23), hardwarePhrase(568), hardwarePhrase(92), hardwarePhrase(570), hardwarePhrase(395)});
    tMmcInfo info;
    unsigned n = 0;
    // Cards are probed as mmcblk0, mmcblk1 and so on until the first failing getMmcCid. A missing
    // mmcblk1 therefore hides mmcblk2. The bound of 256 keeps n within the unsigned char the call
    // takes, and n doubles as the row count for noneRow.
    for (; n < 256 && pk_sys::getMmcCid(static_cast<unsigned char>(n), info); ++n)
        out += H::tr(H::td("mmcblk" + tString::fromUInt(n)) + H::td(text(info.manufacturer_str())) +
                     H::td(text(info.productName)) + H::td(tString::fromUInt(info.serialNumber)) +
                     H::td(webstatus::byteText(static_cast<int64_t>(info.size))));
    return out + noneRow(n > 0, 5) + "</table>";
}

tString pk_wp_system::getUsbDevices() const {
    tString out = H::h(hardwarePhrase(564), 2) + H::h(hardwarePhrase(565), 3) + kTableOpen +
                  headerRow({hardwarePhrase(566), hardwarePhrase(567), "bus", hardwarePhrase(568), hardwarePhrase(569), hardwarePhrase(570), "ttys"});
    tUsbDevice device;
    uint32_t connected = 0;
    // Indexes run from 0 until usb_getDevice returns false. A null table or an absent function
    // ends the loop at once, giving the "none" row. The one device object is refilled on each
    // pass.
    for (; methods_ && methods_->usb_getDevice && methods_->usb_getDevice(connected, &device); ++connected) {
        out += "<tr>" + H::td(hex4(device.vid())) + H::td(hex4(device.pid())) + H::td(text(device.usage())) +
               H::td(text(device.manufacturer())) + H::td(text(device.product())) + H::td(text(device.serial())) +
               "<td>";
        tUsbDeviceIface iface;
        // All interfaces of a device share one cell, separated by <br/>. They are listed until the
        // first index that get rejects.
        for (unsigned k = 0; device.get(k, iface); ++k)
            out += (k ? "<br/>" : "") + tString::fromInt(iface.ifaceIndex()) + " - " + text(iface.devicePath());
        out += "</td></tr>";
    }
    out += noneRow(connected > 0, 7) + "</table>" + H::h(hardwarePhrase(180), 3) + kTableOpen +
           headerRow({hardwarePhrase(516), hardwarePhrase(566), hardwarePhrase(567), hardwarePhrase(67)});
    uint32_t known = 0;
    // The known-device list reuses the same device object and the same rules: stop at the first
    // false, no rows without the function.
    for (; methods_ && methods_->usb_getKnownDevice && methods_->usb_getKnownDevice(known, &device); ++known)
        out += H::tr(H::td(text(device.usage())) + H::td(hex4(device.vid())) + H::td(hex4(device.pid())) +
                     H::td(text(device.serial())));
    out += noneRow(known > 0, 4) + "</table>" + H::h(hardwarePhrase(181), 3) + kTableOpen + headerRow({hardwarePhrase(572), hardwarePhrase(573), hardwarePhrase(574)});
    for (const char* type : {"png", "jpg", "bmp", "svg"}) {
        // save starts false, so a type shows "NOT supported" for saving unless the call sets it
        // through the pointer. Loading comes from the return value.
        bool save = false;
        const bool load = tImage::imageTypeLoadSupported(type, &save);
        out += H::tr(H::td(type) + H::td(load ? "supported" : "NOT supported") +
                     H::td(save ? "supported" : "NOT supported"));
    }
    return out + "</table>";
}
