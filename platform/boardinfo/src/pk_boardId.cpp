/*
 * pk_boardId keeps one tBoardRecord in memory together with a changed flag and the file path.
 * Getters read the record directly, and setters go through assign, which raises the flag only when
 * a value actually differs. bid_read decodes the file into the record and bid_write encodes the
 * record and hands it to tFile::writeFileAtomic. Both clear the flag only when they succeed, and
 * each failure sends one line to the optional log callback.
 */
#include "pk_boardId.h"

#include <cstdarg>
#include <cstdio>

#include "kt/tBlob.h"
#include "kt/tFile.h"

namespace {
// A record is a few hundred bytes; anything much larger is not one.
constexpr size_t MAX_FILE = 64 * 1024;
constexpr long kVersion = 10000;  // 1.0.0
} // namespace

long pk_boardId::bid_version() { return kVersion; }

pk_boardId::pk_boardId(bool readOnly, LogFunction log, const tString& directory)
    : readOnly_(readOnly), log_(log), path_(directory.completePath() + FILE_NAME) {}

// Formats into a 512-byte buffer, where vsnprintf cuts any longer line; with no callback set,
// nothing is formatted at all.
void pk_boardId::log(const char* fmt, ...) const {
    if (!log_) return;
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    log_(line);
}

// Every failure path returns before rec_ is touched, because decodeBoardRecord assigns its output
// only when the whole image is valid, so the values already held stay in place.
bool pk_boardId::bid_read() {
    if (!tFileInfo::exists(path_.c_str())) {
        log("no board record at %s", path_.c_str());
        return false;
    }
    tBlob bytes;
    if (!bytes.loadFromFile(path_.c_str(), MAX_FILE)) {
        log("cannot read board record %s", path_.c_str());
        return false;
    }
    std::string reason;
    if (!boardinfo::decodeBoardRecord(bytes.getBuf(), bytes.size(), rec_, &reason)) {
        log("board record %s is damaged (%s), not used", path_.c_str(), reason.c_str());
        return false;
    }
    // The record now matches the file, so nothing is pending.
    changed_ = false;
    return true;
}

bool pk_boardId::bid_write() {
    // The check comes before encoding, so a read-only object never touches the file.
    if (readOnly_) {
        log("board record %s is read-only, not written", path_.c_str());
        return false;
    }
    const std::vector<uint8_t> bytes = boardinfo::encodeBoardRecord(rec_);
    if (!tFile::writeFileAtomic(path_.c_str(), bytes.data(), bytes.size())) {
        log("writing board record %s failed", path_.c_str());
        return false;
    }
    // On a failed write the flag stays set, so the caller can still see that the values are not
    // stored.
    changed_ = false;
    return true;
}

// Any port >= PORT_COUNT yields null, which the setters treat as "ignore" and the getters as
// "return zero or empty".
boardinfo::tBoardPort* pk_boardId::writablePort(unsigned char port) {
    return port < boardinfo::PORT_COUNT ? &rec_.port[port] : nullptr;
}

const boardinfo::tBoardPort* pk_boardId::readablePort(unsigned char port) const {
    return port < boardinfo::PORT_COUNT ? &rec_.port[port] : nullptr;
}

uint64_t pk_boardId::bid_getDisplayId(unsigned char port) const {
    const auto* p = readablePort(port);
    return p ? p->displayId : 0;
}

void pk_boardId::bid_setDisplayId(unsigned char port, uint64_t id) {
    if (auto* p = writablePort(port)) assign(p->displayId, id);
}

int16_t pk_boardId::bid_getVcom(unsigned char port) const {
    const auto* p = readablePort(port);
    return p ? p->vcom : 0;
}

void pk_boardId::bid_setVcom(unsigned char port, int16_t mV) {
    if (auto* p = writablePort(port)) assign(p->vcom, mV);
}

tString pk_boardId::bid_getEpdcWaveformName(unsigned char port) const {
    const auto* p = readablePort(port);
    return p ? tString(p->waveform) : tString();
}

void pk_boardId::bid_setEpdcWaveformName(unsigned char port, const tString& path) {
    // The text is cut to MAX_TEXT before it is compared, so setting the same overlong text twice
    // is not a change and the value held equals what the file will store.
    if (auto* p = writablePort(port)) assign(p->waveform, std::string(path.substr(0, boardinfo::MAX_TEXT)));
}

tString pk_boardId::bid_getEpdcWaveformWtwfName(unsigned char port) const {
    const auto* p = readablePort(port);
    return p ? tString(p->wtwfWaveform) : tString();
}

void pk_boardId::bid_setEpdcWaveformWtwfName(unsigned char port, const tString& path) {
    if (auto* p = writablePort(port)) assign(p->wtwfWaveform, std::string(path.substr(0, boardinfo::MAX_TEXT)));
}

uint32_t pk_boardId::bid_getEpdcSerial(unsigned char port) const {
    const auto* p = readablePort(port);
    return p ? p->epdcSerial : 0;
}

void pk_boardId::bid_setEpdcSerial(unsigned char port, uint32_t serial) {
    if (auto* p = writablePort(port)) assign(p->epdcSerial, serial);
}

void pk_boardId::bid_setHardwareConfigIndex(uint8_t index) { assign(rec_.hardwareConfigIndex, index); }
void pk_boardId::bid_setLuvornBaseRevision(int32_t revision) { assign(rec_.baseRevision, revision); }
void pk_boardId::bid_setHeatingType(int32_t type) { assign(rec_.heatingType, type); }

void pk_boardId::bid_setMobileConfigFile(const tString& path) {
    assign(rec_.mobileConfigFile, std::string(path.substr(0, boardinfo::MAX_TEXT)));
}

void pk_boardId::bid_setTestIface(const tString& device) {
    assign(rec_.testIface, std::string(device.substr(0, boardinfo::MAX_TEXT)));
}

void pk_boardId::bid_setLcdSpiDevice(const tString& device) {
    assign(rec_.lcdSpiDevice, std::string(device.substr(0, boardinfo::MAX_TEXT)));
}
