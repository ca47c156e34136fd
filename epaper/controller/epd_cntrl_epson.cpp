// Epson S1D13524 panel controller: construction, interface binding, power
// state, register access and the small operations.
#include "epd_cntrl_epson.h"
#include "epson_hw.h"

#include <cstdio>
#include <cstring>

#include "epdc_interface.h"
#include "kt/tFile.h"
#include "log_time.h"

namespace {

// Hardware information common to every Epson panel board; the panel classes
// overwrite the gate supply and the board name.
void setHwinfoDefaults(hwinfo_record& hw) {
    // Starts from a value-initialised record, so every field not set below is zero.
    hw = hwinfo_record{};
    hw.version = HWINFO_VERSION;
    hw.vcom.dac_x1 = 63;
    hw.vcom.dac_y1 = 4586;
    hw.vcom.dac_x2 = 189;
    hw.vcom.dac_y2 = 9800;
    hw.vcom.vgpos_mv = 27000;
    hw.vcom.vgneg_mv = -20000;
    hw.vcom.swing_ideal = 47000;
    // `snprintf` cuts the name to the field size and always terminates it.
    std::snprintf(hw.board_type, sizeof hw.board_type, "%s", "Divev");
    hw.board_ver_maj = 1;
    hw.board_ver_min = 0;
    hw.vcom_mode = 0;
    hw.hv_pmic = HV_PMIC_MAX17135;
    hw.vcom_dac = 0;
    hw.vcom_adc = 0;
    hw.io_config = 0;
    hw.i2c_mode = 3;     // S1D13524
    hw.temp_sensor = 1;  // LM75
    hw.frame_buffer = 0;
    hw.epdc_ref = 1;     // S1D13524
    hw.adc_scale_1 = 1;
    hw.adc_scale_2 = 1;
    hw.crc = 0xFFFF;
}

} // namespace

// Builds the three framebuffers for the colour type: `mainFb` at panel size, and `partFb` and
// `fastFb` empty until `getArea` fills them. It then links the `Hw` structures to each other by
// pointer. `Hw` lives on the heap behind `m_hw`, so these pointers stay valid for the whole life
// of the controller. `setInterface` must run before `reset()`, because it fills in the pins and
// transfer functions that hardware access uses.
epd_cntrl_epson::epd_cntrl_epson(unsigned char port, unsigned short width, unsigned short height,
                                 unsigned char chipSelect, unsigned char reset, unsigned char hostDataCommand,
                                 unsigned char transport, const tString& codeDir, bool flag, epdc_getVcom_fn getVcom,
                                 bool mirror, epdc_panelDataRead_fn onPanelDataRead, epdc_paramByName_fn paramByName,
                                 teColourType colour)
    : tEpd_cntrl(port, getVcom, onPanelDataRead),
      m_flag(flag),
      m_hw(std::make_unique<Hw>()),
      m_paramByName(paramByName) {
    // Colour filter panels get the CFA framebuffer type; every other colour type gets the plain
    // one.
    if (colour == EPDC_COLOUR_CFA) {
        mainFb = std::make_unique<framebuffer_epson_cfa>(width, height, mirror);
        partFb = std::make_unique<framebuffer_epson_cfa>(0, 0, mirror);
        fastFb = std::make_unique<framebuffer_epson_cfa>(0, 0, mirror);
    } else {
        mainFb = std::make_unique<framebuffer_epson>(width, height, mirror);
        partFb = std::make_unique<framebuffer_epson>(0, 0, mirror);
        fastFb = std::make_unique<framebuffer_epson>(0, 0, mirror);
    }
    // Board defaults first; the panel classes later overwrite them through `setPanelDefaults`.
    setHwinfoDefaults(m_hw->hwinfo);
    m_hw->epdc.set_power = epson_epdc_set_power;
    m_hw->epdc.wf_table = epson_epdc_wf_table_s1d13524;
    m_hw->epdc.dispinfo = &m_hw->dispinfo;
    // 25 stands until `setTemperature` or `demo_setTemp` changes it.
    m_hw->epdc.manual_temp = 25;
    m_hw->epdc.data = &m_hw->ctx;
    m_hw->platform.epdc = &m_hw->epdc;
    m_hw->platform.i2c = &m_hw->i2c;
    m_hw->platform.hwinfo = &m_hw->hwinfo;
    m_hw->platform.dispinfo = &m_hw->dispinfo;
    m_hw->platform.pmic = &m_hw->pmic;
    setInstructionCodeFile(codeDir);
    setInterface(transport, chipSelect, reset, hostDataCommand);
    this->reset();
}

// Closes the waveform library file that `probe_dispinfo` opens in `initSequence`.
epd_cntrl_epson::~epd_cntrl_epson() { f_close(&m_hw->wflibFile); }

int epd_cntrl_epson::panelTemperature() const { return m_hw->epdc.manual_temp; }
const hwinfo_record& epd_cntrl_epson::hwinfo() const { return m_hw->hwinfo; }
const dispinfo_record& epd_cntrl_epson::dispinfo() const { return m_hw->dispinfo; }
const hv_pmic_state& epd_cntrl_epson::pmicState() const { return m_hw->pmic; }

void epd_cntrl_epson::log(const tString& text) {
    if (!text.empty()) epdc_log("[%d] epson : %s", m_port, text.c_str());
}

// `now` is in milliseconds times 1000, so the fraction always prints as 000. For example, 1234 ms
// since the last line prints "1234.000 ms". A restart, or a clock behind the last mark, prints 0.
void epd_cntrl_epson::log_td(const tString& text, bool restart) {
    const uint64_t now = uint64_t(tTime::sysTime_ms()) * 1000;
    const uint64_t elapsed = restart || now < m_lastLogTime ? 0 : now - m_lastLogTime;
    epdc_log("[%d] epson :  {%4llu.%03llu ms} %s", m_port, static_cast<unsigned long long>(elapsed / 1000),
             static_cast<unsigned long long>(elapsed % 1000), text.c_str());
    m_lastLogTime = now;
}

void epd_cntrl_epson::resetLogTime() { m_lastLogTime = uint64_t(tTime::sysTime_ms()) * 1000; }

// Uses the first entry the listing returns. An empty or missing directory leaves the earlier file
// in place.
void epd_cntrl_epson::setInstructionCodeFile(const tString& dir) {
    const tStringList files = tFileInfo::getFileList(dir.c_str(), true);
    epdc_log("[%d] epson : %u files are present within dir %s", m_port, unsigned(files.size()), dir.c_str());
    if (files.empty()) return;
    m_instructionCodeFile = files.front();
    epdc_log("[%d] epson : use instruction code file: %s", m_port, m_instructionCodeFile.c_str());
}

// Sets `hrdy` to none, so no ready pin is used; `initSequence` logs "Using HRDY GPIO" only when
// one is set. It also clears `m_inited`, so `setPowerState` treats the power state as unknown
// until `init` succeeds again.
unsigned char epd_cntrl_epson::setInterface(unsigned char transport, unsigned char chipSelect, unsigned char reset,
                                            unsigned char hostDataCommand) {
    m_hw->pins.reset = reset;
    m_hw->pins.cs = chipSelect;
    m_hw->pins.hrdy = S1D135XX_PIN_NONE;
    m_hw->pins.hdc = hostDataCommand;
    m_hw->platform.gpio_get = epdc_interfaces::getGpio;
    m_hw->platform.gpio_set = epdc_interfaces::setGpio;
    m_hw->platform.port = transport;
    m_hw->ctx.pins = &m_hw->pins;
    m_hw->ctx.platform = &m_hw->platform;
    m_hw->ctx.statusMask = 0x0020;
    m_hw->ctx.statusIdleValue = 0;
    m_hw->ctx.port = m_port;
    // -127 stands until a temperature is read.
    m_hw->ctx.temperature = -127;
    m_hw->ctx.spiPort = transport;
    m_hw->ctx.readWord = epdc_interfaces::readSpi;
    m_hw->ctx.writeWord = epdc_interfaces::writeSpi;
    m_hw->ctx.writeWords = epdc_interfaces::writeSpiBuf;
    m_inited = false;
    return transport;
}

// The timings arrive as a fixed-size array reference, so a table of the wrong length does not
// compile.
void epd_cntrl_epson::setPanelDefaults(int vgpos, int vgneg, int swing, const char* boardType, const char* panelType,
                                       const uint8_t (&timings)[MAX17135_TIMINGS]) {
    m_hw->hwinfo.vcom.vgpos_mv = vgpos;
    m_hw->hwinfo.vcom.vgneg_mv = vgneg;
    m_hw->hwinfo.vcom.swing_ideal = swing;
    std::snprintf(m_hw->hwinfo.board_type, sizeof m_hw->hwinfo.board_type, "%s", boardType);
    std::snprintf(m_hw->dispinfo.panel_type, sizeof m_hw->dispinfo.panel_type, "%s", panelType);
    std::memcpy(m_hw->pmic.max17135.timings, timings, sizeof m_hw->pmic.max17135.timings);
}

// Read-modify-write that can only set bits; bits already set stay set.
void epd_cntrl_epson::setGpioConfigBits(uint16_t bits) {
    const uint16_t v = s1d135xx_read_reg(&m_hw->ctx, S1D135XX_REG_GPIO_CONF);
    s1d135xx_write_reg(&m_hw->ctx, S1D135XX_REG_GPIO_CONF, uint16_t(v | bits));
}

void epd_cntrl_epson::unselect() { s1d135xx_unselect_epdc(&m_hw->ctx); }

// `m_powerState` is 0 for RUN, 1 for STANDBY and 255 for unknown. Before `init` it is forced to
// unknown, so RUN is always sent. STANDBY is sent only from a known RUN state; from unknown it
// returns 0 without touching the controller. A failure sets unknown, so the next RUN request tries
// again.
int epd_cntrl_epson::setPowerState(bool run) {
    if (!m_inited) m_powerState = 255;
    int rc = 0;
    if (run) {
        if (m_powerState == 0) return 0;
        epdc_log("[%d] epson : power state: RUN", m_port);
        rc = s1d135xx_set_power_state(&m_hw->ctx, S1D135XX_POWER_RUN);
        m_powerState = rc ? 255 : 0;
    } else {
        if (m_powerState != 0) return 0;
        epdc_log("[%d] epson : power state: STANDBY", m_port);
        rc = s1d135xx_set_power_state(&m_hw->ctx, S1D135XX_POWER_STANDBY);
        m_powerState = rc ? 255 : 1;
    }
    return rc;
}

// High voltage comes on before the panel supply, and `psuOff` reverses this order.
int epd_cntrl_epson::psuOn() {
    enaHv(true);
    return s1d135xx_set_epd_power(&m_hw->ctx, true);
}

int epd_cntrl_epson::psuOff() {
    // The high voltage is switched off even if switching off the panel supply failed; that failure
    // is still returned.
    const int rc = s1d135xx_set_epd_power(&m_hw->ctx, false);
    enaHv(false);
    return rc;
}

void epd_cntrl_epson::enaGpio(unsigned char n, bool on) {
    // Only pins 1 to 5 are accepted. Pin n is bit n, so pin 3 on ORs in 0x0008.
    if (n < 1 || n > 5) return;
    uint16_t v = s1d135xx_read_reg(&m_hw->ctx, S1D135XX_REG_GPIO_DATA);
    v = on ? uint16_t(v | (1u << n)) : uint16_t(v & ~(1u << n));
    s1d135xx_write_reg(&m_hw->ctx, S1D135XX_REG_GPIO_DATA, v);
}

// Static entry points for callbacks that carry the controller as `void*`; a null controller gives
// false.
bool epd_cntrl_epson::initLoadAdditionalRegister(void* controller) {
    return controller && static_cast<epd_cntrl_epson*>(controller)->initLoadAdditionalRegister_();
}

bool epd_cntrl_epson::getAdditionalRegisterValue(void* controller, unsigned short* reg, unsigned short* value) {
    return controller && static_cast<epd_cntrl_epson*>(controller)->getAdditionalRegisterValue_(reg, value);
}

void epd_cntrl_epson::unassignImage() {
    if (mainFb) mainFb->unassignImage();
    // Only the part buffer is shared with other threads' users of `partLock`, so `mainFb` is
    // handled outside the lock.
    tLockGuard guard(partLock, "unassignImage");
    if (partFb) partFb->unassignImage();
}

// The offset is added, so 20 with an offset of -2 stores 18.
void epd_cntrl_epson::setTemperature(signed char t) { m_hw->epdc.manual_temp = int(t) + m_temperatureOffset; }

// A valid main image is enough. Otherwise the part buffer counts only while an area is pending.
bool epd_cntrl_epson::contentChanged() {
    if (mainFb && mainFb->valid()) return true;
    tLockGuard guard(partLock, "contentChanged");
    return m_areaPending && partFb && partFb->valid();
}

bool epd_cntrl_epson::fastReactionPossible() {
    tLockGuard guard(fastLock, "fastReactionPossible");
    return fastFb && fastFb->valid() && m_inited && !m_forceClear;
}

// Drops the pending area, so the next update uses the whole image.
void epd_cntrl_epson::adviseFullUpdate() {
    tLockGuard guard(partLock, "adviseFullUpdate");
    m_areaPending = false;
}

// Swaps only when type, width and height all match. On success the caller's pointer holds the old
// main buffer; on failure neither buffer changes.
bool epd_cntrl_epson::swapFramebuffer(std::unique_ptr<epdc_framebuffer>& fb) {
    if (!fb || !mainFb || fb->type() != mainFb->type() || fb->fb_width() != mainFb->fb_width() ||
        fb->fb_height() != mainFb->fb_height())
        return false;
    mainFb.swap(fb);
    return true;
}

std::unique_ptr<epdc_framebuffer> epd_cntrl_epson::getNewFrambuffer() {
    return mainFb ? mainFb->getNewFrambuffer() : nullptr;
}

bool epd_cntrl_epson::printFbContentToImage(tImage* image) { return mainFb && mainFb->printFbContentToImage(image); }

unsigned epd_cntrl_epson::memoryConsumption() {
    // 4 is a fixed base to which the main and part buffer sizes are added.
    unsigned total = 4;
    if (mainFb) total += mainFb->memoryConsumption();
    tLockGuard guard(partLock, "memoryConsumption");
    if (partFb) total += partFb->memoryConsumption();
    return total;
}

bool epd_cntrl_epson::getEpdcSystemState(tstEpdcState* state, unsigned char noWait) {
    // Refused before `init` succeeds. `noWait` is passed on as a bool.
    if (!m_inited || !state) return false;
    const bool ok = s1d135xx_getEpdcSystemState(&m_hw->ctx, state, noWait != 0);
    unselect();
    return ok;
}

bool epd_cntrl_epson::write_reg(unsigned short reg, unsigned short value) {
    // Every register access ends with `unselect`, so chip select is released even after a failed
    // access.
    const int rc = s1d135xx_write_reg_idle(&m_hw->ctx, reg, value);
    unselect();
    return rc == 0;
}

bool epd_cntrl_epson::read_reg(unsigned short reg, unsigned short* value) {
    uint16_t v = 0;
    const int rc = s1d135xx_read_reg_idle(&m_hw->ctx, reg, &v);
    unselect();
    // `*value` is written only when the read succeeded.
    if (rc == 0 && value) *value = v;
    return rc == 0;
}

void epd_cntrl_epson::printSystemState() {
    // A wait that times out prints the whole state itself.
    s1d135xx_wait_idle(&m_hw->ctx);
    unselect();
}

void epd_cntrl_epson::hardReset() {
    // Marks the power state unknown, so the next `setPowerState(true)` sends RUN.
    m_powerState = 255;
    if (s1d135xx_hard_reset(&m_hw->platform, &m_hw->ctx)) log("ERROR: hard reset failed");
    unselect();
}

bool epd_cntrl_epson::setOff() {
    // Clears the error list first, so a call before `init` returns false with an empty list.
    epdc_err_clearErrorList();
    if (!m_inited) return false;
    const int rc = epson_epdc_setOff_s1d13524(&m_hw->epdc);
    unselect();
    if (rc) {
        // The controller's code goes in first and the summary code after it, keeping innermost
        // first. The PMIC is left on when this fails.
        epdc_addError(rc);
        epdc_addError(EPDC_ERR_SET_OFF_STATE);
        return false;
    }
    log("set pmic off");
    enablePmic(false);
    return true;
}

void epd_cntrl_epson::setWaveformId(int id) {
    if (id == -1) {
        // -1 restores the refresh waveform to 2, the id `demo_updateDisplay` uses for non-delta
        // updates.
        m_refreshWaveformId = 2;
        return;
    }
    m_refreshWaveformId = id;
    log("overwrite wfid to " + tString::fromInt(id));
}
