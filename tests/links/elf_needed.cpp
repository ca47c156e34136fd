/*
 * Lists the DT_NEEDED library names of an ELF file without loading it. It checks the identity
 * bytes, reads the program headers through Reader and finds the PT_DYNAMIC segment. It then
 * collects the DT_NEEDED offsets and the string table's address, maps that address through a
 * PT_LOAD segment to a file offset, and reads the names. Any range that leaves the file ends in a
 * NeededResult with error set. A file without a dynamic segment or dependencies is ok with an
 * empty list.
 */
#include "elf_needed.h"

#include <elf.h>

#include <cstdint>
#include <fstream>

namespace linkrules {
namespace {

// Bounds-checked little- or big-endian reads; a read past the end fails the
// whole file instead of reading stray memory.
class Reader {
public:
    Reader(const std::vector<unsigned char>& bytes, bool bigEndian) : b_(bytes), big_(bigEndian) {}

    // Written as n <= size - at after checking at <= size, so at + n cannot wrap. With size 100,
    // at 98 and n 4, 4 > 2 fails.
    bool has(uint64_t at, uint64_t n) const { return at <= b_.size() && n <= b_.size() - at; }

    bool get(uint64_t at, unsigned width, uint64_t& value) const {
        if (!has(at, width)) return false;
        value = 0;
        for (unsigned i = 0; i < width; ++i) {
            // For the bytes 12 34 and width 2, big-endian gives 0x1234 and little-endian gives
            // 0x3412.
            const unsigned shift = 8 * (big_ ? width - 1 - i : i);
            value |= uint64_t(b_[size_t(at + i)]) << shift;
        }
        return true;
    }

    // The zero-terminated text at `at`, which must end inside [at, end).
    bool text(uint64_t at, uint64_t end, std::string& out) const {
        // end is clamped to the file; no zero byte before it means failure.
        if (end > b_.size()) end = b_.size();
        for (uint64_t i = at; i < end; ++i)
            if (b_[size_t(i)] == 0) {
                out.assign(reinterpret_cast<const char*>(b_.data()) + at, size_t(i - at));
                return true;
            }
        return false;
    }

private:
    const std::vector<unsigned char>& b_;
    bool big_;
};

struct Segment {
    uint64_t type = 0, offset = 0, vaddr = 0, filesz = 0;
};

NeededResult failure(const std::string& why) {
    NeededResult r;
    r.error = why;
    return r;
}

}  // namespace

NeededResult neededEntries(const std::vector<unsigned char>& b) {
    if (b.size() < EI_NIDENT || b[EI_MAG0] != ELFMAG0 || b[EI_MAG1] != ELFMAG1 || b[EI_MAG2] != ELFMAG2 ||
        b[EI_MAG3] != ELFMAG3)
        return failure("not an ELF file");
    // In 64-bit files, offsets, addresses and dynamic entries use 8-byte words; in 32-bit files
    // they use 4.
    const bool wide = b[EI_CLASS] == ELFCLASS64;
    if (!wide && b[EI_CLASS] != ELFCLASS32) return failure("unknown ELF class");
    if (b[EI_DATA] != ELFDATA2LSB && b[EI_DATA] != ELFDATA2MSB) return failure("unknown ELF byte order");
    const Reader r(b, b[EI_DATA] == ELFDATA2MSB);
    const unsigned word = wide ? 8 : 4;

    uint64_t phoff = 0, phentsize = 0, phnum = 0;
    // These are the ELF header positions of e_phoff, e_phentsize and e_phnum for each class.
    if (!r.get(wide ? 0x20 : 0x1C, word, phoff) || !r.get(wide ? 0x36 : 0x2A, 2, phentsize) ||
        !r.get(wide ? 0x38 : 0x2C, 2, phnum))
        return failure("truncated ELF header");
    // Each entry must be at least the size of the standard header, and the whole table is checked
    // once. This keeps every field the loop reads inside the file, so those reads ignore get's
    // result.
    if (phentsize < (wide ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr)) || !r.has(phoff, phentsize * phnum))
        return failure("program headers outside the file");

    std::vector<Segment> segments;
    for (uint64_t i = 0; i < phnum; ++i) {
        // In the 32-bit layout, filesz at +16 fits in the 32-byte entry; in the 64-bit layout,
        // filesz at +32 fits in the 56-byte entry.
        const uint64_t at = phoff + i * phentsize;
        Segment s;
        r.get(at, 4, s.type);
        // 64-bit: type, flags, offset, vaddr, paddr, filesz; 32-bit: type,
        // offset, vaddr, paddr, filesz.
        r.get(at + (wide ? 8 : 4), word, s.offset);
        r.get(at + (wide ? 16 : 8), word, s.vaddr);
        r.get(at + (wide ? 32 : 16), word, s.filesz);
        segments.push_back(s);
    }

    NeededResult result;
    const Segment* dynamic = nullptr;
    // If there are several PT_DYNAMIC segments, the last one is used.
    for (const Segment& s : segments)
        if (s.type == PT_DYNAMIC) dynamic = &s;
    if (!dynamic) {
        result.ok = true;
        return result;
    }
    if (!r.has(dynamic->offset, dynamic->filesz)) return failure("dynamic section outside the file");

    uint64_t strtab = 0, strsz = 0;
    std::vector<uint64_t> names;
    // Each entry is a tag word followed by a value word: 16 bytes for 64-bit, 8 for 32-bit. The
    // loop stops at DT_NULL or at the segment's end, and a partial last entry is not read.
    for (uint64_t at = dynamic->offset; at + 2 * word <= dynamic->offset + dynamic->filesz; at += 2 * word) {
        uint64_t tag = 0, value = 0;
        r.get(at, word, tag);
        r.get(at + word, word, value);
        if (tag == DT_NULL) break;
        if (tag == DT_NEEDED) names.push_back(value);
        if (tag == DT_STRTAB) strtab = value;
        if (tag == DT_STRSZ) strsz = value;
    }
    // DT_NEEDED values are offsets into the string table, so the table only matters when there are
    // names to read.
    if (names.empty()) {
        result.ok = true;
        return result;
    }

    // DT_STRTAB is an address in memory: find the loaded segment holding it.
    uint64_t strOffset = 0;
    bool mapped = false;
    for (const Segment& s : segments)
        if (s.type == PT_LOAD && strtab >= s.vaddr && strtab - s.vaddr < s.filesz) {
            strOffset = s.offset + (strtab - s.vaddr);
            mapped = true;
        }
    if (!mapped || !r.has(strOffset, strsz)) return failure("string table outside the file");

    for (uint64_t name : names) {
        std::string text;
        // An offset at or past strsz is rejected, and each name must end in a zero byte before the
        // table's end.
        if (name >= strsz || !r.text(strOffset + name, strOffset + strsz, text))
            return failure("dependency name outside the string table");
        result.needed.push_back(text);
    }
    result.ok = true;
    return result;
}

NeededResult neededEntries(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return failure("cannot open " + path);
    // Opened at the end, so tellg gives the size; then it seeks back to read.
    std::vector<unsigned char> bytes(size_t(in.tellg()));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        return failure("cannot read " + path);
    NeededResult r = neededEntries(bytes);
    // Errors from the byte overload get the path in front, so a message names the file it
    // concerns.
    if (!r.ok) r.error = path + ": " + r.error;
    return r;
}

}  // namespace linkrules
