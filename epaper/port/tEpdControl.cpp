// The panel port manager: controllers per port, the global supply, bridge
// binding and the small operations.
#include "tEpdControl.h"

#include <cstdarg>
#include <cstdio>

#include "epdc_interface.h"
#include "log_time.h"
#include "panel_types.h"
#include "pk_gpio.h"

// Manages the panel ports: one controller per port, created from its panel type, plus the bridge
// interfaces, the GPIO lines and the global panel supply. pThis holds the one active instance, so
// the static bridge callback can bind newly found bridges to controllers by port. m_lock guards
// the controller list. Most operations take it, look up a controller by its idx and forward the
// call. Messages go through the static notify hook and reach no one until
// registerNotificationHandler installs it. Controller positions in the list name their content
// files, so files follow the order controllers were added.
std::atomic<tEpdControl*> tEpdControl::pThis{nullptr};
// Kept static so that notify works from the static bridge callback. Each call copies the hook once
// and then uses that copy.
std::atomic<tEpdControl::log_fn> tEpdControl::s_pNotifHandler{nullptr};

namespace {

// kBoardTransport is the transport given to every controller created here. kNoChipSelect is the
// chip select used when a bridge is bound. Notices longer than kNotifyBuffer - 1 characters are
// cut off by vsnprintf.
constexpr unsigned char kBoardTransport = 0;
constexpr unsigned char kNoChipSelect = 255;
constexpr size_t kNotifyBuffer = 2048;

} // namespace

// The interfaces get onNotifyInterface as their callback. pThis is set only afterwards, so any
// bridge reported during construction finds no instance or an older one.
tEpdControl::tEpdControl(pk_gpio* gpio, bool flag, const tString& fbContentPath,
                         portOfBridgeSerial_fn portOfBridgeSerial, epdc_paramByName_fn paramByName)
    : m_interfaces(std::make_unique<epdc_interfaces>(gpio, onNotifyInterface)),
      m_gpio(gpio),
      m_controllerFlag(flag),
      m_fbContentPath(fbContentPath.completePath()),
      m_portOfBridgeSerial(portOfBridgeSerial),
      m_paramByName(paramByName) {
    // Starts from an empty demo state, with no framebuffer swapped into any controller.
    demo_reset();
    if (active())
        pThis = this;
    else
        notify("epd_control : another port manager drives the panels; this one drives none");
}

tEpdControl::~tEpdControl() {
    tEpdControl* self = this;
    // pThis is cleared only if it still points at this object, so a different registered instance
    // is left in place.
    pThis.compare_exchange_strong(self, nullptr);
    // The supply goes down before the controllers are dropped. clearEpdController swaps any demo
    // framebuffer back before it destroys them.
    enablePortGlobalPower(false);
    clearEpdController();
    demo_reset();
}

// Formats only when a hook is installed. An encoding error (negative n) drops the message.
void tEpdControl::notify(const char* format, ...) {
    log_fn hook = s_pNotifHandler;
    if (!hook || !format) return;
    char text[kNotifyBuffer];
    va_list ap;
    va_start(ap, format);
    const int n = vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    if (n >= 0) hook(text);
}

// The log hook is also handed to the epdc logger. The event handler is set under the lock because
// postUpdateProcessing reads it under that lock.
void tEpdControl::registerNotificationHandler(log_fn log, event_fn event) {
    s_pNotifHandler = log;
    epdc_log_init(log, nullptr);
    tLockGuard guard(m_lock, "registerNotificationHandler");
    m_eventHandler = event;
}

bool tEpdControl::active() const { return m_interfaces && m_interfaces->active(); }

// The completed base path with the list position appended, so the controller at position 2 uses
// the base path followed by "2".
tString tEpdControl::contentFile(size_t position) const { return m_fbContentPath + tString::fromUInt(position); }

void tEpdControl::completeEpsonEcodePath(tString& dir, const tString& codeName) {
    dir = dir.completePath() + "epson/ecode/" + codeName;
}

// Width and height are ignored. The chip select and reset lines are offsets from their bases by
// port, so port 1 uses GPIO_CS_BASE + 1. The controller is kept, and true returned, even if
// loading its saved content fails. A port already in use is not rejected.
bool tEpdControl::addEpdcController(teEpdcType type, unsigned char port, unsigned short /*width*/,
                                    unsigned short /*height*/, tString dir, epdc_getVcom_fn getVcom,
                                    epdc_panelDataRead_fn onPanelDataRead, epdc_waveformRead_fn onWaveformRead) {
    tLockGuard guard(m_lock, "addEpdcController");
    if (port >= MAX_PORTS) return false;
    if (!active()) {
        notify("epd_control : port %u refused, another port manager drives the panels", unsigned(port));
        return false;
    }
    const epdc_panel_type* panel = epdc_findPanelType(type);
    if (!panel) {
        notify("epd_control : loading fb %u failed", unsigned(m_controllers.size()));
        return false;
    }
    const unsigned char cs = static_cast<unsigned char>(GPIO_CS_BASE + port);
    // Reset lines come from the panel type's own base, while chip select always uses GPIO_CS_BASE.
    const unsigned char reset = static_cast<unsigned char>(panel->resetBase + port);
    tString codeDir = dir.completePath();
    if (panel->codeDir) completeEpsonEcodePath(codeDir, panel->codeDir);

    const epdc_panel_args args{port,    cs,          reset,           GPIO_HDC,       kBoardTransport, codeDir,
                               m_controllerFlag, getVcom, onPanelDataRead, onWaveformRead, m_paramByName};
    std::unique_ptr<tEpd_cntrl> created = panel->create(args);
    tEpd_cntrl* c = created.get();
    m_controllers.push_back(std::move(created));
    // The content file is named by list position, not by port number.
    const size_t position = m_controllers.size() - 1;
    if (c->loadContent(contentFile(position)))
        notify("epd_control : loading fb %u successful", unsigned(position));
    else
        notify("epd_control : loading fb %u failed", unsigned(position));
    return true;
}

// The demo framebuffer must go back to its controller before that controller is destroyed.
void tEpdControl::clearEpdController() {
    tLockGuard guard(m_lock, "clearEpdController");
    demo_restore();
    m_controllers.clear();
}

// Linear scan that returns the first controller with this idx. Callers hold m_lock, and the
// pointer stays valid only while the list is unchanged.
tEpd_cntrl* tEpdControl::getPortByIdx(unsigned char port) {
    for (const auto& c : m_controllers)
        if (c->idx() == port) return c.get();
    return nullptr;
}

// Runs without the lock. Returns false when there are no interfaces.
bool tEpdControl::setSpi(const tString& device, unsigned int clockHz) {
    return m_interfaces && m_interfaces->setSpi(device, clockHz);
}

// Every controller with a matching idx receives the file. Returns whether at least one matched.
bool tEpdControl::setWaveformFile(unsigned char port, tString file, int temperatureOffset, int waveformId) {
    tLockGuard guard(m_lock, "setWaveformFile");
    bool found = false;
    for (const auto& c : m_controllers) {
        if (c->idx() != port) continue;
        c->setWaveformFile(file, temperatureOffset, waveformId);
        found = true;
    }
    return found;
}

// Controllers on other ports receive an empty name with the same placement values. Always returns
// true.
bool tEpdControl::setWaitIconFile(const tString& file, unsigned char port, int rotation, int horizontal,
                                  int vertical) {
    tLockGuard guard(m_lock, "setWaitIconFile");
    for (const auto& c : m_controllers)
        c->setWaitIconFile(c->idx() == port ? file : tString(), rotation, horizontal, vertical);
    return true;
}

bool tEpdControl::assignPortData(unsigned char port, tImage* image, signed char temperature, epdc_framebuffer* fb,
                                 bool invert, int x, int y, int w, int h, unsigned short maxPartialUpdates,
                                 bool forceFull) {
    tLockGuard guard(m_lock, "assignPortData");
    tEpd_cntrl* c = getPortByIdx(port);
    if (!c) {
        notify("epd_control : failed to set image to port %d", int(port));
        return false;
    }
    notify("epd_control : assign image to port %u", unsigned(port));
    // The temperature is set before the image is assigned.
    c->setTemperature(temperature);
    return c->assignImage(image, fb, invert, x, y, w, h, maxPartialUpdates, forceFull);
}

void tEpdControl::unassignImages() {
    tLockGuard guard(m_lock, "unassignImages");
    for (const auto& c : m_controllers) c->unassignImage();
}

// Does nothing when this instance is inactive or has no GPIO.
void tEpdControl::setLine(unsigned line, int value) {
    if (m_gpio && active()) m_gpio->set(line, value);
}

// Power-down order: bridges off, HDC low, all resets low, all chip selects high, then the supply
// off. Power-up order: supply on, a timed wait, bridges up, SPI initialised, then resets released.
// An inactive instance changes neither the lines nor m_portPowerOn.
void tEpdControl::enablePortGlobalPower(bool on) {
    if (!active()) return;
    // Bridges come and go here; queries of other threads wait.
    tLockGuard guard(m_lock, "enablePortGlobalPower");
    m_portPowerOn = on;
    if (!on) {
        notify("epdc power down");
        if (m_interfaces) m_interfaces->powerDown();
        setLine(GPIO_HDC, 0);
        for (unsigned p = 0; p < MAX_PORTS; ++p) setLine(GPIO_RESET_BASE + p, 0);
        for (unsigned p = 0; p < MAX_PORTS; ++p) setLine(GPIO_CS_BASE + p, 1);
    }
    if (m_gpio) m_gpio->enaEpdcPowerGlobal(on);
    if (on) {
        notify("epdc power up");
        epdc_sleep_ms(epdc_getTiming(EPDC_TIMING_WAIT_FOR_INTERFACES));
        if (m_interfaces) {
            m_interfaces->powerUp();
            m_interfaces->spiInit();
        }
        for (unsigned p = 0; p < MAX_PORTS; ++p) setLine(GPIO_RESET_BASE + p, 1);
    }
}

// Static bridge callback. The bridge's serial is mapped to a port through the supplied function.
// Results outside 0..255 are ignored, as are calls with no registered instance or no mapping
// function. The matching controller takes the bridge id and its reset and HDC pins, with no chip
// select.
void tEpdControl::onNotifyInterface(epdc_interface* iface) {
    tEpdControl* self = pThis;
    if (!self || !iface || !self->m_portOfBridgeSerial) return;
    const int port = self->m_portOfBridgeSerial(iface->serial());
    if (port < 0 || port > 255) return;
    tLockGuard guard(self->m_lock, "onNotifyInterface");
    if (tEpd_cntrl* c = self->getPortByIdx(static_cast<unsigned char>(port)))
        c->setInterface(iface->id(), kNoChipSelect, static_cast<unsigned char>(iface->pinRst()),
                        static_cast<unsigned char>(iface->pinHdc()));
}

bool tEpdControl::fastReactionPossible() {
    // A quick check without the lock. When the supply is off, no controller is asked.
    if (!m_portPowerOn) return false;
    tLockGuard guard(m_lock, "fastReactionPossible");
    for (const auto& c : m_controllers)
        if (c->fastReactionPossible()) return true;
    return false;
}

bool tEpdControl::getEpdcSystemState(unsigned char port, tstEpdcState* state, unsigned char noWait, bool* busy) {
    tLockGuard guard(m_lock, "getEpdcSystemState");
    tEpd_cntrl* c = getPortByIdx(port);
    if (!c) return false;
    // *busy is true only while the controller query runs, so another thread can see that a query
    // is in progress.
    if (busy) *busy = true;
    const bool ok = c->getEpdcSystemState(state, noWait);
    if (busy) *busy = false;
    return ok;
}

std::unique_ptr<epdc_framebuffer> tEpdControl::getPortNewFramebuffer(unsigned char port) {
    tLockGuard guard(m_lock, "getPortNewFramebuffer");
    tEpd_cntrl* c = getPortByIdx(port);
    return c ? c->getNewFrambuffer() : nullptr;
}

bool tEpdControl::printFbContentToImage(unsigned char port, tImage* image) {
    tLockGuard guard(m_lock, "printFbContentToImage");
    tEpd_cntrl* c = getPortByIdx(port);
    return c && c->printFbContentToImage(image);
}

bool tEpdControl::write_reg(unsigned char port, unsigned short reg, unsigned short value) {
    tLockGuard guard(m_lock, "write_reg");
    tEpd_cntrl* c = getPortByIdx(port);
    return c && c->write_reg(reg, value);
}

bool tEpdControl::read_reg(unsigned char port, unsigned short reg, unsigned short* value) {
    tLockGuard guard(m_lock, "read_reg");
    tEpd_cntrl* c = getPortByIdx(port);
    return c && c->read_reg(reg, value);
}

unsigned tEpdControl::memoryConsumption() {
    tLockGuard guard(m_lock, "memoryConsumption");
    // A base of 4 plus each controller's own figure.
    unsigned total = 4;
    for (const auto& c : m_controllers) total += c->memoryConsumption();
    return total;
}

void tEpdControl::test_setWfId(int waveformId) {
    tLockGuard guard(m_lock, "test_setWfId");
    for (const auto& c : m_controllers) c->setWaveformId(waveformId);
}

void tEpdControl::resetLogTime() {
    tLockGuard guard(m_lock, "resetLogTime");
    for (const auto& c : m_controllers) c->resetLogTime();
}

bool tEpdControl::loadFbContent() {
    tLockGuard guard(m_lock, "loadFbContent");
    bool all = true;
    // Every controller is tried even after one fails. The result is true only if all of them load.
    for (size_t i = 0; i < m_controllers.size(); ++i)
        if (!m_controllers[i]->loadContent(contentFile(i))) all = false;
    return all;
}

void tEpdControl::storeFrameBufferContent() {
    tLockGuard guard(m_lock, "storeFrameBufferContent");
    for (size_t i = 0; i < m_controllers.size(); ++i) {
        tEpd_cntrl* c = m_controllers[i].get();
        // Only changed content is saved. Failures are reported as notices but not returned.
        if (c->contentChanged() && !c->saveContent(contentFile(i)))
            notify("epd_control : saving fb %u failed", unsigned(i));
    }
}

bool tEpdControl::setOff() {
    tLockGuard guard(m_lock, "setOff");
    bool all = true;
    for (const auto& c : m_controllers)
        if (c->inited() && !c->setOff()) all = false;
    return all;
}

void tEpdControl::logEpdcState() {
    tLockGuard guard(m_lock, "logEpdcState");
    tString text = "port states:";
    for (size_t i = 0; i < m_controllers.size(); ++i) {
        tEpd_cntrl* c = m_controllers[i].get();
        if (i) text += " |";
        // Each port appears as inited.changed.forced, giving for example "port states: [0]: 1.0.0
        // | [1]: 1.1.0".
        text += tString::sprintfmt(" [%d]: %u.%u.%u", int(i), unsigned(c->inited()), unsigned(c->contentChanged()),
                                   unsigned(c->forceClearScreen()));
    }
    notify("%s", text.c_str());
}

// The caller's text comes first, then one "code:description" entry per pending controller error,
// such as "5:x". The global error list is then emptied, so the next summary holds only newer
// errors.
void tEpdControl::fillErrorSummary(tStringList* errors, const tString& text) {
    if (!errors) return;
    if (!text.empty()) errors->push_back(text);
    unsigned short code = 0;
    for (unsigned i = 0; i < epdc_err_errorCount(); ++i) {
        const char* description = epdc_err_getError(i, &code);
        errors->push_back(tString::sprintfmt("%u:%s", unsigned(code), description ? description : ""));
    }
    epdc_err_clearErrorList();
}
