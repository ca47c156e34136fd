#include "core/usb_scan.h"

#include <cstdio>
#include <sys/stat.h>

#include "core/dfi_ovra_log.h"
#include "core/hw_description.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"

namespace {

// The modem of this vid and pid lists its first serial interface with a
// number that differs by firmware; it is always used as interface 2.
constexpr uint16_t OFFSET_VID = 0x12D1;
constexpr uint16_t OFFSET_PID = 0x15C1;
constexpr int MAX_COUNT = 32;  // interfaces and configurations looked at

// Entry names of a directory, sorted; symbolic links count as entries.
tStringList entries(const tString& dir) {
    tStringList names;
    tFileInfo::directoryEntries(dir.c_str(), names);
    return names;
}

bool isDirectory(const tString& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A sysfs attribute: its first line, without the line end.  sysfs files
// report a page as their size, so they are read as a stream.
tString attribute(const tString& dir, const char* name) {
    FILE* f = std::fopen((dir + "/" + name).c_str(), "rb");
    if (!f) return tString();
    char buffer[512];
    const size_t n = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    return tString(buffer, n).strBefor("\n");
}

// The tty node names of one interface directory.
tStringList ttyNodes(const tString& ifaceDir) {
    tStringList nodes;
    if (isDirectory(ifaceDir + "/tty")) {
        const tStringList inTty = entries(ifaceDir + "/tty");
        if (!inTty.empty()) nodes.push_back(inTty.front());
        return nodes;
    }
    for (const tString& name : entries(ifaceDir))
        if (name.startsWith("tty")) nodes.push_back(name);
    return nodes;
}

void addInterfaces(tUsbDevice& device, const tString& entryDir, const tString& entry) {
    const int interfaces = attribute(entryDir, "bNumInterfaces").toIntDef(-1);
    const int configurations = attribute(entryDir, "bNumConfigurations").toIntDef(-1);
    bool offsetFixed = false;
    int offset = 0;
    for (int c = 1; c <= configurations && c <= MAX_COUNT; ++c) {
        for (int i = 0; i < interfaces && i < MAX_COUNT; ++i) {
            const tString ifaceDir = entryDir + "/" + entry + ":" + tString::fromInt(c) + "." + tString::fromInt(i);
            for (const tString& node : ttyNodes(ifaceDir)) {
                if (!kt::isSafeBaseName(node)) continue;
                if (!offsetFixed) {
                    offsetFixed = true;
                    if (device.vid() == OFFSET_VID && device.pid() == OFFSET_PID) offset = 2 - i;
                    if (offset != 0)
                        dfi_ovra_log("pkHw: set enum offset to %d for 0x%04x|0x%04x", offset, device.vid(),
                                     device.pid());
                }
                device.addInterface(i + offset, node);
            }
        }
    }
}

} // namespace

std::vector<std::unique_ptr<tUsbDevice>> scanUsbDevices(const tString& root) {
    std::vector<std::unique_ptr<tUsbDevice>> present;
    const tString dir = root.completePath();
    for (const tString& entry : entries(dir)) {
        const tString entryDir = dir + entry;
        const uint16_t vid = uint16_t(parseUsbId(attribute(entryDir, "idVendor")));
        const uint16_t pid = uint16_t(parseUsbId(attribute(entryDir, "idProduct")));
        if (vid == 0 || pid == 0) continue;
        bool known = false;
        for (const auto& d : present) known = known || (d->vid() == vid && d->pid() == pid);
        if (known) continue;
        auto device = std::make_unique<tUsbDevice>(vid, pid, attribute(entryDir, "manufacturer"),
                                                   attribute(entryDir, "product"), attribute(entryDir, "serial"),
                                                   entry);
        addInterfaces(*device, entryDir, entry);
        present.push_back(std::move(device));
    }
    return present;
}
