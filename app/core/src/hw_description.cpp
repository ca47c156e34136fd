/*
 * Loads a "pkHw" XML file that lists named systems, audio devices, USB devices and serial devices.
 * Systems are read first because USB and serial entries refer to a system by id and store its
 * name. Each entry with a missing or invalid attribute is skipped on its own, without failing the
 * whole read.
 */
#include "core/hw_description.h"

#include <utility>

#include "core/dfi_ovra_log.h"
#include "kt/safe_name.h"
#include "kt/tXML.h"

namespace {

using SystemList = std::vector<std::pair<tString, tString>>;  // id, name

// The first match wins for a repeated id; an unknown id gives an empty name.
tString systemNameOf(const SystemList& systems, const tString& id) {
    for (const auto& s : systems)
        if (s.first == id) return s.second;
    return tString();
}

// Caps the match count at MAX_ENTRIES, so entries past it are never read.
int countOf(tXML& xml, const char* selector) {
    const int n = xml.GetXCnt("%s", selector);
    return n < tHwDescription::MAX_ENTRIES ? n : tHwDescription::MAX_ENTRIES;
}

} // namespace

// Reads up to eight hex digits with an optional 0x prefix: " 0x1A2b " gives 6699. Empty, too long
// or non-hex text gives 0, which callers treat as absent.
uint32_t parseUsbId(const tString& text) {
    tString t = text.trim();
    if (t.startsWith("0x") || t.startsWith("0X")) t.erase(0, 2);
    if (t.empty() || t.size() > 8) return 0;
    uint32_t v = 0;
    for (char c : t) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return 0;
        v = v * 16 + uint32_t(d);
    }
    return v;
}

bool tHwDescription::read(const tString& path) {
    usb.clear();
    serial.clear();
    audio.clear();
    // The lists are cleared first, so an empty path or an unreadable file leaves them empty.
    if (path.empty()) return false;
    tXML xml;
    if (!xml.openFile(path.c_str())) return false;

    SystemList systems;
    const char* sysSel = "/pkHw/sys[@id and @name]";
    for (int i = 1, n = countOf(xml, sysSel); i <= n; ++i) {
        // XPath positions count from 1, and (sel)[i] takes the i-th match in the whole document.
        tString id = xml.GetXAttrUTF8("id", "(%s)[%d]", sysSel, i);
        tString name = xml.GetXAttrUTF8("name", "(%s)[%d]", sysSel, i);
        if (!id.empty() && !name.empty()) systems.emplace_back(std::move(id), std::move(name));
    }

    const char* audioSel = "/pkHw/audio/device[@name]";
    for (int i = 1, n = countOf(xml, audioSel); i <= n; ++i) {
        tAudioDevice device;
        device.name = xml.GetXAttrUTF8("name", "(%s)[%d]", audioSel, i);
        if (device.name.empty()) continue;
        device.volMultiplier_percent =
            int(xml.GetXAttrIntDef("volMultiplier_percent", 70, "(%s)[%d]", audioSel, i));
        audio.push_back(device);
    }

    const char* usbSel = "/pkHw/usb/device[@usage and @vid and @pid and @iface]";
    for (int i = 1, n = countOf(xml, usbSel); i <= n; ++i) {
        const tString usage = xml.GetXAttrUTF8("usage", "(%s)[%d]", usbSel, i);
        // Only the low 16 bits of the parsed id are kept. A value such as 0x10000 therefore
        // becomes 0, and the entry is skipped below.
        const uint16_t vid = uint16_t(parseUsbId(xml.GetXAttr("vid", "(%s)[%d]", usbSel, i)));
        const uint16_t pid = uint16_t(parseUsbId(xml.GetXAttr("pid", "(%s)[%d]", usbSel, i)));
        const int iface = xml.GetXAttr("iface", "(%s)[%d]", usbSel, i).toIntDef(-1);
        if (usage.empty() || vid == 0 || pid == 0 || iface == -1) continue;
        // The interface number goes into the serial argument; manufacturer and product stay empty.
        auto device = std::make_unique<tUsbDevice>(vid, pid, "", "", tString::fromInt(iface), usage);
        device->systemName = systemNameOf(systems, xml.GetXAttrUTF8("refSys", "(%s)[%d]", usbSel, i));
        device->setRevisions(xml.GetXAttr("hwRev", "(%s)[%d]", usbSel, i));
        usb.push_back(std::move(device));
    }

    const char* serialSel = "/pkHw/serial/device[@usage and @name]";
    for (int i = 1, n = countOf(xml, serialSel); i <= n; ++i) {
        const tString usage = xml.GetXAttrUTF8("usage", "(%s)[%d]", serialSel, i);
        const tString name = xml.GetXAttrUTF8("name", "(%s)[%d]", serialSel, i);
        if (usage.empty() || name.empty()) continue;
        // The name must pass the safe base name check; anything else is logged and skipped.
        if (!kt::isSafeBaseName(name)) {
            dfi_ovra_log("pkHw: serial: %s refused, '%s' is no device name", usage.c_str(), name.c_str());
            continue;
        }
        auto device = std::make_unique<tSerialDevice>(name, usage);
        device->systemName = systemNameOf(systems, xml.GetXAttrUTF8("refSys", "(%s)[%d]", serialSel, i));
        device->setRevisions(xml.GetXAttr("hwRev", "(%s)[%d]", serialSel, i));
        dfi_ovra_log("pkHw: serial: %s (name: %s, sys: %s, revs: %s)", usage.c_str(), name.c_str(),
                     device->systemName.c_str(), device->revisionsText().c_str());
        serial.push_back(std::move(device));
    }
    return true;
}
