// The engine's side facing the e-paper library: creating the port manager,
// one panel controller per configured port, waveform files, the library's
// notification hooks, demonstration steps and the pass-through operations.
#include <memory>

#include "core/cfg_structs.h"
#include "core/dfi_ovra_log.h"
#include "core/tDisplayConfig.h"
#include "core/tParam.h"
#include "kt/tFile.h"
#include "refresh/pk_platform.h"

namespace {

// The board's e-paper SPI master when the hardware description names none.
constexpr const char* kDefaultEpdcSpi = "/dev/spidev1.0";

} // namespace

// Queries the "epdc" device name, passing rescan through. An unavailable query or an empty answer
// falls back to the board default.
tString pk_platform::epdcSpiDevice(bool rescan) {
    tString device;
    if (methods_->system_getDeviceName) device = methods_->system_getDeviceName("epdc", rescan, true);
    return device.empty() ? tString(kDefaultEpdcSpi) : device;
}

// Creates the frame-buffer cache folder "fbc" appended directly to workDir; failure is only
// logged. The new port manager replaces any previous one under the lock. It then gets its
// notification hooks and SPI settings, and is deactivated before the wait icon is set.
void pk_platform::createPortManager(tEpdControl::portOfBridgeSerial_fn portLookup) {
    tBasicConfig basic;
    if (methods_->getBasicConfig) methods_->getBasicConfig(&basic);
    tEpdcOpCfg op;
    if (methods_->getEpdcOpCfg) methods_->getEpdcOpCfg(&op);

    const tString workDir = methods_->workDir ? methods_->workDir() : tString();
    const tString fbcDir = workDir + "fbc";
    if (!tFileInfo::isDirectory(fbcDir.c_str()) && !tFileInfo::makeDirectories(fbcDir.c_str()))
        dfi_ovra_log("lub3: cannot create %s", fbcDir.c_str());

    tLockGuard guard(controlLock_, "createPortManager");
    control_ = std::make_unique<tEpdControl>(gpio_, basic.deltaWfrmsEna, fbcDir, portLookup, &pk_platform::onParamByName);
    control_->registerNotificationHandler(&pk_platform::onLibraryLog, &pk_platform::onLibraryEvent);
    control_->setSpi(epdcSpiDevice(false), op.spiFreqHz);
    control_->deactivateEpdc();
    setWaitIcon();
}

// Does nothing when no wait icon is configured. The icon's fileName() is joined to the system
// image folder, and rotation follows the icon's port (0 when no rotation query exists).
void pk_platform::setWaitIcon() {
    tEpdcOpCfg op;
    if (methods_->getEpdcOpCfg) methods_->getEpdcOpCfg(&op);
    if (op.waitIcon.empty()) return;
    const tString sysImg = methods_->sysImgDir ? methods_->sysImgDir() : tString();
    const int rotation = methods_->getRotationForPort ? methods_->getRotationForPort(op.waitIconPort) : 0;
    tLockGuard guard(controlLock_, "setWaitIcon");
    if (control_)
        control_->setWaitIconFile(sysImg + op.waitIcon.fileName(), op.waitIconPort, rotation, op.horAlign,
                                  op.verAlign);
}

// Clears the old controller list first. A failed copy or missing hardware selection leaves no
// controllers, only logged. Ports without a display unit are skipped.
void pk_platform::initEpdController(epdc_getVcom_fn getVcom) {
    dfi_ovra_log("lub3: init epd controller");
    clearEpdController();
    dfi_ovra_log("lub3: previous epd controller list cleared");

    auto display = std::make_unique<tDisplayConfig>();
    tDisplayHardwareConfiguration* hw = nullptr;
    if (!methods_->dispCfg_getCopy || !methods_->dispCfg_getCopy(display.get()))
        dfi_ovra_log("lub3: get display configuration FAILED");
    else
        hw = display->selectedHwConfig();
    if (hw) {
        dfi_ovra_log("lub3: found hardware configuration: %s", hw->name().c_str());
        for (uint8_t port = 0; port < 4; ++port) {
            const tDisplayUnit* unit = hw->getDisplayUnit(port);
            if (!unit) {
                dfi_ovra_log("lub3: no epdc controller connected to port %u", port);
                continue;
            }
            dfi_ovra_log("lub3: add epd controller %u:%u to port %u", unit->resolutionX(), unit->resolutionY(), port);
            addEpdcController(port, unit->resolutionX(), unit->resolutionY(), unit->epdcType(), getVcom, true);
        }
    }
    // Loads the normal waveforms for all ports again; a controller added above already received
    // its own.
    setWaveforms(false);
}

// Returns false without a port manager or when the library refuses the controller. On success, the
// port's normal waveform is loaded; ports at or beyond PORT_COUNT get an empty name, which
// setWaveFormFile rejects with a warning.
bool pk_platform::addEpdcController(uint8_t port, uint16_t width, uint16_t height, teEpdcType type,
                                    epdc_getVcom_fn getVcom, bool withReadCallbacks) {
    tEpdcConfig cfg;
    if (methods_->getEpdcConfig) methods_->getEpdcConfig(&cfg);
    const tString workDir = methods_->workDir ? methods_->workDir() : tString();
    // The library calls back only when the program asked for automatic
    // loading (the controller sets those slots only then).
    const epdc_panelDataRead_fn vcomRead =
        withReadCallbacks && methods_->epdc_autoLoadVcom ? &pk_platform::onPanelDataRead : nullptr;
    const epdc_waveformRead_fn waveformRead =
        withReadCallbacks && methods_->autoLoadWaveform ? &pk_platform::onWaveformRead : nullptr;
    bool added = false;
    {
        tLockGuard guard(controlLock_, "addEpdcController");
        if (control_) added = control_->addEpdcController(type, port, width, height, workDir, getVcom, vcomRead,
                                                          waveformRead);
    }
    if (!added) {
        dfi_ovra_log("epdc: error: adding epd controller failed");
        return false;
    }
    setWaveFormFile(port, port < tEpdcConfig::PORT_COUNT ? cfg.port[port].waveform : tString(), 0, -1);
    return true;
}

// Only file.fileName() is used, looked up in workDir's "epson/" folder. An empty name, a missing
// path or a directory only logs a warning and loads nothing.
void pk_platform::setWaveFormFile(uint8_t port, const tString& file, int temperatureOffset, int waveformId) {
    const tString workDir = methods_->workDir ? methods_->workDir() : tString();
    const tString path = workDir + "epson/" + file.fileName();
    if (file.fileName().empty() || !tFileInfo::exists(path.c_str()) || tFileInfo::isDirectory(path.c_str())) {
        dfi_ovra_log("epdc: WARNING: no waveform file found");
        return;
    }
    tLockGuard guard(controlLock_, "setWaveFormFile");
    if (control_ && control_->setWaveformFile(port, path, temperatureOffset, waveformId))
        dfi_ovra_log("epdc: set wf for port %u (file: '%s', to: %d, wfid: %d)", port, path.c_str(),
                     temperatureOffset, waveformId);
}

// Returns null when no port manager exists.
std::unique_ptr<epdc_framebuffer> pk_platform::getPortNewFramebuffer(uint8_t port) {
    tLockGuard guard(controlLock_, "getPortNewFramebuffer");
    return control_ ? control_->getPortNewFramebuffer(port) : nullptr;
}

void pk_platform::clearFbContent() {
    tLockGuard guard(controlLock_, "clearFbContent");
    if (control_) control_->unassignImages();
}

void pk_platform::clearEpdController() {
    tLockGuard guard(controlLock_, "clearEpdController");
    if (control_) control_->clearEpdController();
}

bool pk_platform::deactivateEpdc() {
    tLockGuard guard(controlLock_, "deactivateEpdc");
    if (!control_) return false;
    control_->deactivateEpdc();
    return true;
}

bool pk_platform::getEpdcSystemState(uint8_t port, tstEpdcState* state, bool* busy) {
    if (!state) return false;
    tLockGuard guard(controlLock_, "getEpdcSystemState");
    // The library is told whether an update is in progress (1) or not (0).
    return control_ && control_->getEpdcSystemState(port, state, inProgress_.load() ? 1 : 0, busy);
}

bool pk_platform::printFbContentToImage(uint8_t port, tImage* image) {
    tLockGuard guard(controlLock_, "printFbContentToImage");
    return control_ && image && control_->printFbContentToImage(port, image);
}

bool pk_platform::test_epdc_write_reg(uint8_t port, uint16_t reg, uint16_t value) {
    tLockGuard guard(controlLock_, "test_epdc_write_reg");
    return control_ && control_->write_reg(port, reg, value);
}

bool pk_platform::test_epdc_read_reg(uint8_t port, uint16_t reg, uint16_t* value) {
    tLockGuard guard(controlLock_, "test_epdc_read_reg");
    return control_ && value && control_->read_reg(port, reg, value);
}

// Reports 1 only when a port manager exists and says port power is on.
uint8_t pk_platform::powerState() {
    tLockGuard guard(controlLock_, "powerState");
    return control_ && control_->portPowerOn() ? 1 : 0;
}

// A pending demo init is retried on every step until loading succeeds. Only then is the SPI device
// rescanned and set, and the request cleared. Otherwise the pending command is taken and reset to
// 0, so each command reaches demo_poll once, and 0 is polled when none is pending.
void pk_platform::demoStep() {
    if (demoInitRequested_.load()) {
        const tString workDir = methods_->workDir ? methods_->workDir() : tString();
        bool loaded = false;
        {
            tLockGuard guard(controlLock_, "demo init");
            loaded = control_ && control_->demo_kq_init(workDir);
        }
        if (!loaded) return;
        tEpdcOpCfg op;
        if (methods_->getEpdcOpCfg) methods_->getEpdcOpCfg(&op);
        // The rescan runs outside the lock, before SPI is reconfigured.
        const tString device = epdcSpiDevice(true);
        tLockGuard guard(controlLock_, "demo spi");
        if (control_) control_->setSpi(device, op.spiFreqHz);
        demoInitRequested_.store(false);
        return;
    }
    const int command = demoCommand_.exchange(0);
    tLockGuard guard(controlLock_, "demo poll");
    if (control_) control_->demo_poll(command);
}

// ---- library hooks ----------------------------------------------------------

void pk_platform::onLibraryLog(const char* line) {
    // Library hooks are static and reach the engine through s_instance. Without an instance, the
    // call is dropped.
    pk_platform* self = s_instance.load();
    if (!self || !line) return;
    self->raise(PK_EVENT_LOG_TEXT, tStringList{tString("epdc: ") + line});
}

void pk_platform::onLibraryEvent(unsigned char port, bool flag, const char* text) {
    pk_platform* self = s_instance.load();
    if (!self) return;
    tStringList details{"event refers to port " + tString::fromUInt(port)};
    // A true flag is journaled with level 0, false with 1. Null text becomes an empty entry.
    self->journal(text ? text : "", 2, flag ? 0 : 1, &details);
}

tString pk_platform::onParamByName(const char* name) {
    pk_platform* self = s_instance.load();
    // Returns an empty string when there is no instance, no name or no lookup method.
    if (!self || !name || !self->methods_->getParamByStr) return tString();
    return self->methods_->getParamByStr(name);
}

tString pk_platform::onWaveformRead(unsigned char port, tString file) {
    pk_platform* self = s_instance.load();
    // An empty string is returned when the program supplies no waveform loader.
    if (!self || !self->methods_->autoLoadWaveform) return tString();
    return self->methods_->autoLoadWaveform(port, file);
}

void pk_platform::onPanelDataRead(unsigned char port, int vcom, const tString& displayId) {
    pk_platform* self = s_instance.load();
    // Panel data is dropped unless the program supplies an automatic VCOM loader.
    if (self && self->methods_->epdc_autoLoadVcom) self->methods_->epdc_autoLoadVcom(port, vcom, displayId);
}
