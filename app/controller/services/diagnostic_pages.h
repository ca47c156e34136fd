#pragma once
// The two diagnostic pages a service technician asks for on the web test
// page: the self-information page (identity, versions, network, USB
// devices, measurements) and the self-test page (hardware checks with their
// verdicts, sensor readings, temperatures).  Each is drawn from a record of
// facts onto a canvas, line by line at fixed pixel positions, so that what
// is drawn where does not depend on where the facts came from.
#include <cstdint>
#include <vector>

#include "core/controller_types.h"
#include "core/hardware_devices.h"
#include "core/system_state.h"
#include "kt/tString.h"

namespace ovra {

// Where the page lines go: one line of black text of size pixels with its
// left edge at x and y as the image library places text; the line's width
// (0: nothing drawn).
class tPageCanvas {
public:
    virtual ~tPageCanvas() = default;
    virtual int text(const tString& text, int size, int x, int y) = 0;
};

struct tPageInterface {
    tString name;
    tString hwAddress;
    tString address;
    tString netmask;
};

struct tDiagnosticFacts {
    tString time;             // when the page was started
    tString deviceName;
    tString kernelRelease;
    int baseRevision = 0;     // as configured
    tString auxCompileInfo = "invalid";
    tString auxFirmware = "invalid";
    uint32_t serial = 0;
    // The sign's serial number and its network addresses are shown only to
    // a user allowed to test the sign.
    bool showIdentity = false;
    tString operatingMode;
    tString currentImage;
    tSystemState state;
    std::vector<tPageInterface> interfaces;
    std::vector<tUsbDevice> usbDevices;
    tVersionTable versions;
    bool ethernetActive = false;
    bool mobileUartWorks = false;
};

// "Rev0".."Rev4", "Cape_Rev0" for 5, else "invalid".
const char* boardRevisionName(int revision);
// "undefined", "SI1143", "VL53L0X", "VL53L1X", else "invalid".
const char* proximitySensorName(int type);

void drawSelfInfoPage(tPageCanvas& canvas, const tDiagnosticFacts& facts);
void drawSelfTestPage(tPageCanvas& canvas, const tDiagnosticFacts& facts);

} // namespace ovra
