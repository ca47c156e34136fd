// The diagnostic pages of the web test page, drawn at the size of the
// default logical display on the web server thread: the facts are
// collected under each component's lock in turn, then drawn without any.
#include <ctime>

#include "aux/pk_auxCntrl.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "core/pk_statistics.h"
#include "core/tDisplayUnitArray.h"
#include "diagnostic_pages.h"
#include "facade.h"
#include "kt/clock.h"
#include "kt/tBlob.h"
#include "kt/tFile.h"
#include "pk_networkState.h"
#include "tImageFreetype.h"
#include "tNetworkInterface.h"

namespace {

// Both the self-info page and the self-test page are written to this one file in the work
// directory, so each run replaces the previous page of either kind.
constexpr const char* kPageFile = "test_slfInfo.png";
constexpr const char* kAnnouncement = "Die Testergebnisse werden dargestellt.";

// Adapter through which the ovra page drawing code puts text onto a tImageFreetype; text answers
// whatever setText returns.
class tFreetypeCanvas : public ovra::tPageCanvas {
public:
    explicit tFreetypeCanvas(tImageFreetype& image) : image_(image) {}
    int text(const tString& text, int size, int x, int y) override {
        return image_.setText(text, size, x, y, true, 0xff000000u);
    }

private:
    tImageFreetype& image_;
};

// Converts wall seconds to local calendar fields through localtime_r, into a zero-filled struct.
struct tm localTime(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm fields {};
    localtime_r(&t, &fields);
    return fields;
}

// Encoded whole, then written beside the old file and moved over it.
bool writePng(tImage& image, const tString& path) {
    tBlob png;
    // False when either encoding into the blob or the atomic write fails; nothing is written when
    // encoding fails.
    return image.savePngToBlob(&png) && tFile::writeFileAtomic(path.c_str(), png.getBuf(), png.size());
}

} // namespace

bool pk_proxy::prepareDiagnosticPage(const char* tag, bool selfTest, ovra::tDiagnosticFacts* facts,
                                     std::unique_ptr<tImageFreetype>* canvas, int64_t* startedMs) {
    tDisplayUnitArray array(tString("diagnostic"));
    // Logical display -1 selects the default display; without it no page is drawn and the caller
    // returns an empty path.
    if (!getDisplayArrayForLogicalDisplay_ts(&array, -1)) return false;
    reachVoid(&pk_proxy::auxCntrl_, [&](pk_auxCntrl& a) {
        // The aux controller's 3V3 supply is switched on before its compile info is read; the
        // firmware version is fetched only for the self test.
        a.task_setBBB_3V3(true);
        tString info;
        if (a.task_getCompileInfo(info)) facts->auxCompileInfo = info;
        if (selfTest) facts->auxFirmware = a.firmwareVersion();
    });
    tEnvironment environment;
    getSysEnv(&environment);
    facts->kernelRelease = environment.kernelRelease;
    *startedMs = kt::clock().monotonicMs();
    tHwConfig hw;
    getHwCfg(&hw);
    facts->baseRevision = hw.baseRevision;
    reachVoid(&pk_proxy::config_, [&](pk_config& c) {
        facts->deviceName = c.device_getName();
        facts->operatingMode = c.operatingModeName();
        facts->serial = c.bid_getLuVornDeviceSerial();
    });

    *canvas = std::make_unique<tImageFreetype>(array.resolutionX(), array.resolutionY());
    (*canvas)->setWhite();
    const tString font = tString(s_sWorkDirectory + "fonts").completePath() + "courbd.ttf";
    // On a missing font the method returns false after the canvas was already created; the caller
    // then answers an empty path.
    if (!(*canvas)->selectFont(font)) {
        dfi_ovra_log("%s: failed to select font %s", tag, font.c_str());
        return false;
    }
    getSystemState(&facts->state);
    facts->currentImage = getCurrentImage();

    // The self test gathers only the eth0 state and the mobile UART test, and skips the network
    // interfaces, USB devices and versions the info page shows.
    if (selfTest) {
        facts->ethernetActive =
            reach(&pk_proxy::statistics_, false, [](pk_statistics& s) { return s.ifaceActive("eth0"); });
        facts->mobileUartWorks = mobile_testUartOperation();
        return true;
    }
    // The network state is refreshed first, then its interfaces are read by index until
    // getInterfaceByIndex fails.
    reachVoid(&pk_proxy::networkState_, [&](pk_networkState& n) {
        n.refresh();
        tNetworkInterface iface;
        for (unsigned i = 0; n.getInterfaceByIndex(i, &iface); ++i)
            facts->interfaces.push_back({iface.name(), iface.hwAddress(), iface.address(), iface.netmask()});
    });
    tUsbDevice device;
    for (uint32_t j = 0; usb_getDevice(j, &device); ++j) facts->usbDevices.push_back(device);
    facts->versions = versionInformation(false);
    return true;
}

tString pk_proxy::printSelfInfo(bool showIdentity) {
    const int64_t now = kt::clock().wallSeconds();
    ovra::tDiagnosticFacts facts;
    const struct tm started = localTime(now);
    // tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900 in the dd.mm.yyyy
    // hh:mm:ss text.
    facts.time = tString::sprintfmt("%02d.%02d.%04d %02d:%02d:%02d", started.tm_mday, started.tm_mon + 1,
                                    started.tm_year + 1900, started.tm_hour, started.tm_min, started.tm_sec);
    facts.showIdentity = showIdentity;
    std::unique_ptr<tImageFreetype> image;
    int64_t startedMs = 0;
    // Any failure in gathering or drawing yields an empty string instead of a path.
    if (!prepareDiagnosticPage("slfI", false, &facts, &image, &startedMs)) return tString();
    tFreetypeCanvas canvas(*image);
    ovra::drawSelfInfoPage(canvas, facts);
    dfi_ovra_log("slfI: freetype stuff took %llu ms",
                 static_cast<unsigned long long>(kt::clock().monotonicMs() - startedMs));
    const tString path = s_sWorkDirectory + kPageFile;
    if (!writePng(*image, path)) {
        dfi_ovra_log("slfI: failed to save info file");
        return tString();
    }
    return path;
}

tString pk_proxy::runSelfTest() {
    const struct tm started = localTime(kt::clock().wallSeconds());
    ovra::tDiagnosticFacts facts;
    std::unique_ptr<tImageFreetype> image;
    int64_t startedMs = 0;
    if (!prepareDiagnosticPage("slfT", true, &facts, &image, &startedMs)) return tString();
    tFreetypeCanvas canvas(*image);
    ovra::drawSelfTestPage(canvas, facts);
    dfi_ovra_log("slfT: freetype stuff took %llu ms",
                 static_cast<unsigned long long>(kt::clock().monotonicMs() - startedMs));

    // The announcement is stored as the speech text of the image named ttsOnce and queued as a
    // speak event before the page file is written.
    tts_updateTtsTextForImage("ttsOnce", kAnnouncement, true, true);
    addDeviceEvent(PK_EVENT_SPEAK_TEXT, tStringList{kAnnouncement, "ttsOnce"});

    const tString path = s_sWorkDirectory + kPageFile;
    const bool saved = writePng(*image, path);
    if (!saved) dfi_ovra_log("slfI: failed to save info file");
    // The copy is kept even when the first file could not be written.
    const tString copy = tString(s_sWorkDirectory + "doc").completePath() +
                         tString::sprintfmt("%04u_%02u_%02u_%02u_%02u_%02u_selfTest.png",
                                            unsigned(started.tm_year + 1900), unsigned(started.tm_mon + 1),
                                            unsigned(started.tm_mday), unsigned(started.tm_hour),
                                            unsigned(started.tm_min), unsigned(started.tm_sec));
    // The doc copy is named by the start time, year to second joined by underscores, so successive
    // self tests keep separate files.
    const bool copied = writePng(*image, copy);
    if (!copied) dfi_ovra_log("slfI: failed to save self test file to doc dir");
    // The path is returned only when both files were written; a failed copy makes the answer empty
    // although the page file exists.
    return saved && copied ? path : tString();
}
