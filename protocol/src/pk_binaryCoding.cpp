/*
 * Implements the binary coding, in which every field is one record: a varint tag, a varint length,
 * then that many bytes. The writer appends a record for each field the target version carries:
 * integers as their significant big-endian bytes (zero is an empty record), signed values
 * zigzag-mapped first, reals as the 8 big-endian bytes of their bit pattern, list items as
 * repeated records with one tag, object list items as nested regions. The reader indexes the whole
 * region into entries first and fails on a malformed one. Each field then reads the first entry
 * with its tag; an absent field leaves the target unchanged, and a refused one logs once and fails
 * the reader.
 */
#include "pk_codings.h"

#include <cstring>

#include "pk_log.h"

namespace pk_coding {

// Seven bits per byte, low bits first, with the high bit set on each byte but the last; 300 gives
// 0xAC 0x02.
void putVarint(std::vector<uint8_t>& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

bool getVarint(const uint8_t*& p, const uint8_t* end, uint64_t& v) {
    // v is rebuilt from zero even on failure, and p stays past the bytes already read.
    v = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
        if (p >= end) return false;
        uint8_t b = *p++;
        // At shift 63 only one bit of the 64 remains, so a tenth byte above 1, including one with
        // the continuation bit, would overflow and is refused.
        if (shift == 63 && b > 1) return false;
        v |= uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

namespace {
// Maps small magnitudes of either sign to small codes: 0 to 0, -1 to 1, 1 to 2, -2 to 3; unzigzag
// reverses it.
uint64_t zigzag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t unzigzag(uint64_t u) { return static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1); }
} // namespace

// ---- writer ----

void BinaryWriter::putBytes(unsigned tag, const void* data, size_t length) {
    // The length varint lets the reader skip any record without knowing its field.
    putVarint(out_, tag);
    putVarint(out_, length);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), p, p + length);
}

void BinaryWriter::putUnsigned(unsigned tag, uint64_t v) {
    uint8_t be[8];
    size_t n = 0;
    // n counts the significant bytes: 0 for 0, so zero travels as an empty record; 0x1234 gives n
    // 2 and bytes 0x12 0x34.
    for (uint64_t rest = v; rest; rest >>= 8) ++n;
    for (size_t i = 0; i < n; ++i) be[i] = static_cast<uint8_t>(v >> (8 * (n - 1 - i)));
    putBytes(tag, be, n);
}

void BinaryWriter::unsignedField(unsigned tag, const char*, unsigned since, uint64_t& v, uint64_t) {
    if (carries(since)) putUnsigned(tag, v);
}

void BinaryWriter::signedField(unsigned tag, const char*, unsigned since, int64_t& v, int64_t, int64_t) {
    // The zigzag step keeps -1 at one byte instead of eight.
    if (carries(since)) putUnsigned(tag, zigzag(v));
}

void BinaryWriter::realField(unsigned tag, const char*, unsigned since, double& v) {
    if (!carries(since)) return;
    uint64_t bits;
    // memcpy takes the IEEE bit pattern without breaking aliasing rules; the loop then writes it
    // most significant byte first.
    std::memcpy(&bits, &v, sizeof bits);
    uint8_t be[8];
    for (int i = 0; i < 8; ++i) be[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    putBytes(tag, be, 8);
}

void BinaryWriter::boolField(unsigned tag, const char*, unsigned since, bool& v) {
    // True becomes the single byte 0x01, false an empty record.
    if (carries(since)) putUnsigned(tag, v ? 1 : 0);
}

void BinaryWriter::textField(unsigned tag, const char*, unsigned since, tString& v) {
    if (carries(since)) putBytes(tag, v.data(), v.size());
}

void BinaryWriter::bytesField(unsigned tag, const char*, unsigned since, std::vector<uint8_t>& v) {
    if (carries(since)) putBytes(tag, v.data(), v.size());
}

void BinaryWriter::textListField(unsigned tag, const char*, unsigned since, tStringList& v, size_t) {
    if (!carries(since)) return;
    // An empty list writes no record, so the reader cannot tell it from an absent field and keeps
    // the target's previous content.
    for (const tString& s : v) putBytes(tag, s.data(), s.size());
}

void BinaryWriter::unsignedListField(unsigned tag, const char*, unsigned since, std::vector<uint64_t>& v,
                                     size_t) {
    if (!carries(since)) return;
    for (uint64_t u : v) putUnsigned(tag, u);
}

void BinaryWriter::objectListField(unsigned tag, const char*, unsigned since, pk_objectList& list) {
    if (!carries(since)) return;
    std::vector<uint8_t> item;
    for (size_t i = 0; i < list.count(); ++i) {
        item.clear();
        // Each item is coded into its own buffer with the same version, then framed as one record,
        // so the reader can index it as a separate region.
        BinaryWriter nested(item, version());
        list.visitItem(i, nested);
        putBytes(tag, item.data(), item.size());
    }
}

// ---- reader ----

BinaryReader::BinaryReader(const uint8_t* data, size_t length, unsigned version)
    : pk_fieldVisitor(version), data_(data) {
    const uint8_t* p = data;
    const uint8_t* end = data + length;
    while (p < end) {
        uint64_t tag, len;
        // A tag above 0xffff, or a length beyond the bytes left, marks the region malformed; the
        // entries indexed so far stay but the reader is failed.
        if (!getVarint(p, end, tag) || tag > 0xffff || !getVarint(p, end, len) ||
            len > static_cast<uint64_t>(end - p)) {
            pk_logf("message field %zu of %zu bytes is cut off or malformed", entries_.size() + 1, length);
            fail();
            return;
        }
        // Reached only once 65536 entries are indexed, so the limit counts per region; each nested
        // item gets its own count.
        if (entries_.size() == kMaxFieldsPerRegion) {
            pk_logf("message holds more than %zu fields", kMaxFieldsPerRegion);
            fail();
            return;
        }
        // Offsets are kept from the region start, so lookups add them to data_.
        entries_.push_back({static_cast<unsigned>(tag), static_cast<size_t>(p - data), static_cast<size_t>(len)});
        p += len;
    }
}

void BinaryReader::refuse(const char* key, const char* why) {
    // Only the first problem is logged; later refusals just keep the reader failed.
    if (ok()) pk_logf("message field \"%s\": %s", key, why);
    fail();
}

const BinaryReader::Entry* BinaryReader::first(unsigned tag) const {
    // A failed reader finds no entry, so every later single-value field leaves its target
    // unchanged.
    if (!ok()) return nullptr;
    // Single-value fields take the first entry with the tag; later duplicates are ignored.
    for (const Entry& e : entries_)
        if (e.tag == tag) return &e;
    return nullptr;
}

size_t BinaryReader::countOf(unsigned tag) const {
    size_t n = 0;
    for (const Entry& e : entries_) n += e.tag == tag;
    return n;
}

bool BinaryReader::readUnsigned(const Entry& e, const char* key, uint64_t& v) {
    // Up to 8 bytes are accepted, the empty record reading as 0.
    if (e.length > 8) {
        refuse(key, "integer wider than 64 bits");
        return false;
    }
    uint64_t u = 0;
    for (size_t i = 0; i < e.length; ++i) u = (u << 8) | data_[e.offset + i];
    v = u;
    return true;
}

void BinaryReader::unsignedField(unsigned tag, const char* key, unsigned, uint64_t& v, uint64_t max) {
    const Entry* e = first(tag);
    uint64_t u;
    if (!e || !readUnsigned(*e, key, u)) return;
    // A field whose max is 255 refuses a record 0x01 0x00 (256) and keeps the old value.
    if (u > max) return refuse(key, "value out of range");
    v = u;
}

void BinaryReader::signedField(unsigned tag, const char* key, unsigned, int64_t& v, int64_t min, int64_t max) {
    const Entry* e = first(tag);
    uint64_t u;
    if (!e || !readUnsigned(*e, key, u)) return;
    // The range check runs after unzigzag, so min and max are compared on the signed value.
    int64_t s = unzigzag(u);
    if (s < min || s > max) return refuse(key, "value out of range");
    v = s;
}

void BinaryReader::realField(unsigned tag, const char* key, unsigned, double& v) {
    const Entry* e = first(tag);
    if (!e) return;
    // Exactly 8 bytes are accepted, mirroring the writer; no shorter form exists.
    if (e->length != 8) return refuse(key, "real number not 8 bytes");
    uint64_t bits = 0;
    for (size_t i = 0; i < 8; ++i) bits = (bits << 8) | data_[e->offset + i];
    std::memcpy(&v, &bits, sizeof v);
}

void BinaryReader::boolField(unsigned tag, const char* key, unsigned, bool& v) {
    const Entry* e = first(tag);
    uint64_t u;
    if (!e || !readUnsigned(*e, key, u)) return;
    // An empty record reads as false; values above 1 are refused.
    if (u > 1) return refuse(key, "flag neither 0 nor 1");
    v = u == 1;
}

void BinaryReader::textField(unsigned tag, const char*, unsigned, tString& v) {
    const Entry* e = first(tag);
    // The bytes are copied as they are, without checking their content.
    if (e) v.assign(reinterpret_cast<const char*>(data_ + e->offset), e->length);
}

void BinaryReader::bytesField(unsigned tag, const char*, unsigned, std::vector<uint8_t>& v) {
    const Entry* e = first(tag);
    if (e) v.assign(data_ + e->offset, data_ + e->offset + e->length);
}

void BinaryReader::textListField(unsigned tag, const char* key, unsigned, tStringList& v, size_t maxItems) {
    if (!ok() || !first(tag)) return;
    // The count is checked before clearing, so a list that is too long leaves the target's old
    // items in place.
    if (countOf(tag) > maxItems) return refuse(key, "too many items");
    v.clear();
    for (const Entry& e : entries_)
        if (e.tag == tag) v.emplace_back(std::string(reinterpret_cast<const char*>(data_ + e.offset), e.length));
}

void BinaryReader::unsignedListField(unsigned tag, const char* key, unsigned, std::vector<uint64_t>& v,
                                     size_t maxItems) {
    if (!ok() || !first(tag)) return;
    if (countOf(tag) > maxItems) return refuse(key, "too many items");
    std::vector<uint64_t> read;
    for (const Entry& e : entries_) {
        uint64_t u;
        if (e.tag != tag) continue;
        // Items are collected apart and swapped in only after all of them read, so a too-wide item
        // leaves v unchanged.
        if (!readUnsigned(e, key, u)) return;
        read.push_back(u);
    }
    v.swap(read);
}

void BinaryReader::objectListField(unsigned tag, const char* key, unsigned, pk_objectList& list) {
    if (!ok() || !first(tag)) return;
    if (countOf(tag) > list.maxItems()) return refuse(key, "too many items");
    // The list is cleared before the items are read, so when an item fails, the items added before
    // it, and the failing one, stay in the list.
    list.clear();
    for (const Entry& e : entries_) {
        if (e.tag != tag) continue;
        // Each item is indexed as its own region, within the bounds of its record.
        BinaryReader nested(data_ + e.offset, e.length, version());
        list.add();
        list.visitItem(list.count() - 1, nested);
        if (!nested.ok()) return refuse(key, "item does not read");
    }
}

} // namespace pk_coding
