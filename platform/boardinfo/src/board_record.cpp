/*
 * Turns a tBoardRecord into a byte image and back, sealed with a SHA-1 digest. The image holds
 * four magic bytes, a version byte, the fields of each port, the board fields, the device serial,
 * the commissioning data and finally the 20-byte digest of everything before it. Writer appends
 * little-endian integers and length-prefixed texts, and Reader consumes the same shapes with a
 * bounds check on every read. decodeBoardRecord checks length, magic, digest and version in that
 * order before it parses anything, and it fills its output only when every field parsed and no
 * byte is left over.
 */
#include "boardinfo/board_record.h"

#include <cstring>

#include "kt/sha1.h"

namespace boardinfo {
namespace {

// decodeBoardRecord compares the first four bytes of an image with these using memcmp before it
// looks at anything else.
constexpr uint8_t MAGIC[4] = {'O', 'V', 'B', 'I'};
// Version 2 added the device serial, version 3 the commissioning data of
// the boards; older records read with the defaults for what they lack.
constexpr uint8_t VERSION = 3;
// decodeBoardRecord accepts versions 1, 2 and 3 and uses >= against these to choose which trailing
// blocks to read, so a higher version must carry every block of the lower ones.
constexpr uint8_t VERSION_WITHOUT_COMMISSIONING = 2;
constexpr uint8_t VERSION_WITHOUT_SERIAL = 1;
// The length of a raw SHA-1 digest, which always occupies the last bytes of an image.
constexpr size_t DIGEST = 20;

// Writer gathers the whole image in out, and encodeBoardRecord digests and returns it.
class Writer {
public:
    void u8(uint8_t v) { out.push_back(v); }
    void u16(uint16_t v) { le(v, 2); }
    void u32(uint32_t v) { le(v, 4); }
    void u64(uint64_t v) { le(v, 8); }
    // Writes a u16 length and then that many bytes, with no terminator, so any text longer than
    // MAX_TEXT loses its tail.
    void text(const std::string& s) {
        const size_t n = s.size() < MAX_TEXT ? s.size() : MAX_TEXT;
        u16(static_cast<uint16_t>(n));
        out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
    std::vector<uint8_t> out;

private:
    // Byte i carries bits 8i to 8i+7, least significant first; for example u16(0x1234) appends
    // 0x34 and then 0x12.
    void le(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
};

// Every read checks the bytes left first; after one failure all reads fail.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), left_(n) {}
    // Each integer read goes through le as a 64-bit value and is narrowed to the width that was
    // asked for.
    bool u8(uint8_t& v) { uint64_t x; if (!le(x, 1)) return false; v = uint8_t(x); return true; }
    bool u16(uint16_t& v) { uint64_t x; if (!le(x, 2)) return false; v = uint16_t(x); return true; }
    bool u32(uint32_t& v) { uint64_t x; if (!le(x, 4)) return false; v = uint32_t(x); return true; }
    bool u64(uint64_t& v) { return le(v, 8); }
    // n > left_ stops the copy from running past the buffer, and n > MAX_TEXT refuses lengths that
    // Writer never produces.
    bool text(std::string& s) {
        uint16_t n;
        if (!u16(n) || n > MAX_TEXT || n > left_) return false;
        s.assign(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        left_ -= n;
        return true;
    }
    // decodeBoardRecord requires this to be 0 after the last field, so trailing bytes inside the
    // digested body are refused.
    size_t left() const { return left_; }

private:
    bool le(uint64_t& v, int bytes) {
        if (left_ < size_t(bytes)) return false;
        v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint64_t(p_[i]) << (8 * i);
        p_ += bytes;
        left_ -= size_t(bytes);
        return true;
    }
    const uint8_t* p_;
    size_t left_;
};

// Returns the raw digest bytes as a std::string so it can be compared byte for byte with the
// digest stored in the image.
std::string digestOf(const uint8_t* data, size_t length) {
    SHA1 sha;
    sha.Input(data, length);
    return sha.ResultRaw();
}

// reason is optional; when it is null the cause of the failure is simply dropped.
void fail(std::string* reason, const char* why) {
    if (reason) *reason = why;
}

} // namespace

// Compares only the fields listed here, port by port first; a field that is not named in this list
// has no effect on equality.
bool tBoardRecord::operator==(const tBoardRecord& o) const {
    for (int i = 0; i < PORT_COUNT; ++i) {
        const tBoardPort &a = port[i], &b = o.port[i];
        if (a.displayId != b.displayId || a.vcom != b.vcom || a.waveform != b.waveform ||
            a.wtwfWaveform != b.wtwfWaveform || a.epdcSerial != b.epdcSerial)
            return false;
    }
    return hardwareConfigIndex == o.hardwareConfigIndex && baseRevision == o.baseRevision &&
           heatingType == o.heatingType && mobileConfigFile == o.mobileConfigFile && testIface == o.testIface &&
           customer == o.customer && deprecatedSwitches == o.deprecatedSwitches && deviceSerial == o.deviceSerial &&
           baseSerial == o.baseSerial && powerBackupSerial == o.powerBackupSerial && lcdActive == o.lcdActive &&
           lcdSpiDevice == o.lcdSpiDevice && lcdSpiSpeedHz == o.lcdSpiSpeedHz && lcdRotate == o.lcdRotate &&
           lcdTopOffset == o.lcdTopOffset && currentOffset_mA[0] == o.currentOffset_mA[0] &&
           currentOffset_mA[1] == o.currentOffset_mA[1] && currentFactor_m[0] == o.currentFactor_m[0] &&
           currentFactor_m[1] == o.currentFactor_m[1] && heatingResistance_mOhm == o.heatingResistance_mOhm &&
           mobileSignalTimeout_s == o.mobileSignalTimeout_s;
}

// The field order here must match decodeBoardRecord exactly. Signed values are cast to an unsigned
// type of the same width; for example vcom -2000 becomes 0xF830 and is written as 0x30, 0xF8.
std::vector<uint8_t> encodeBoardRecord(const tBoardRecord& r) {
    Writer w;
    // assign replaces anything held in out, so each image starts with the magic bytes.
    w.out.assign(MAGIC, MAGIC + sizeof MAGIC);
    w.u8(VERSION);
    for (const tBoardPort& p : r.port) {
        w.u64(p.displayId);
        w.u16(static_cast<uint16_t>(p.vcom));
        w.text(p.waveform);
        w.text(p.wtwfWaveform);
        w.u32(p.epdcSerial);
    }
    w.u8(r.hardwareConfigIndex);
    w.u32(static_cast<uint32_t>(r.baseRevision));
    w.u32(static_cast<uint32_t>(r.heatingType));
    w.text(r.mobileConfigFile);
    w.text(r.testIface);
    w.text(r.customer);
    w.u16(r.deprecatedSwitches);
    w.u32(r.deviceSerial);
    w.u32(r.baseSerial);
    w.u32(r.powerBackupSerial);
    w.u8(r.lcdActive ? 1 : 0);
    w.text(r.lcdSpiDevice);
    w.u32(r.lcdSpiSpeedHz);
    w.u8(r.lcdRotate ? 1 : 0);
    w.u8(static_cast<uint8_t>(r.lcdTopOffset));
    // Each of the two sensors is written as its offset followed by its factor, so the two pairs
    // are interleaved rather than grouped by kind.
    for (int i = 0; i < 2; ++i) {
        w.u16(static_cast<uint16_t>(r.currentOffset_mA[i]));
        w.u16(r.currentFactor_m[i]);
    }
    w.u32(r.heatingResistance_mOhm);
    w.u8(r.mobileSignalTimeout_s);
    // The digest covers the magic, the version and every field, and it is appended last.
    const std::string digest = digestOf(w.out.data(), w.out.size());
    w.out.insert(w.out.end(), digest.begin(), digest.end());
    return w.out;
}

bool decodeBoardRecord(const uint8_t* data, size_t length, tBoardRecord& out, std::string* reason) {
    // 25 bytes (magic, version and digest) is the least an image can have; a null data pointer is
    // refused the same way.
    if (!data || length < sizeof MAGIC + 1 + DIGEST) {
        fail(reason, "too short");
        return false;
    }
    if (std::memcmp(data, MAGIC, sizeof MAGIC) != 0) {
        fail(reason, "not a board record");
        return false;
    }
    // body is the length of everything before the stored digest.
    const size_t body = length - DIGEST;
    // The digest is checked before any field is parsed, so a flipped bit, a cut or an extra byte
    // fails here and the field reads never run.
    if (digestOf(data, body) != std::string(reinterpret_cast<const char*>(data + body), DIGEST)) {
        fail(reason, "checksum mismatch");
        return false;
    }
    // The reader starts after the magic bytes and stops before the digest.
    Reader in(data + sizeof MAGIC, body - sizeof MAGIC);
    uint8_t version = 0;
    if (!in.u8(version) || (version != VERSION && version != VERSION_WITHOUT_COMMISSIONING && version != VERSION_WITHOUT_SERIAL)) {
        fail(reason, "unknown version");
        return false;
    }
    // Parsing goes into a fresh record, so any field an older version lacks keeps the default of
    // tBoardRecord.
    tBoardRecord r;
    bool ok = true;
    for (tBoardPort& p : r.port) {
        uint16_t vcom = 0;
        // Because of the && chain, reads stop after the first failure; vcom is still stored
        // afterwards, but r is thrown away when ok is false.
        ok = ok && in.u64(p.displayId) && in.u16(vcom) && in.text(p.waveform) && in.text(p.wtwfWaveform) &&
             in.u32(p.epdcSerial);
        p.vcom = static_cast<int16_t>(vcom);
    }
    uint32_t revision = 0, heating = 0;
    ok = ok && in.u8(r.hardwareConfigIndex) && in.u32(revision) && in.u32(heating) && in.text(r.mobileConfigFile) &&
         in.text(r.testIface) && in.text(r.customer) && in.u16(r.deprecatedSwitches);
    // Only versions 2 and 3 carry the device serial; a version 1 image ends after the deprecated
    // switches.
    if (version >= VERSION_WITHOUT_COMMISSIONING) ok = ok && in.u32(r.deviceSerial);
    if (version >= VERSION) {
        uint8_t lcdActive = 0, lcdRotate = 0, topOffset = 0;
        ok = ok && in.u32(r.baseSerial) && in.u32(r.powerBackupSerial) && in.u8(lcdActive) && in.text(r.lcdSpiDevice) &&
             in.u32(r.lcdSpiSpeedHz) && in.u8(lcdRotate) && in.u8(topOffset);
        for (int i = 0; i < 2; ++i) {
            uint16_t offset = 0;
            ok = ok && in.u16(offset) && in.u16(r.currentFactor_m[i]);
            r.currentOffset_mA[i] = static_cast<int16_t>(offset);
        }
        ok = ok && in.u32(r.heatingResistance_mOhm) && in.u8(r.mobileSignalTimeout_s);
        r.lcdActive = lcdActive != 0;
        r.lcdRotate = lcdRotate != 0;
        r.lcdTopOffset = static_cast<int8_t>(topOffset);
    }
    // The left() check also refuses a version 3 body that was relabelled as 1 and sealed again,
    // because its serial and commissioning bytes would stay unread.
    if (!ok || in.left() != 0) {
        fail(reason, "malformed fields");
        return false;
    }
    // The stored u32 is read back as int32, so the bytes FF FF FF FF give -1, as encode cast them.
    r.baseRevision = static_cast<int32_t>(revision);
    r.heatingType = static_cast<int32_t>(heating);
    // out is written only here, so on any failure the caller's record is left exactly as it was.
    out = r;
    return true;
}

} // namespace boardinfo
