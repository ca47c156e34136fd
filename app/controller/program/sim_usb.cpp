/*
 * Makes the simulated board's USB entries and device-node paths below the root prefix. Each public
 * step first checks that OVRA_ROOT is set and non-empty, and does nothing otherwise.
 * SimulatedUsbEntry::plug either removes the device's whole sysfs entry, or makes one directory
 * per serial interface and then writes the attribute files through writeAttribute.
 * simulatedDeviceNode only makes the /dev directory and returns the node's path.
 */
#include "sim_usb.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "controller/system_root.h"
#include "core/tDeviceHardwareConfig.h"
#include "kt/tFile.h"

namespace ovra {

namespace {

bool rootSet() {
    const char* root = std::getenv(kRootVariable);
    return root && *root;
}

bool makeDirectory(const std::string& path) {
    std::error_code error;
    // The error_code overload reports failure without throwing; a directory that already exists is
    // no error.
    std::filesystem::create_directories(path, error);
    if (!error) return true;
    std::fprintf(stderr, "ovra: simulated board: cannot make %s\n", path.c_str());
    return false;
}

bool writeAttribute(const std::string& dir, const char* name, const std::string& value) {
    const std::string path = dir + "/" + name;
    const std::string line = value + "\n";
    // Each attribute is one line ending in a newline, e.g. "1\n".
    if (tFile::writeFileAtomic(path.c_str(), line.data(), line.size())) return true;
    std::fprintf(stderr, "ovra: simulated board: cannot write %s\n", path.c_str());
    return false;
}

std::string hex4(uint16_t value) {
    char text[8];
    // Four lowercase hex digits with leading zeros: 0x0403 gives "0403" and 0x12D1 gives "12d1".
    std::snprintf(text, sizeof text, "%04x", unsigned(value));
    return text;
}

} // namespace

std::string simulatedDeviceNode(const char* node, const char* who) {
    if (!rootSet()) {
        std::fprintf(stderr, "ovra: %s needs OVRA_ROOT: simulated devices stay out of the machine's /dev\n", who);
        return std::string();
    }
    const std::string dir = systemPath("/dev");
    return makeDirectory(dir) ? dir + "/" + node : std::string();
}

bool SimulatedUsbEntry::plug(bool in) {
    if (!rootSet()) return false;
    const std::string dir = std::string(systemPath(tDeviceHardwareConfig::USB_DEVICES)) + device_.entry;
    if (!in) {
        std::error_code error;
        // Removing an entry that is not there is no error, so unplugging twice still returns true.
        std::filesystem::remove_all(dir, error);
        return !error;
    }
    for (int i = 0; i < device_.ttyCount; ++i) {
        const simusb::Tty& tty = device_.ttys[i];
        // For kModem this makes <entry dir>/1-2:1.2/ttyUSB1 and <entry dir>/1-2:1.4/ttyUSB2, with
        // the node made as a directory; the first failure stops before any id is written.
        if (!makeDirectory(dir + "/" + device_.entry + ":1." + std::to_string(tty.interface) + "/" + tty.node))
            return false;
    }
    // The ids last: a scan meanwhile passes over the entry until it is whole.
    return writeAttribute(dir, "bNumConfigurations", "1") &&
           writeAttribute(dir, "bNumInterfaces", " " + std::to_string(device_.interfaces)) &&
           writeAttribute(dir, "idProduct", hex4(device_.product)) &&
           writeAttribute(dir, "idVendor", hex4(device_.vendor));
}

} // namespace ovra
