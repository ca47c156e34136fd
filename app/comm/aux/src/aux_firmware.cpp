/*
 * Checks radio-module firmware images before they are flashed and keeps the digest of the last
 * image flashed. checkFirmwareFile first checks the file's size, then loads it and runs
 * checkHexImage over the text against the module's flash size. It then digests the same text with
 * SHA-256 through OpenSSL's EVP interface, and that digest is the value FlashRecord stores and
 * compares. findFirmwareFile and versionOfFile look only at names, so a file's version comes from
 * its name and not from its content.
 */
#include "aux/aux_firmware.h"

#include <openssl/evp.h>

#include "kt/tFile.h"

namespace auxctl {

namespace {

// Value of one hex digit in either case. Any other character gives -1, which checkHexImage reports
// as not a hex digit.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Lower-case hex, two characters per digest byte, high nibble first: the byte 0xAB gives "ab". An
// empty string means the digest call failed, and checkFirmwareFile turns that into a failure.
std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr) != 1) return std::string();
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

} // namespace

// Walks the text one record per line, with LF or CRLF endings. Blank lines are skipped and any
// record after the end record fails. The first problem found ends the walk, and why names it with
// its line number where the code has one.
bool checkHexImage(const std::string& text, size_t flashBytes, std::string& why) {
    // Upper address part set by type 02 (segment, shifted by 4) or type 04 (linear, shifted by 16)
    // records; it applies to every later data record until the next such record.
    uint32_t base = 0;  // from extended address records
    size_t lineNo = 0;
    bool ended = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // Moves past the newline. For a last line without one this passes size, which ends the
        // loop.
        at = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (ended) {
            why = "record after the end record (line " + std::to_string(lineNo) + ")";
            return false;
        }
        // A record is ':' followed by an even number of hex digits, so its length is odd. Eleven
        // characters is the shortest: colon, count, two address bytes, type and check sum.
        if (line[0] != ':' || line.size() < 11 || line.size() % 2 == 0) {
            why = "malformed record (line " + std::to_string(lineNo) + ")";
            return false;
        }
        std::vector<uint8_t> bytes;
        for (size_t i = 1; i + 1 < line.size(); i += 2) {
            const int hi = hexDigit(line[i]), lo = hexDigit(line[i + 1]);
            if (hi < 0 || lo < 0) {
                why = "not a hex digit (line " + std::to_string(lineNo) + ")";
                return false;
            }
            bytes.push_back(uint8_t(hi << 4 | lo));
        }
        // With count data bytes plus count, two address bytes, type and check sum, a record holds
        // count + 5 bytes. For example, count 0x10 needs 21 bytes, which is 43 characters.
        const size_t count = bytes[0];
        if (bytes.size() != count + 5) {
            why = "record length does not match (line " + std::to_string(lineNo) + ")";
            return false;
        }
        // In a correct record all bytes, check sum included, add up to zero modulo 256.
        uint8_t sum = 0;
        for (uint8_t b : bytes) sum = uint8_t(sum + b);
        if (sum != 0) {
            why = "check sum error (line " + std::to_string(lineNo) + ")";
            return false;
        }
        const uint32_t offset = uint32_t(bytes[1]) << 8 | bytes[2];
        switch (bytes[3]) {
        case 0x00:
            // Computed in 64 bits so the sum cannot wrap. Base 0x20000 (a type 04 value of 0x0002)
            // with one data byte at offset 0 reaches 131073, which is over the 131072 bytes of a
            // 128 KiB flash.
            if (uint64_t(base) + offset + count > flashBytes) {
                why = "image larger than the module's flash (line " + std::to_string(lineNo) + ")";
                return false;
            }
            break;
        case 0x01: ended = true; break;
        case 0x02:
            if (count != 2) return why = "bad segment record", false;
            // Value times 16: 0x1000 gives a base of 0x10000.
            base = (uint32_t(bytes[4]) << 8 | bytes[5]) << 4;
            break;
        case 0x04:
            if (count != 2) return why = "bad address record", false;
            // Value moved into the upper 16 bits: 0x0001 gives a base of 0x10000.
            base = (uint32_t(bytes[4]) << 8 | bytes[5]) << 16;
            break;
        case 0x03:
        case 0x05: break;  // start addresses: nothing to flash
        default:
            why = "unknown record type (line " + std::to_string(lineNo) + ")";
            return false;
        }
    }
    // An image without a type 01 record fails even when every record before it was correct.
    if (!ended) {
        why = "no end record";
        return false;
    }
    return true;
}

// The size is checked before loading, so a file above kMaxFirmwareFileBytes (512 KiB) is never
// read. A negative size is reported as missing and zero as empty.
bool checkFirmwareFile(const tString& path, std::string& why, std::string& sha256) {
    const int64_t size = tFileInfo::size(path.c_str());
    if (size <= 0) {
        why = size < 0 ? "missing" : "empty";
        return false;
    }
    if (uint64_t(size) > kMaxFirmwareFileBytes) {
        why = "too large (" + std::to_string(size) + " bytes)";
        return false;
    }
    tString text;
    if (!text.loadFromFile(path.c_str(), kMaxFirmwareFileBytes)) {
        why = "unreadable";
        return false;
    }
    if (!checkHexImage(text, kModuleFlashBytes, why)) return false;
    sha256 = sha256Hex(text);
    // The digest covers exactly the text that was checked. An empty digest fails with "no digest".
    return !sha256.empty() || (why = "no digest", false);
}

// Returns the first matching entry in the order the directory listing gives, joined to the
// directory with '/'. An unreadable directory counts as none.
tString findFirmwareFile(const tString& directory) {
    tStringList names;
    if (!tFileInfo::directoryEntries(directory.c_str(), names)) return tString();
    for (const tString& name : names)
        if (name.contains("luRadio")) return directory + "/" + name;
    return tString();
}

// Only the file name is parsed, so a 'v' in the directory part cannot feed the version.
Version versionOfFile(const tString& path) { return parseVersion(path.fileName().c_str()); }

// Reads up to 256 bytes and trims them, which removes the newline that remember writes, so the
// result compares directly with a digest. The result is empty when the file cannot be read.
std::string FlashRecord::lastFlashed() const {
    tString text;
    if (!text.loadFromFile(path_.c_str(), 256)) return std::string();
    return text.trim();
}

// Stores the digest and a newline through tFile::writeFileAtomic. The result is false when that
// write fails, and the caller only logs it.
bool FlashRecord::remember(const std::string& sha256) const {
    const std::string line = sha256 + "\n";
    return tFile::writeFileAtomic(path_.c_str(), line.data(), line.size());
}

} // namespace auxctl
