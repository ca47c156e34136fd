#pragma once
// The demo's work directory: a sign of two simulated panels, tiled one above
// the other, in slideshow mode over a PNG, a departure board layout with
// its departure list and a PDF page; its hardware description lists its
// auxiliary radio module and its modem (SMS control on, no data link).
// Its fonts are DejaVu's (Debian's fonts-dejavu-core): the layouts' sans
// and bold sans, and the monospaced bold one the diagnostic pictures and
// the console text select as "courbd.ttf".
// scripts/demo.sh and the whole-program tests build it the same way.
#include <string>

namespace ovra {

// The slideshow's pictures, in the order they are shown.
extern const char* const kDemoSlides[3];
constexpr unsigned kDemoSlideshowInterval_s = 8;

// Writes the directory (created when missing) from the sample content of
// the source tree; false, with the reason on standard error, when a part
// could not be written.
bool writeDemoWorkDirectory(const std::string& workDir, const std::string& sourceDir);

// hw/pkHw.xml naming the simulated board's auxiliary radio module
// ("luRadio") and modem ports ("mobileData", "mobileCntrl") by their USB
// identities (sim_usb_devices.h); false as above.
bool writeHardwareDescription(const std::string& workDir);

// The controller firmware and panel waveform the simulated e-paper
// controllers load, and the board record of the tiled portrait display
// (port 1, turned by half a turn, above port 0) on a base board of
// baseRevision; false as above.
bool writePanelFiles(const std::string& workDir, int baseRevision = 5);

} // namespace ovra
