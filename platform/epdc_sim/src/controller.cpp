// The simulated S1D13524: wire decoding, commands and image memory.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <deque>

#include "controller_state.h"
#include "epdc_sim.h"
#include "epdc_sim_i2c.h"

namespace epdcsim {

namespace {

// Parameter words each command takes (0x0011 with the host memory port as
// its first parameter streams data instead).
size_t paramCount(uint16_t opcode) {
    // The count decides when a command runs: a command word with zero parameters runs at once, and
    // the others run when their last data word arrives. 0x0022, for example, takes the mode word,
    // x, y, width and height. The optional word after 0x0032 is caught separately through
    // clearInitParamDue.
    switch (opcode) {
    case 0x0001: return 4;
    case 0x0006: return 1;
    case 0x000E: return 2;
    case 0x0010: return 1;
    case 0x0011: return 2;
    case 0x001D: return 4;
    case 0x0020: return 1;
    case 0x0022: return 5;
    case 0x0030: return 2;
    case 0x0033:
    case 0x0035: return 1;
    case 0x0034:
    case 0x0036: return 5;
    default: return 0;
    }
}

// The only parameter values the controller takes, for the commands that have
// fixed ones.
struct FixedParams {
    uint16_t opcode;
    uint16_t values[4];
};
// checkParamsLocked compares the received parameter i with values[i]. The longest fixed command
// (0x0001) has four parameters, so the index stays inside the array. Entries not listed are zero
// and are never compared.
constexpr FixedParams kFixedParams[] = {
    {0x0001, {0x340F, 0x0300, 0x1680, 0x1880}},  // PLL and clocks
    {0x0006, {0x0500}},                          // standby initialisation
    {0x000E, {0x8200, 0x4002}},                  // controller mode
};

// A command missing here still takes its parameters and runs as nothing, but checkParamsLocked
// reports it. An opcode that paramCount does not know takes zero parameters, so it is reported as
// soon as its command word arrives.
bool knownCommand(uint16_t opcode) {
    switch (opcode) {
    case 0x0000: case 0x0001: case 0x0002: case 0x0004: case 0x0005: case 0x0006: case 0x000E:
    case 0x0010: case 0x0011: case 0x001D: case 0x001E: case 0x0020: case 0x0022: case 0x0023:
    case 0x0028: case 0x0029: case 0x0030: case 0x0032: case 0x0033: case 0x0034: case 0x0035:
    case 0x0036: case 0x0037: return true;
    default: return false;
    }
}

// Texts of violations kept per controller; more are only counted.
constexpr size_t kViolationsKept = 64;

// Word a register read sends before the value.
constexpr uint16_t kDummyWord = 0xFFFF;
// When this is the first parameter of 0x0011, every later data word goes to dataPortWordLocked
// until the next command word.
constexpr uint16_t kHostMemPort = 0x0154;

} // namespace

// Panel pixels start at level 15, which panelGrey shows as 255. The optional MAX17135 sits at
// 7-bit address 0x48.
Controller::Controller(const ControllerConfig& config) : config_(config), s_(new State) {
    s_->panel.assign(size_t(config_.width) * config_.height, 15);
    if (config_.withMax17135) s_->i2c[0x48] = std::make_shared<Max17135>();
    std::lock_guard<std::mutex> l(m_);
    resetLocked();
    // Powered long before the host starts: settled and idle.
    s_->resets = 0;
    s_->busyPolls = 0;
}

Controller::~Controller() = default;

void Controller::traceLocked(WireEvent::Kind kind, uint16_t word) {
    // The trace is never trimmed here; it grows until clearTrace.
    if (s_->tracing) s_->trace.push_back(WireEvent{kind, word});
}

void Controller::violationLocked(const char* fmt, ...) {
    State& s = *s_;
    // Only the first 64 texts are kept; later violations only raise the count that
    // violationsLocked reports. Each text is cut to 159 characters by vsnprintf.
    if (s.violations.size() >= kViolationsKept) {
        ++s.violationsDropped;
        return;
    }
    char text[160];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    s.violations.emplace_back(text);
}

bool Controller::hostBusyLocked() const {
    const State& s = *s_;
    // Gives the same answer as the host-busy bit (0x0020) of statusLocked, but without counting
    // down any polls.
    return s.busyPolls > 0 || s.faults.neverIdle || (s.updatePolls > 0 && s.waitFrameEnd);
}

void Controller::strayWordLocked(uint16_t word, const char* where) {
    State& s = *s_;
    // Only the first stray word of each command is reported; the flag is cleared by every command
    // word and by a reset.
    if (s.strayReported) return;
    s.strayReported = true;
    violationLocked("data word 0x%04X %s", word, where);
}

// Clears the wire decoder, the command state, registers, the power and bus state and the image
// memory. The panel, faults, attached I2C devices, flash contents, violations, recorded and
// rejected updates and the trace survive. The wire levels (selected, hdc, powered, reset) also
// survive.
void Controller::resetLocked() {
    State& s = *s_;
    s.haveHigh = false;
    s.outActive = false;
    s.readQueue.clear();
    s.cmd = -1;
    s.params.clear();
    s.streaming = false;
    s.codeLoading = false;
    s.regs.clear();
    // After every reset the host must poll the status until busy clears before its next command.
    s.busyPolls = config_.busyPolls;
    s.updatePolls = 0;
    s.waitFrameEnd = false;
    s.clocks = false;
    s.powerState = 0;
    s.code.clear();
    s.codeAccepted = false;
    s.pwr = State::PwrOff;
    s.pwrPolls = 0;
    s.bypass = 0;
    s.hostMemConf = 0;
    s.crc = 0xFFFFFFFFu;
    s.burst = false;
    s.burstData.clear();
    s.memory.clear();
    s.wfValid = false;
    s.wfErrors = 0;
    s.loading = false;
    s.image.assign(size_t(config_.width) * config_.height, 0);
    s.tempConf = 0;
    s.manualTemp = 0;
    s.i2cCurrent.reset();
    s.i2cWrite = s.i2cRead = s.i2cStatus = 0;
    s.i2cBusy = 0;
    s.flashCs = false;
    s.flashPhase = 0;
    s.spiRx = 0;
    s.spiBusy = 0;
    s.spiCtrl = 0;
    s.strayReported = false;
    ++s.resets;
}

void Controller::setSelected(bool selected) {
    std::lock_guard<std::mutex> l(m_);
    if (s_->selected == selected) return;
    s_->selected = selected;
    // Restarts the count that lets a lone zero word at the start of a selection pass without a
    // report.
    s_->selectionWords = 0;
    s_->haveHigh = false;  // a word cut short by deselecting is lost
    s_->outActive = false;
    traceLocked(selected ? WireEvent::Select : WireEvent::Deselect, 0);
}

void Controller::setHdc(bool level) {
    std::lock_guard<std::mutex> l(m_);
    s_->hdc = level;
}

void Controller::setResetAsserted(bool asserted) {
    std::lock_guard<std::mutex> l(m_);
    // Only the edge into reset clears the state; while reset is held, exchangeLocked returns 0 and
    // ignores every byte.
    if (asserted && !s_->resetAsserted) resetLocked();
    s_->resetAsserted = asserted;
}

void Controller::setPowered(bool powered) {
    std::lock_guard<std::mutex> l(m_);
    // Both power-on and power-off reset the state.
    if (powered != s_->powered) resetLocked();
    s_->powered = powered;
}

uint8_t Controller::exchange(uint8_t mosi) {
    std::lock_guard<std::mutex> l(m_);
    return exchangeLocked(mosi);
}

// Whole word pairs that the stream fast path accepts go in bulk, with zeros returned, just as
// exchangeLocked would return. Every other byte goes through exchangeLocked one at a time. For
// example, 5 bytes while streaming stream 2 words, and the last byte becomes the high half of a
// pending word. With a null tx, zeros are sent byte by byte.
void Controller::exchangeBlock(const uint8_t* tx, uint8_t* rx, size_t length) {
    std::lock_guard<std::mutex> l(m_);
    size_t i = 0;
    while (i < length) {
        const size_t words = tx ? streamWordsAvailableLocked(length - i) : 0;
        if (words > 0) {
            streamWordsLocked(tx + i, words);
            if (rx) std::fill(rx + i, rx + i + words * 2, uint8_t(0));
            i += words * 2;
            continue;
        }
        const uint8_t in = exchangeLocked(tx ? tx[i] : 0);
        if (rx) rx[i] = in;
        ++i;
    }
}

size_t Controller::streamWordsAvailableLocked(size_t bytes) const {
    const State& s = *s_;
    // Exactly the cases in which exchangeLocked would take each byte pair
    // as one data word of the running stream and send nothing back.
    if (!s.powered || s.resetAsserted || !s.selected || !s.hdc || s.haveHigh || !s.readQueue.empty() || s.tracing)
        return 0;
    if (!s.codeLoading && !s.streaming) return 0;
    // An odd last byte is left for the byte-by-byte path.
    return bytes / 2;
}

void Controller::streamWordsLocked(const uint8_t* bytes, size_t words) {
    State& s = *s_;
    // Stores each word low byte first, the same order onWordLocked uses for instruction code.
    if (s.codeLoading) {
        s.code.reserve(s.code.size() + words * 2);
        for (size_t i = 0; i < words; ++i, bytes += 2) {
            s.code.push_back(bytes[1]);
            s.code.push_back(bytes[0]);
        }
        return;
    }
    if (s.hostMemConf & 0x0010) {
        const uint32_t* table = crc32Table();
        uint32_t crc = s.crc;
        // Updates the CRC one byte at a time, most significant bit first, high byte of each word
        // before the low byte. This is the order dataPortWordLocked uses, which is why the words
        // handed to it below pass withCrc false.
        for (size_t i = 0; i < words * 2; ++i) crc = (crc << 8) ^ table[(crc >> 24) ^ bytes[i]];
        s.crc = crc;
    }
    // A fast path for 4-bit image loads. loadCol and loadRow are shared with dataPortWordLocked,
    // so a load may switch between both paths at any word.
    if (s.loading && !s.burst && s.loadBpp == 4 && s.aw > 0) {
        // Four pixels per word, bits 0-3 first, row by row through the area;
        // pixels outside the image memory are dropped.
        const unsigned width = config_.width, height = config_.height;
        unsigned col = s.loadCol, row = s.loadRow;
        uint8_t* line = nullptr;
        unsigned visible = 0;  // pixels of the current row that land in memory
        auto enterRow = [&] {
            const bool inside = row < s.ah && s.ay + row < height && s.ax < width;
            // Clips the row to the image memory. With a width of 800, ax 780 and aw 40, visible is
            // 20, so columns 20 to 39 are dropped. Rows at or past ah or the memory height get
            // visible 0 and a null line, which is never written.
            visible = inside ? std::min(s.aw, width - s.ax) : 0;
            line = inside ? s.image.data() + size_t(s.ay + row) * width + s.ax : nullptr;
        };
        enterRow();
        for (size_t i = 0; i < words; ++i, bytes += 2) {
            unsigned word = (unsigned(bytes[0]) << 8) | bytes[1];
            for (unsigned k = 0; k < 4; ++k, word >>= 4) {
                if (col < visible) line[col] = uint8_t(word & 0x0F);
                if (++col == s.aw) {
                    col = 0;
                    ++row;
                    enterRow();
                }
            }
        }
        s.loadCol = col;
        s.loadRow = row;
        return;
    }
    for (size_t i = 0; i < words; ++i, bytes += 2) dataPortWordLocked(uint16_t((bytes[0] << 8) | bytes[1]), false);
}

// A word is two bytes, high byte first. The first byte decides whether the pair is a read-out:
// this needs HDC high and a queued word. A read-out returns the queued word high then low, and the
// bytes received during it are discarded.
uint8_t Controller::exchangeLocked(uint8_t mosi) {
    State& s = *s_;
    if (!s.powered || s.resetAsserted || !s.selected) return 0;
    if (!s.haveHigh) {
        // HDC is sampled here for a read-out, but onWordLocked sees its level at the second byte.
        s.outActive = s.hdc && !s.readQueue.empty();
        if (s.outActive) {
            s.outWord = s.readQueue.front();
            s.readQueue.pop_front();
        }
        s.high = mosi;
        s.haveHigh = true;
        return s.outActive ? uint8_t(s.outWord >> 8) : 0;
    }
    s.haveHigh = false;
    uint16_t word = uint16_t((s.high << 8) | mosi);
    if (s.outActive) {
        s.outActive = false;
        traceLocked(WireEvent::Read, s.outWord);
        return uint8_t(s.outWord & 0xFF);
    }
    onWordLocked(word);
    return 0;
}

void Controller::onWordLocked(uint16_t word) {
    State& s = *s_;
    ++s.selectionWords;
    if (!s.hdc) {
        traceLocked(WireEvent::Command, word);
        // Only the status may be read while the host interface is busy.
        if (word != 0x0010 && hostBusyLocked()) violationLocked("command 0x%04X sent while busy", word);
        if (s.cmd >= 0 && !s.streaming && s.params.size() < paramCount(uint16_t(s.cmd)))
            violationLocked("command 0x%04X cut short after %zu of %zu parameters", unsigned(s.cmd), s.params.size(),
                            paramCount(uint16_t(s.cmd)));
        s.strayReported = false;
        // Any read result not yet clocked out is lost when the next command arrives.
        s.readQueue.clear();
        s.codeLoading = false;
        s.streaming = false;
        s.params.clear();
        s.cmd = word;
        // 0x0032 takes no parameters, so it runs at once; a single data word right after it is
        // still kept as clearInitValue.
        s.clearInitParamDue = word == 0x0032;
        // Every data word after 0x0000 is instruction code, low byte first, until the next command
        // word. 0x0006 later decides whether the code is accepted.
        if (word == 0x0000) {  // instruction code follows as data
            s.cmd = -1;
            s.codeLoading = true;
            s.code.clear();
            s.codeAccepted = false;
            return;
        }
        if (paramCount(word) == 0) executeLocked();
        return;
    }
    traceLocked(WireEvent::Data, word);
    if (s.codeLoading) {
        s.code.push_back(uint8_t(word & 0xFF));
        s.code.push_back(uint8_t(word >> 8));
        return;
    }
    if (s.streaming) {
        dataPortWordLocked(word, true);
        return;
    }
    if (s.clearInitParamDue) {  // optional parameter of the update initialisation
        s.clearInitParamDue = false;
        s.clearInitValue = word;
        return;
    }
    if (s.cmd < 0) {
        // A zero word alone at the start of a selection is the idle clocking
        // a host does to settle a freshly opened link; the controller ignores it.
        if (word == 0 && s.selectionWords == 1) return;
        strayWordLocked(word, "outside any command");
        return;
    }
    s.params.push_back(word);
    // 0x0011 aimed at the host memory port never runs executeLocked; the !streaming test above
    // keeps the next command from reporting it as cut short.
    if (s.cmd == 0x0011 && s.params.size() == 1 && word == kHostMemPort) {
        s.streaming = true;
        return;
    }
    if (s.params.size() == paramCount(uint16_t(s.cmd))) executeLocked();
}

void Controller::executeLocked() {
    State& s = *s_;
    const std::vector<uint16_t>& p = s.params;
    uint16_t opcode = uint16_t(s.cmd);
    // Violations found here are only recorded; the command still runs.
    checkParamsLocked(opcode);
    // Raises the busy count to at least the configured one and never shortens a longer wait in
    // progress.
    auto busy = [&] { s.busyPolls = std::max(s.busyPolls, config_.busyPolls); };
    switch (opcode) {
    case 0x0001: s.clocks = true; busy(); break;
    case 0x0002:
        // The power state moves to 1 only after the clocks are set by 0x0001.
        if (s.clocks) s.powerState = 1;
        busy();
        break;
    case 0x0004: s.powerState = 2; busy(); break;
    case 0x0005: s.powerState = 3; busy(); break;
    case 0x0006:
        // Code counts as accepted only if clocks are set, some code was loaded and no rejection
        // fault is set.
        s.codeAccepted = s.clocks && !s.code.empty() && !s.faults.codeRejected;
        s.powerState = 2;
        busy();
        break;
    case 0x000E: busy(); break;
    case 0x0010:
        s.readQueue.clear();
        // The host reads two words with HDC high: the dummy, then the value. The value is read
        // with side effects, so a status read counts one busy poll.
        s.readQueue.push_back(kDummyWord);
        s.readQueue.push_back(readRegisterLocked(p[0], true));
        break;
    case 0x0011: writeRegisterLocked(p[0], p[1]); break;
    case 0x001D:
        s.burst = true;
        // Address and length come as low and high halves. For example, {0x0000, 0x0001, 0x0100,
        // 0x0000} gives address 0x10000 and 256 words, which is 512 bytes.
        s.burstAddress = uint32_t(p[0]) | (uint32_t(p[1]) << 16);
        s.burstWords = uint32_t(p[2]) | (uint32_t(p[3]) << 16);
        s.burstData.clear();
        break;
    case 0x001E:
        // The data is stored under the burst address even if fewer words arrived than announced; a
        // second burst to the same address replaces the first.
        if (s.burst) s.memory[s.burstAddress] = s.burstData;
        s.burst = false;
        busy();
        break;
    case 0x0020:
    case 0x0022:
        s.loading = true;
        // Mode bits 4 and 5 both clear select 4 bits per pixel; any other value selects 8.
        s.loadBpp = ((p[0] >> 4) & 3) == 0 ? 4 : 8;
        if (opcode == 0x0022) {
            s.ax = p[1] & 0x0FFF;
            s.ay = p[2] & 0x0FFF;
            s.aw = p[3] & 0x0FFF;
            s.ah = p[4] & 0x0FFF;
        } else {
            s.ax = s.ay = 0;
            s.aw = config_.width;
            s.ah = config_.height;
        }
        s.loadCol = s.loadRow = 0;
        busy();
        break;
    case 0x0023: s.loading = false; busy(); break;
    case 0x0028: busy(); break;
    case 0x0029:
        // Holds the host busy too, but only if an update is already running.
        s.waitFrameEnd = s.updatePolls > 0;
        busy();
        break;
    case 0x0030: {
        uint32_t address = uint32_t(p[0]) | (uint32_t(p[1]) << 16);
        auto it = s.memory.find(address);
        // Valid only if a burst stored a non-empty block at exactly this address; a block that
        // merely covers the address does not count.
        s.wfValid = it != s.memory.end() && !it->second.empty() && !s.faults.waveformChecksum;
        s.wfErrors = s.wfValid ? 0 : 0x1F00;
        busy();
        break;
    }
    case 0x0032: busy(); break;
    case 0x0033:
    case 0x0034:
    case 0x0035:
    case 0x0036: updateLocked(opcode); break;
    case 0x0037: busy(); break;
    default: break;
    }
    // After a command has run, further data words count as stray.
    s.cmd = -1;
    s.params.clear();
}

void Controller::checkParamsLocked(uint16_t opcode) {
    const std::vector<uint16_t>& p = s_->params;
    // An unknown opcode gets a single report, and its parameters are not checked.
    if (!knownCommand(opcode)) {
        violationLocked("unknown command 0x%04X", opcode);
        return;
    }
    for (const FixedParams& f : kFixedParams) {
        if (f.opcode != opcode) continue;
        for (size_t i = 0; i < p.size(); ++i)
            if (p[i] != f.values[i])
                violationLocked("command 0x%04X: parameter %zu is 0x%04X, the controller takes 0x%04X", opcode, i + 1,
                                p[i], f.values[i]);
    }
    switch (opcode) {
    case 0x0020:
    case 0x0022:
        // The mode word selects the pixel format (bits 4 and 5) only.
        if (p[0] & ~0x0030u) violationLocked("command 0x%04X: mode word 0x%04X has undefined bits", opcode, p[0]);
        break;
    case 0x0033:
    case 0x0034:
    case 0x0035:
    case 0x0036:
        // The mode word holds the waveform id in bits 8 to 11 only.
        if (p[0] & ~0x0F00u) violationLocked("command 0x%04X: mode word 0x%04X has bits outside the waveform id", opcode, p[0]);
        break;
    case 0x0011:
        // Only the EPD power control register is checked; the other register writes pass.
        if (p[0] == 0x0230 && p[1] != 0x8001 && p[1] != 0x8002)
            violationLocked("EPD power control written 0x%04X (takes 0x8001 or 0x8002)", p[1]);
        break;
    default: break;
    }
}

void Controller::dataPortWordLocked(uint16_t word, bool withCrc) {
    State& s = *s_;
    // Bytes fed to the CRC here are the high byte then the low byte; the bulk path has already
    // counted its words.
    if (withCrc && (s.hostMemConf & 0x0010)) {
        s.crc = crc32Step(s.crc, uint8_t(word >> 8));
        s.crc = crc32Step(s.crc, uint8_t(word & 0xFF));
    }
    if (s.burst) {
        // The burst keeps at most burstWords words, each stored low byte first.
        if (s.burstData.size() < size_t(s.burstWords) * 2) {
            s.burstData.push_back(uint8_t(word & 0xFF));
            s.burstData.push_back(uint8_t(word >> 8));
        } else {
            strayWordLocked(word, "beyond the length of the burst write");
        }
        return;
    }
    if (!s.loading) {
        strayWordLocked(word, "to the host memory port without an image load or burst write");
        return;
    }
    // At 4 bits per pixel, word 0x4321 gives levels 1, 2, 3, 4 in that order. At 8 bits, only the
    // top nibble of each byte is kept, low byte first: word 0xF080 gives 8, then 15.
    unsigned perWord = s.loadBpp == 4 ? 4 : 2;
    for (unsigned k = 0; k < perWord; ++k) {
        uint8_t level = s.loadBpp == 4 ? uint8_t((word >> (4 * k)) & 0x0F) : uint8_t(((word >> (8 * k)) & 0xFF) >> 4);
        if (s.aw == 0) break;
        const unsigned row = s.loadRow, col = s.loadCol;
        if (++s.loadCol == s.aw) {
            s.loadCol = 0;
            ++s.loadRow;
        }
        // Pixels past the area's last row are still consumed but dropped.
        if (row >= s.ah) continue;
        // The sum is taken in 64 bits so that ax plus col cannot wrap around.
        uint64_t x = uint64_t(s.ax) + col, y = uint64_t(s.ay) + row;
        if (x < config_.width && y < config_.height) s.image[size_t(y * config_.width + x)] = level;
    }
}

void Controller::updateLocked(uint16_t opcode) {
    State& s = *s_;
    const std::vector<uint16_t>& p = s.params;
    // The waveform id comes from mode bits 8 to 11; the flag is set for 0x0035 and 0x0036. Without
    // an area the update covers the whole panel.
    UpdateRecord u{int((p[0] >> 8) & 0x0F), opcode == 0x0035 || opcode == 0x0036, 0, 0, config_.width,
                   config_.height};
    if (opcode == 0x0034 || opcode == 0x0036) {
        u.x = p[1] & 0x0FFF;
        u.y = p[2] & 0x0FFF;
        u.width = p[3] & 0x0FFF;
        u.height = p[4] & 0x0FFF;
    }
    bool powerGood = s.pwr == State::PwrOn && !s.faults.noPowerGood;
    // An update reaches the panel only with accepted code, a valid waveform, good panel power and
    // power state 1.
    if (s.codeAccepted && s.wfValid && powerGood && s.powerState == 1) {
        // Copies the clipped area from image memory to the panel. With a width of 800, x 700 and
        // width 200 give right 800, so 100 columns are copied. An area starting past the right
        // edge copies nothing but is still recorded.
        const unsigned right = std::min(u.x + u.width, config_.width);
        for (unsigned y = u.y; y < u.y + u.height && y < config_.height && u.x < right; ++y) {
            const size_t row = size_t(y) * config_.width;
            std::copy(s.image.data() + row + u.x, s.image.data() + row + right, s.panel.data() + row + u.x);
        }
        s.updates.push_back(u);
    } else {
        ++s.rejected;
    }
    // Accepted and rejected updates alike leave the update engine busy for the configured number
    // of status polls.
    s.updatePolls = config_.updateBusyPolls;
    s.busyPolls = std::max(s.busyPolls, config_.busyPolls);
}

} // namespace epdcsim
