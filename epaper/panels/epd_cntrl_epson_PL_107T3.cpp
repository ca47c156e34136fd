// Panel type 6: Plastic Logic 10.7", type 3.  The panel supply runs through
// the controller's power bypass; the panel's SPI flash names its waveform,
// VCOM and display id, and holds a copy of the waveform.
#include <cctype>
#include <cstring>

#include "epdc_panels.h"
#include "epson_hw.h"
#include "kt/tFile.h"
#include "panel_vcom.h"

namespace {

// Power-sequence timings for this panel. The first two, fifth and sixth are zero, and the others
// are small steps.
const uint8_t kPl107t3Timings[MAX17135_TIMINGS] = {0, 0, 2, 5, 0, 0, 1, 0};
// Clock divider passed to every flash read, for both the header and the waveform copy.
constexpr uint16_t kFlashSpiDivider = 1;
// Flash addresses are 24 bits wide.
constexpr uint64_t kFlashSize = 0x1000000;
// The supply is polled at most 20 times, 10 ms apart. That is about 200 ms before psuOn gives up
// with EPDC_ERR_EPD_POWER_ON.
constexpr int kPsuOnChecks = 20;
constexpr int kPsuOnCheckIntervalMs = 10;

// Header fields (numbers big-endian).
constexpr unsigned kVcomOffset = 16;
// Text fields run from their offset up to the byte before their end index. That byte is
// overwritten with a terminator, so the name holds at most 31 characters and the id at most 47.
constexpr unsigned kWaveformNameOffset = 32;
constexpr unsigned kWaveformNameEnd = 63;
constexpr unsigned kDisplayIdOffset = 80;
constexpr unsigned kDisplayIdEnd = 127;
// Four big-endian 32-bit words: start and length of the first waveform, then of the second. Only
// the first pair is used to copy a waveform.
constexpr unsigned kWflStartOffset = 160;
constexpr unsigned kWflLengthOffset = 164;
constexpr unsigned kWfl2StartOffset = 168;
constexpr unsigned kWfl2LengthOffset = 172;

// Builds the value most significant byte first. For example, bytes 00 00 0A F0 give 0x0AF0 = 2800.
// The caller must supply at least four readable bytes.
uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Writes a terminator at end, which changes the header, so a field with no NUL of its own is cut
// at that index. The string stops at the first NUL from offset.
tString textField(std::vector<uint8_t>& header, unsigned offset, unsigned end) {
    header[end] = 0;
    return tString(reinterpret_cast<const char*>(&header[offset]));
}

} // namespace

// Directory where waveforms copied out of the panel flash are written. The waveform name plus
// ".wbf" is appended to it.
const char* const epd_cntrl_epson_PL_107T3::kWaveformCopyDir = "/tmp/";

// Also keeps the waveform callback. The panel-data callback goes to the base class, which onInited
// reads as m_onPanelDataRead.
epd_cntrl_epson_PL_107T3::epd_cntrl_epson_PL_107T3(unsigned char port, unsigned char chipSelect, unsigned char reset,
                                                   unsigned char hostDataCommand, unsigned char transport,
                                                   const tString& codeDir, bool flag, epdc_getVcom_fn getVcom,
                                                   epdc_panelDataRead_fn onPanelDataRead,
                                                   epdc_waveformRead_fn onWaveformRead,
                                                   epdc_paramByName_fn paramByName)
    : epd_cntrl_epson(port, 1280, 960, chipSelect, reset, hostDataCommand, transport, codeDir, flag, getVcom, false,
                      onPanelDataRead, paramByName, EPDC_COLOUR_NONE),
      m_onWaveformRead(onWaveformRead) {
    m_clearInitParam = 1280;
    m_settleTime = 200;
    setPanelDefaults(28000, -42000, 70000, "Divev PL T3", "plasticlogic type 3", kPl107t3Timings);
    epdc_log("[%d] epdc_PL_107T03 : PL107T3: timing all bypass epson", m_port);
}

void epd_cntrl_epson_PL_107T3::assignVcom(int mv) { m_vcom = plasticLogicVcom(m_port, mv, "epdc_PL_107T03"); }

void epd_cntrl_epson_PL_107T3::initGpio() {
    setGpioConfigBits(0x20);
    epdc_log("[%d] epdc_PL_107T03 : gpio inited", m_port);
}

// Switches the power and VCOM bypasses together. A controller failure is recorded first, then
// reported as the panel's VCOM-enable error.
int epd_cntrl_epson_PL_107T3::epson_bypass(bool pwr0, bool com) {
    const int rc = s1d135xx_bypass(&m_hw->ctx, pwr0, com);
    if (!rc) return 0;
    epdc_addError(rc);
    return EPDC_ERR_PL_TYPE3_VCOM_ENABLE;
}

int epd_cntrl_epson_PL_107T3::vcom_bypass(bool on) {
    const int rc = s1d135xx_bypass_pwrcom(&m_hw->ctx, on);
    if (!rc) return 0;
    epdc_addError(rc);
    return EPDC_ERR_PL_TYPE3_VCOM_ENABLE;
}

// Unlike the other two bypass helpers, a failure here is reported as the PWR0-enable error.
int epd_cntrl_epson_PL_107T3::pwr0_bypass(bool on) {
    const int rc = s1d135xx_bypass_pwr0(&m_hw->ctx, on);
    if (!rc) return 0;
    epdc_addError(rc);
    return EPDC_ERR_PL_TYPE3_PWR0_ENABLE;
}

// Turns both bypasses on first. A bypass error is returned at once, without polling.
int epd_cntrl_epson_PL_107T3::psuOn() {
    // A supply that does not come on is a failed power-up.
    if (int rc = epson_bypass(true, true)) return rc;
    for (int check = 0; check < kPsuOnChecks; ++check) {
        if (s1d135xx_epd_power_isOn(&m_hw->ctx)) return 0;
        epdc_sleep_ms(kPsuOnCheckIntervalMs);
    }
    log("wait psu on timed out");
    return EPDC_ERR_EPD_POWER_ON;
}

// Switches both bypasses off but does not wait for the supply to fall. psu_isOff is the separate
// check for that.
int epd_cntrl_epson_PL_107T3::psuOff() { return epson_bypass(false, false); }

bool epd_cntrl_epson_PL_107T3::psu_isOff() { return s1d135xx_epd_power_isOff(&m_hw->ctx); }

// Accepts only non-empty strings made of isalnum characters, '.', '_' and '-'. Because '/' is
// refused, the name plus ".wbf" stays a single file name inside kWaveformCopyDir.
bool epd_cntrl_epson_PL_107T3::plainWaveformName(const char* name) {
    if (!name || !*name) return false;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return false;
    }
    return true;
}

// Runs in this order: high voltage and VCOM off, read the flash header, copy the waveform if
// needed, unselect, report panel data. If the header read fails, it unselects and returns without
// calling the panel-data callback.
void epd_cntrl_epson_PL_107T3::onInited() {
    max17135_enable_hv_vcom(&m_hw->pmic.max17135, false, false);

    std::vector<uint8_t> header(kFlashHeaderLength, 0);
    // Reads the header in one transfer. The offsets below reach byte 175, so kFlashHeaderLength
    // must cover that.
    if (s1d135xx_spi_read(kFlashSpiDivider, &m_hw->ctx, kFlashHeaderAddress, header.data(), header.size())) {
        unselect();
        epdc_log("[%d] epdc_PL_107T03 : read spi flash failed", m_port);
        return;
    }
    // The word is read unsigned and reinterpreted as signed. For example, 0xFFFFFFFF gives -1 mV.
    const int vcom = int32_t(bigEndian32(&header[kVcomOffset]));
    const tString waveformName = textField(header, kWaveformNameOffset, kWaveformNameEnd);
    const tString displayId = textField(header, kDisplayIdOffset, kDisplayIdEnd);
    const uint32_t wflStart = bigEndian32(&header[kWflStartOffset]);
    const uint32_t wflLength = bigEndian32(&header[kWflLengthOffset]);
    const tString waveformFile = waveformName + ".wbf";
    epdc_log("[%d] epdc_PL_107T03 : read spi flash successful (vcom: %d, id: %s, wf: %s)", m_port, vcom,
             displayId.c_str(), waveformFile.c_str());
    epdc_log("[%d] epdc_PL_107T03 : nvm (WflStart: %d, WflLength: %d, Wfl2Start: %d, Wfl2Length: %d)", m_port,
             int(wflStart), int(wflLength), int(bigEndian32(&header[kWfl2StartOffset])),
             int(bigEndian32(&header[kWfl2LengthOffset])));

    const tString configured = m_waveformFile.fileName();
    // The waveform is copied only when the flash names a different file than the one configured
    // and a waveform callback exists. The buffer is local and is dropped afterwards.
    if (waveformFile != configured) {
        epdc_log("[%d] epdc_PL_107T03 : desired wf does not match configured one (%s != %s)", m_port,
                 waveformFile.c_str(), configured.c_str());
        if (m_onWaveformRead) {
            std::vector<uint8_t> buffer;
            readWaveformFromFlash(waveformName, wflStart, wflLength, buffer);
        }
    }
    // Unselects on the success path too, before the panel-data callback runs.
    unselect();
    if (m_onPanelDataRead) m_onPanelDataRead(m_port, vcom, displayId);
}

// Fills buffer only when the name and range pass and the flash read is attempted. On any refusal
// or failure it logs, returns and leaves m_waveformFile unchanged.
void epd_cntrl_epson_PL_107T3::readWaveformFromFlash(const tString& name, uint32_t start, uint32_t length,
                                                     std::vector<uint8_t>& buffer) {
    // The name becomes a file name only when it is a plain name.
    if (!plainWaveformName(name.c_str())) {
        epdc_log("[%d] epdc_PL_107T03 : waveform name refused (not a plain file name)", m_port);
        return;
    }
    // Refuses an empty copy, one larger than the buffer limit, and one that ends past the 24-bit
    // flash space. The sum is computed in 64 bits, so start 0xFFFFFFF0 with length 0x20 gives
    // 0x100000010, which is refused instead of wrapping to a small value.
    if (length == 0 || length > kFlashBufferSize || uint64_t(start) + length > kFlashSize) {
        epdc_log("[%d] epdc_PL_107T03 : waveform refused (WflStart: %u, WflLength: %u, buffer: %u bytes)", m_port,
                 unsigned(start), unsigned(length), kFlashBufferSize);
        return;
    }
    buffer.assign(length, 0);
    if (s1d135xx_spi_read(kFlashSpiDivider, &m_hw->ctx, start, buffer.data(), buffer.size())) {
        epdc_log("[%d] epdc_PL_107T03 : read waveform FAILED", m_port);
        return;
    }
    // Written through a fresh file that replaces the name: an existing link is
    // replaced, never followed.
    const tString path = tString(kWaveformCopyDir) + name + ".wbf";
    // Every byte read is written, so the file size equals the WflLength from the header.
    if (!tFile::writeFileAtomic(path.c_str(), buffer.data(), buffer.size())) {
        epdc_log("[%d] epdc_PL_107T03 : save waveform FAILED", m_port);
        return;
    }
    // The callback answers with the waveform file to use. An empty answer keeps the configured
    // one.
    const tString answer = m_onWaveformRead(m_port, path);
    if (!answer.empty()) m_waveformFile = answer;
}
