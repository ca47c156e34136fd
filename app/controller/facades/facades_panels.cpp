// The panel glue: what the e-paper library and the frame buffer cache call
// back, and the facades of the refresh engine (lock "_p").
#include "core/cfg_structs.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "core/tDisplayUnitArray.h"
#include "controller/system_root.h"
#include "core/tFbcontainer.h"
#include "core/tParam.h"
#include "epdc_framebuffer.h"
#include "fbc/pk_imgBuffer.h"
#include "facade.h"
#include "kt/safe_name.h"
#include "kt/tBlob.h"
#include "kt/tFile.h"
#include "pk_gpio.h"
#include "refresh/pk_platform.h"
#include "tImage.h"

void pk_proxy::bid_setEpdcConfig(tEpdcConfig* in) {
    if (!in) return;
    // The configuration stores the EPDC settings relative to the work directory.
    reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.bid_setEpdcConfig(workDir(), in); });
}

int pk_proxy::getPortForInterface(long long interfaceId) {
    // Ids below 1 are rejected. Only the low 32 bits are compared with each port's EPDC serial,
    // and the first match wins. For example, 0x100000005 gives serial 5, and the port whose
    // epdcSerial is 5 is returned. When no port matches, the answer is -1.
    if (interfaceId < 1) return -1;
    tEpdcConfig cfg;
    getEpdcConfig(&cfg);
    const auto serial = static_cast<uint32_t>(interfaceId & 0xFFFFFFFFll);
    for (unsigned port = 0; port < tEpdcConfig::PORT_COUNT; ++port) {
        if (cfg.port[port].epdcSerial != serial) continue;
        dfi_ovra_log("prxy: port for iface %u is %u", serial, port);
        return static_cast<int>(port);
    }
    dfi_ovra_log("prxy: no port for iface %u", serial);
    return -1;
}

int pk_proxy::getVcom(unsigned char port) {
    // Ports out of range answer 0 instead of indexing past the array.
    if (port >= tEpdcConfig::PORT_COUNT) return 0;
    tEpdcConfig cfg;
    getEpdcConfig(&cfg);
    return cfg.port[port].vcom;
}

tString pk_proxy::autoLoadWaveform(uint8_t port, const tString& file) {
    dfi_ovra_log("prxy: auto load waveform (port: %u, file: %s)", port, file.c_str());
    // The file is moved out of its place into workDir/epson and recorded as the port's waveform.
    // The result is the new path, or an empty string on any failure.
    if (!pProxy_save.load() || !tFileInfo::exists(file.c_str())) return tString();
    const tString name = file.fileName();
    // The base name is checked before it is joined to the work directory.
    if (!kt::isSafeBaseName(name)) return tString();
    const tString dir = workDir() + "epson";
    // The directory is created only when it is missing.
    if (!tFileInfo::isDirectory(dir.c_str()) && !tFileInfo::makeDirectories(dir.c_str())) return tString();
    const tString destination = dir + "/" + name;
    if (!tFile::renameFile(file.c_str(), destination.c_str())) {
        dfi_ovra_log("prxy: moving waveform %s to %s failed", file.c_str(), destination.c_str());
        return tString();
    }
    // The configuration is updated only after the move succeeded. For an out-of-range port the
    // file is still moved, but no port records it.
    if (port < tEpdcConfig::PORT_COUNT) {
        tEpdcConfig cfg;
        getEpdcConfig(&cfg);
        cfg.port[port].waveform = destination;
        bid_setEpdcConfig(&cfg);
    }
    return destination;
}

void pk_proxy::epdc_autoLoadVcom(uint8_t port, int vcom, const tString& displayId) {
    // An unparsable display id gives 0, which is treated as no id. The vcom value is narrowed to
    // int16_t when stored.
    const uint64_t id = displayId.toUInt64Def(0);
    if (id == 0 || port >= tEpdcConfig::PORT_COUNT) return;
    tEpdcConfig cfg;
    getEpdcConfig(&cfg);
    cfg.port[port].displayId = id;
    cfg.port[port].vcom = static_cast<int16_t>(vcom);
    bid_setEpdcConfig(&cfg);
}

int pk_proxy::getRotationForPort(uint8_t port) {
    // Takes the rotation of the unit at that port in the default logical display's array. It
    // answers 0 when the array or the unit is missing, or when the configuration cannot be
    // reached.
    return reach(&pk_proxy::config_, 0, [&](pk_config& c) {
        tDisplayUnitArray array(tString("default"));
        if (!c.dispCfg_getDisplayArrayForDefaultLogicalDisplay_ts(&array)) return 0;
        const tDisplayUnit* unit = array.getDisplayUnit(port);
        return unit ? static_cast<int>(unit->rotation()) : 0;
    });
}

bool pk_proxy::ditheringRequired(tePkColorDepth* depth) {
    const bool wide = reach(&pk_proxy::platform_, false, [](pk_platform& p) { return p.wtwfModeActive(); });
    // Wide-temperature waveforms show two levels only.
    if (wide && depth) *depth = PK_COLOR_DEPTH_1BIT;
    // depth is written only when the mode is active and a pointer was given.
    return wide;
}

bool pk_proxy::epdcState() {
    return reach(&pk_proxy::platform_, false, [](pk_platform& p) { return p.lastUpdateResult(); });
}

tString pk_proxy::platform_state() {
    return reach(&pk_proxy::platform_, tString(), [](pk_platform& p) { return p.stateName(); });
}

uint8_t pk_proxy::epdc_powerState() {
    return reach(&pk_proxy::platform_, uint8_t(0), [](pk_platform& p) { return p.powerState(); });
}

bool pk_proxy::epdc_getSystemState(uint8_t port, tstEpdcState* state, bool* busy) {
    return reach(&pk_proxy::platform_, false,
                 [&](pk_platform& p) { return p.getEpdcSystemState(port, state, busy); });
}

bool pk_proxy::test_epdc_write_reg(uint8_t port, uint16_t reg, uint16_t value) {
    return reach(&pk_proxy::platform_, false, [&](pk_platform& p) { return p.test_epdc_write_reg(port, reg, value); });
}

bool pk_proxy::test_epdc_read_reg(uint8_t port, uint16_t reg, uint16_t* value) {
    return reach(&pk_proxy::platform_, false, [&](pk_platform& p) { return p.test_epdc_read_reg(port, reg, value); });
}

bool pk_proxy::enableEpdc(bool on) {
    // The global EPDC power is switched first. When switching off, the refresh engine is
    // deactivated too, but only the switch result is returned.
    const bool switched = reach(&pk_proxy::gpio_, false, [&](pk_gpio& g) { return g.enaEpdcPowerGlobal(on); });
    if (!on) reachVoid(&pk_proxy::platform_, [](pk_platform& p) { p.deactivateEpdc(); });
    return switched;
}

bool pk_proxy::enterEmergencyMode() {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return false;
    // Without panels there is nothing to refuse.
    const bool entered = reach(&pk_proxy::platform_, true, [](pk_platform& p) { return p.enterEmergencyMode(); });
    // The emergency flag is set even when the engine refused.
    tLockGuard guard(proxy->stateLock_, "");
    proxy->state_.emergencyDisplayMode = true;
    return entered;
}

void pk_proxy::addToEmergencyMode(const tString& file, uint16_t logicalDisplay) {
    reachVoid(&pk_proxy::platform_, [&](pk_platform& p) { p.addToEmergencyMode(file, logicalDisplay); });
}

void pk_proxy::leaveEmergencyMode() {
    // The engine is left first. The flag is cleared even if the engine was unreachable, as long as
    // the proxy still exists.
    reachVoid(&pk_proxy::platform_, [](pk_platform& p) { p.leaveEmergencyMode(); });
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return;
    tLockGuard guard(proxy->stateLock_, "");
    proxy->state_.emergencyDisplayMode = false;
}

void pk_proxy::kq_demo(int procedure) {
    reachVoid(&pk_proxy::platform_, [&](pk_platform& p) { p.demo_kq(procedure); });
}

std::unique_ptr<epdc_framebuffer> pk_proxy::getPortNewFramebuffer(uint8_t port) {
    // The cache asks from its own thread while an update may hold "_p" for
    // the whole run; the engine's own lock keeps the call safe.
    pk_proxy* proxy = pProxy_save.load();
    pk_platform* platform = proxy ? proxy->platform_.get() : nullptr;
    return platform ? platform->getPortNewFramebuffer(port) : nullptr;
}

// Tiles the units row by row, left to right, onto out. A unit that fails to print still takes its
// space, so the white background shows there. Missing cells take no space.
void pk_proxy::placeUnits(tDisplayUnitArray& array, tImage& out, const std::function<bool(tDisplayUnit&)>& print) {
    int y = 0;
    for (uint32_t row = 0; row < array.height(); ++row) {
        int x = 0;
        int rowHeight = 0;
        for (uint32_t column = 0; column < array.width(); ++column) {
            tDisplayUnit* unit = array.get(column, row);
            if (!unit) continue;
            if (print(*unit)) {
                // Each unit's image is rotated before it is copied in, so it matches the on-screen
                // layout.
                unit->rotateImage(true);
                out.set(&unit->image(), x, y, false);
            } else {
                dfi_ovra_log("prxy: failed to get fb content for port %u", unit->port());
            }
            // Quarter turns swap the unit's sides.
            const bool turned = unit->rotation() == 1 || unit->rotation() == 3;
            // For example, an 800x600 unit with rotation 1 advances x by 600 and sets the row
            // height to 800.
            x += turned ? unit->resY() : unit->resX();
            // The row height is taken from the last unit in the row.
            rowHeight = turned ? unit->resX() : unit->resY();
        }
        // A row with no units adds nothing to y.
        y += rowHeight;
    }
}

bool pk_proxy::retrieveFbContent(tBlob* out, uint8_t logicalDisplay) {
    dfi_ovra_log("prxy: retrieve fb content (d/f %u)", logicalDisplay);
    tDisplayUnitArray array(tString("retrieve"));
    if (!getDisplayArrayForLogicalDisplay_ts(&array, logicalDisplay)) {
        dfi_ovra_log("prxy: ERROR retrieve fb content (d/f %u), getting da failed", logicalDisplay);
        return false;
    }
    tImage result;
    // The canvas covers the whole logical display, with three channels, and starts white.
    if (!result.init(array.resolutionX(), array.resolutionY(), 3)) return false;
    result.setWhite();
    // "_p" once per unit: a running update is never held up by a read-back.
    placeUnits(array, result, [](tDisplayUnit& unit) {
        return reach(&pk_proxy::platform_, false,
                     [&](pk_platform& p) { return p.printFbContentToImage(unit.port(), &unit.image()); });
    });
    // Without a blob, the PNG is written to fbc.png in the work directory.
    const bool saved = out ? result.savePngToBlob(out) : result.savePng(workDir() + "fbc.png");
    if (!saved) return false;
    dfi_ovra_log("prxy: retrieved fbc");
    return true;
}

bool pk_proxy::getBufferedImage(const tString& file, tImage* out, uint8_t logicalDisplay) {
    if (!out) return false;
    tDisplayUnitArray array(tString("buffered"));
    if (!getDisplayArrayForLogicalDisplay_ts(&array, logicalDisplay)) {
        dfi_ovra_log("prxy: ERROR retrieve buffered content (d/f %u), getting da failed", logicalDisplay);
        return false;
    }
    if (!out->init(array.resolutionX(), array.resolutionY(), 3)) return false;
    out->setWhite();
    tFbcontainer content;
    const bool found = reach(&pk_proxy::imgBuffer_, false, [&](pk_imgBuffer& b) {
        // The fifth argument asks the cache to render the file when it is missing.
        // getBufferedImage fails only when that also fails.
        return b.getFbForFile_ts(file, logicalDisplay, false, &content, true);
    });
    if (!found) return false;
    // A unit whose port has no frame buffer stays white, and the call still answers true.
    placeUnits(array, *out, [&](tDisplayUnit& unit) {
        const epdc_framebuffer* fb = content.getFramebuffer(unit.port());
        return fb && fb->printFbContentToImage(&unit.image());
    });
    return true;
}

bool pk_proxy::includeImageToAnotherinFb_byImage(const tString& target, const tString& partName, tImage* part,
                                                 uint16_t x, uint16_t y, uint8_t logicalDisplay,
                                                 bool clearOverlay) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy || !part) return false;
    // The target is reduced to its base name and must be a safe name that exists in the work
    // directory.
    const tString name = target.fileName();
    const tString path = workDir() + name;
    if (!kt::isSafeBaseName(name) || !tFileInfo::exists(path.c_str())) {
        dfi_ovra_log("prxy: inclImg: file to modify does not exist (%s)", path.c_str());
        return false;
    }
    tstPkGeneralMethods& m = proxy->methods_;
    // High power mode is held for the composition and left on each path after this point.
    m.enterHighPowerMode(HIGH_POWER_IMAGE_COMPOSITION);
    // The composition starts from the file itself (earlier parts dropped)
    // or from what the cache holds for it (earlier parts kept).
    tImage base;
    bool haveBase = false;
    if (clearOverlay) {
        tDisplayUnitArray array(tString("include"));
        tImage source;
        if (!getDisplayArrayForLogicalDisplay_ts(&array, logicalDisplay)) {
            dfi_ovra_log("prxy: get disp arr failed");
        } else if (source.load(path, "proxy", false) && base.init(array.resolutionX(), array.resolutionY(), 3)) {
            // The file is loaded and resized to the full resolution of the display array.
            source.resize(&base, false);
            haveBase = true;
        }
    } else {
        // The cached content is used as the base, which keeps earlier parts.
        haveBase = getBufferedImage(name, &base, logicalDisplay);
    }
    if (!haveBase) {
        dfi_ovra_log("prxy: inclImg: failed to get buffered content");
        m.leaveHighPowerMode(HIGH_POWER_IMAGE_COMPOSITION);
        return false;
    }
    // The part is drawn over the base at x and y.
    base.set(part, x, y, true);
    if (get_globalBool(CFG_BOOL_SAVE_ALL_IMAGES)) {
        static std::atomic<unsigned> counter{0};
        // Rotates over five debug files, numbered 1, 2, 3, 4, 0 and then 1 again. The atomic
        // counter keeps the numbers distinct across threads.
        const unsigned n = (counter.fetch_add(1) + 1) % 5;
        dfi_ovra_log("prxy: save received part to /tmp");
        part->savePng(ovra::systemPath(("/tmp/part_" + tString::fromUInt(n) + ".png").c_str()));
    }
    const bool stored = reach(&pk_proxy::imgBuffer_, false,
                              [&](pk_imgBuffer& b) { return b.addImage_ts(name, &base, logicalDisplay); });
    // High power mode is left before the result is checked, so a failed store does not keep it
    // held.
    m.leaveHighPowerMode(HIGH_POWER_IMAGE_COMPOSITION);
    if (!stored) {
        dfi_ovra_log("prxy: inclImg: add image to image buffer failed");
        return false;
    }
    dfi_ovra_log("prxy: included '%s' into '%s' on position %u,%u (%u x %u)", partName.c_str(), name.c_str(), x, y,
                 part->width(), part->height());
    return true;
}

bool pk_proxy::includeImageToAnotherinFb_byBlob(const tString& target, const tString& partName, tBlob* blob,
                                                uint16_t x, uint16_t y, uint8_t logicalDisplay, bool clearOverlay) {
    tImage part;
    // A null blob or an image that fails to decode answers false before any file or cache work.
    if (!blob || !part.loadFromBlob(partName, blob, "proxy", true)) {
        dfi_ovra_log("prxy: %s: load image from blob failed", "includeImageToAnotherinFb_byBlob");
        return false;
    }
    return includeImageToAnotherinFb_byImage(target, partName, &part, x, y, logicalDisplay, clearOverlay);
}

void pk_proxy::img_configChanged() {
    // The engine drops its frame buffer content and reinitializes the controller with getVcom,
    // which supplies each port's stored vcom. The cache is then cleared so every image is rendered
    // again with the new settings.
    reachVoid(&pk_proxy::platform_, [](pk_platform& p) {
        p.clearFbContent();
        p.initEpdController(&pk_proxy::getVcom);
    });
    clearFramebuffer();
}
