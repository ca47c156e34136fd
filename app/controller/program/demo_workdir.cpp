#include "demo_workdir.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "boardinfo/board_record.h"
#include "kt/tFile.h"
#include "kt/tTime.h"
#include "modemsim/at_responder.h"
#include "sim_usb_devices.h"
#include "tImage.h"

namespace ovra {

// The slideshow runs in name order and begins after the first name while
// nothing is shown yet: the PNG, the board, then the PDF page.
const char* const kDemoSlides[3] = {"b_station.png", "c_departures.xrt", "a_page.pdf"};

namespace {

constexpr unsigned kW = 1280, kH = 960;  // each panel

bool fail(const std::string& what) {
    std::fprintf(stderr, "demo: cannot write %s\n", what.c_str());
    return false;
}

bool write(const std::string& path, const std::string& text) {
    return tFile::writeFileAtomic(path.c_str(), text.data(), text.size()) || fail(path);
}

bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
    return tFile::writeFileAtomic(path.c_str(), bytes.data(), bytes.size()) || fail(path);
}

bool copy(const std::string& from, const std::string& to) {
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    return !error || fail(to + " from " + from);
}

// Black and white halves, crossed between the two panels.
bool writeStationPicture(const std::string& path) {
    tImage png;
    png.init(kW, 2 * kH, 3);
    png.setWhite();
    png.setColorToArea(0, 0, kW / 2, kH, 0xFF000000u);
    png.setColorToArea(kW / 2, kH, kW / 2, kH, 0xFF000000u);
    return png.savePng(path) || fail(path);
}

// The departure list of the board, due from now on (the sign's time zone
// is UTC).
std::string departures() {
    struct Departure {
        int product;
        const char* line;
        const char* destination;
        int inMinutes;
    };
    static const Departure kList[] = {
        {0, "4", "Hauptbahnhof", 3},     {1, "12", "Universit\xc3\xa4t S\xc3\xbc" "d", 5},
        {2, "S3", "Flughafen", 7},       {0, "4", "Klinikum Nord", 11},
        {1, "7", "Messe / Stadion", 14}, {1, "12", "Rathausplatz", 18},
        {0, "N41", "Gewerbegebiet Ost", 22}, {2, "S3", "Hauptbahnhof", 26},
        {1, "7", "Zoo", 32},             {0, "4", "Hauptbahnhof", 41},
    };
    const int64_t now = tTime::nowUncritical();
    const auto clock = [](int64_t t) { return tTime(t).format("%H:%M"); };
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n  <station clock=\"" + clock(now) +
                      "\">Marktplatz</station>\n  <url>https://example.org/s/4711</url>\n";
    for (const Departure& d : kList)
        xml += "  <dep product=\"" + std::to_string(d.product) + "\" time=\"" + clock(now + 60 * d.inMinutes) +
               "\"><line>" + d.line + "</line><dest>" + d.destination + "</dest></dep>\n";
    return xml + "</data>\n";
}

std::string fileInfo() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<imageInfo>\n";
    for (const char* slide : kDemoSlides)
        xml += std::string("  <image name=\"") + slide +
               "\" id=\"0\" checksum=\"\" slideshow=\"true\" removeOnPcdiFallback=\"false\" "
               "removeTtsOnPcdiFallback=\"false\"/>\n";
    return xml + "</imageInfo>\n";
}

// The modem runs with SMS control only: a data link would have the host's
// dialer called.  The simulated board has no central server, so its link is
// off (the default server is a name the resolver would be asked for).
std::string config() {
    return "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n"
           "  <serverConnection ena=\"false\"/>\n"
           "  <basic bidMig=\"true\" mobileEna=\"true\"/>\n"
           "  <mobileCommunication pin=\"" +
           modemsim::ModemScript().pin +
           "\"><smsControl userEnabled=\"true\"/></mobileCommunication>\n"
           "  <operation mode=\"2\" slideshowInterval_sec=\"" +
           std::to_string(kDemoSlideshowInterval_s) + "\"/>\n</ovra>\n";
}

} // namespace

bool writeHardwareDescription(const std::string& work) {
    struct Listed {
        const char* usage;
        const simusb::Device& device;
        int tty;
    };
    static const Listed kListed[] = {
        {"luRadio", simusb::kAuxModule, 0},
        {"mobileData", simusb::kModem, simusb::kModemData},
        {"mobileCntrl", simusb::kModem, simusb::kModemControl},
    };
    std::string xml = "<?xml version=\"1.0\"?>\n<pkHw>\n  <usb>\n";
    for (const Listed& l : kListed) {
        char line[160];
        std::snprintf(line, sizeof line, "    <device usage=\"%s\" vid=\"0x%04x\" pid=\"0x%04x\" iface=\"%d\"/>\n",
                      l.usage, unsigned(l.device.vendor), unsigned(l.device.product),
                      l.device.ttys[l.tty].interface);
        xml += line;
    }
    std::error_code error;
    std::filesystem::create_directories(work + "/hw", error);
    return write(work + "/hw/pkHw.xml", xml + "  </usb>\n</pkHw>\n");
}

bool writePanelFiles(const std::string& work, int baseRevision) {
    std::vector<uint8_t> code(2001), waveform(1024);
    for (size_t i = 0; i < code.size(); ++i) code[i] = uint8_t(i * 3 + 1);
    for (size_t i = 0; i < waveform.size(); ++i) waveform[i] = uint8_t(i * 5 + 2);
    std::filesystem::create_directories(work + "/epson/ecode/PL107T11");
    if (!write(work + "/epson/ecode/PL107T11/S1D13524.bin", code)) return false;
    if (!write(work + "/epson/panel.wbf", waveform)) return false;
    boardinfo::tBoardRecord record;
    record.hardwareConfigIndex = 0;
    record.baseRevision = baseRevision;
    // The simulated board runs from a 12 V mains adapter (its module reads
    // 12.6 V and no 230 V): the record names the same supply.
    record.heatingType = 2;
    for (auto& p : record.port) p.waveform = work + "/epson/panel.wbf";
    return write(work + "/boardId.rec", boardinfo::encodeBoardRecord(record));
}

bool writeDemoWorkDirectory(const std::string& workDir, const std::string& sourceDir) {
    std::error_code error;
    std::filesystem::create_directories(workDir + "/fonts", error);
    if (error) return fail(workDir);
    const std::string fonts = "/usr/share/fonts/truetype/dejavu/";
    const std::string layout = sourceDir + "/content/layout/tests/data/";
    return write(workDir + "/cfg.xml", config()) &&
           write(workDir + "/fileInfo.xml", fileInfo()) && writePanelFiles(workDir) &&
           writeHardwareDescription(workDir) &&
           copy(fonts + "DejaVuSans.ttf", workDir + "/fonts/sans.ttf") &&
           copy(fonts + "DejaVuSans-Bold.ttf", workDir + "/fonts/sansBold.ttf") &&
           // The self-information and self-test pages, the console text on
           // the panels and the e-paper test images draw with this one.
           copy(fonts + "DejaVuSansMono-Bold.ttf", workDir + "/fonts/courbd.ttf") &&
           writeStationPicture(workDir + "/" + kDemoSlides[0]) &&
           copy(layout + "board_layout.xml", workDir + "/" + kDemoSlides[1]) &&
           write(workDir + "/board_data.xml", departures()) &&
           copy(sourceDir + "/content/pdf/tests/data/shapes.pdf", workDir + "/" + kDemoSlides[2]);
}

} // namespace ovra
