/*
 * Draws the two diagnostic pages onto a tPageCanvas from one tDiagnosticFacts record. Small
 * helpers format numbers and names, and each page function puts its lines at fixed y positions;
 * only the self-info page's lists of interfaces, USB devices and version rows push y further down.
 * Only the first text call of each page is checked: a width of 0 there is logged, and the later
 * lines are drawn without checks. The two name functions give "invalid" for numbers outside their
 * tables.
 */
#include "diagnostic_pages.h"

#include "core/dfi_ovra_log.h"

namespace ovra {
namespace {

// Verdict texts used by both pages.
constexpr const char* kWorks = "O.K.";
constexpr const char* kBroken = "NOT WORKING !!!";
constexpr const char* kNoMains = "not available in rev 02";

tString dec(int64_t value) { return tString::fromInt(value); }

const char* mainsText(bool detected) { return detected ? "detected" : " not detected"; }

// The low 16 bits as four lowercase hex digits, e.g. 0x1d6b gives "1d6b" and 0x12345 gives "2345".
tString hex4(unsigned value) { return tString::sprintfmt("%04x", value & 0xFFFFu); }

} // namespace

const char* boardRevisionName(int revision) {
    static const char* const kNames[] = {"Rev0", "Rev1", "Rev2", "Rev3", "Rev4", "Cape_Rev0"};
    // Checks 0..5 before indexing the six names.
    return revision >= 0 && revision <= 5 ? kNames[revision] : "invalid";
}

const char* proximitySensorName(int type) {
    static const char* const kNames[] = {"undefined", "SI1143", "VL53L0X", "VL53L1X"};
    return type >= 0 && type <= 3 ? kNames[type] : "invalid";
}

void drawSelfInfoPage(tPageCanvas& canvas, const tDiagnosticFacts& f) {
    constexpr int kSize = 20, kX = 20;
    const tSystemState& s = f.state;
    const auto line = [&](int y, const tString& text) { return canvas.text(text, kSize, kX, y); };

    // The page's first line; its width tells whether drawing works at all.
    if (line(20, "Time           : " + f.time) == 0) dfi_ovra_log("slfI: setting text failed");
    line(50, "Name           : " + f.deviceName);
    line(75, "system         : " + f.kernelRelease);
    line(100, "base revision  : " + dec(f.baseRevision) + "[" + boardRevisionName(f.baseRevision) +
                  "] (detected: " + dec(s.detectedBaseRevision) + ")");
    line(125, "AVR comp info  : " + f.auxCompileInfo);
    // The mains state is shown only when the detected revision is exactly 3; any other revision
    // gives the fixed text.
    line(150, tString("230V           : ") + (s.detectedBaseRevision != 3 ? kNoMains : mainsText(s.mainsDetected)));
    // With showIdentity false the serial is left out and y 180 stays empty.
    if (f.showIdentity) line(180, "Serial         : " + tString::fromUInt(f.serial));
    line(235, "operation mode : " + f.operatingMode);
    line(260, tString("proxy sensor   : ") + proximitySensorName(s.proximitySensorType) +
                  " (range: " + dec(s.proximityRange_mm) + "mm, min range: " + dec(s.proximityMinRange_mm) +
                  "mm, max range: " + dec(s.proximityMaxRange_mm) + "mm)");
    line(285, "ambient cond.  : " + tString::sprintfmt("T1: %.02f degC, T2: %.02f degC, Tcase: %d degC",
                                                       s.panelTemperature[0], s.panelTemperature[1],
                                                       int(s.caseTemperature)));
    line(310, "operating time : " + tString::fromUInt(s.operatingMinutes) + " minutes");
    line(335, "current image  : " + f.currentImage);

    // Each interface takes 105 px, its lines at y+30, +55, +80 and +105; e.g. two interfaces put
    // names at 390 and 495, netmasks at 465 and 570, and leave y at 570.
    int y = 360;
    for (const tPageInterface& i : f.interfaces) {
        line(y + 30, "name:         " + i.name);
        if (f.showIdentity) {
            line(y + 55, "hw address: " + i.hwAddress);
            line(y + 80, "address:    " + i.address);
        }
        line(y + 105, "netmask:    " + i.netmask);
        y += 105;
    }
    y += 25;
    for (const tUsbDevice& d : f.usbDevices) {
        // y grows before each line, so after the extra 25 above, with y at 570 the first device
        // lands at 620.
        y += 25;
        line(y, "usb device      : v:" + hex4(d.vid()) + ", p:" + hex4(d.pid()) + " - " + d.manufacturer() + " - " +
                    d.product() + " (bus: " + d.usage() + ", serial: " + d.serial() + ")");
    }
    // The step that finds no further device.
    y += 25;
    for (const tVersionRow& row : f.versions) {
        y += 25;
        tString name = row.category + "." + row.component;
        // Spaces become underscores, e.g. "base system" and "boot loader" give
        // "base_system.boot_loader".
        for (char& c : name)
            if (c == ' ') c = '_';
        line(y, name + " (" + row.version + ")");
    }
}

// Labels at x 100 and values at x 200, in size 30 under a size-90 title.
void drawSelfTestPage(tPageCanvas& canvas, const tDiagnosticFacts& f) {
    constexpr int kSize = 30, kLabelX = 100, kValueX = 200;
    const tSystemState& s = f.state;
    const auto label = [&](int y, const tString& text) { canvas.text(text, kSize, kLabelX, y); };
    const auto value = [&](int y, const tString& text) { canvas.text(text, kSize, kValueX, y); };

    if (canvas.text("luVorn - self test", 90, kLabelX, 110) == 0) dfi_ovra_log("slfT: setting text failed");
    label(175, "Base revision :");
    value(210, dec(f.baseRevision) + " [" + boardRevisionName(f.baseRevision) + "] (detected: " +
                   dec(s.detectedBaseRevision) + ")");
    label(275, "AVR info :");
    value(310, f.auxFirmware);
    value(345, f.auxCompileInfo);
    label(410, "RTC Spannung:");
    value(445, s.rtcSupplyGood ? kWorks : kBroken);
    label(510, "230V :");
    // Here every revision below 3 gets the fixed text instead of the mains state.
    value(545, s.detectedBaseRevision < 3 ? kNoMains : mainsText(s.mainsDetected));
    label(610, "Serial :");
    value(645, tString::fromUInt(f.serial));
    label(710, "Mobile Uart :");
    value(745, f.mobileUartWorks ? kWorks : kBroken);
    label(810, "Power fail :");
    value(845, s.auxPowerFail ? "active" : "not active");
    label(910, "Ethernet :");
    value(945, f.ethernetActive ? kWorks : kBroken);
    label(1010, "proxy sensor :");
    value(1045, tString("Typ       : ") + proximitySensorName(s.proximitySensorType));
    value(1080, "Range     : " + dec(s.proximityRange_mm) + "mm");
    value(1115, "Range min : " + dec(s.proximityMinRange_mm) + "mm");
    value(1150, "Range max : " + dec(s.proximityMaxRange_mm) + "mm");
    label(1220, "Temperatures :");
    // The four panel temperatures at y 1255, 1290, 1325 and 1360, 35 px apart; the case
    // temperature follows in the same spacing at 1395.
    for (int port = 0; port < 4; ++port)
        value(1255 + 35 * port, tString::sprintfmt("T%d: %.02f", port + 1, s.panelTemperature[port]));
    value(1395, tString::sprintfmt("TC: %.02f", double(s.caseTemperature)));
}

} // namespace ovra
