/*
 * Decodes one Journaline object from its header-info blob and raw bytes. The constructor reads the
 * three fixed header bytes and, when the compression flag and method ask for it, inflates the
 * body. parseJmlContent then walks the JML byte code. It gathers text and markers for the current
 * block and hands them to finalizeBlock when a new block code or the end arrives. Data sections
 * are collected byte by byte; only general link targets become markers. The dropped counters
 * record what exceeded the bounds and are reset, together with entries, by clear().
 */
#include "journaline.h"

#include <zlib.h>

#include "dab_log.h"

namespace {

// A function-local static gives title() and body() a reference that stays valid when no entry
// matches.
const tString& emptyText() {
    static const tString empty;
    return empty;
}

// A general link target: link type, then text pieces ended by 0 bytes; the
// first piece is the target, what follows the last 0 byte the label.
tDabJournalineDataComponent linkTarget(const std::vector<uint8_t>& section, uint32_t position) {
    tDabJournalineDataComponent c;
    c.type = tDabJournalineDataComponent::GENERAL_LINK_TARGET;
    c.position = position;
    // Only link types 0 to 4 are taken; any other value leaves the default 255.
    if (section.size() > 1 && section[1] < 5) c.linkType = section[1];
    tString piece;
    for (size_t i = 2; i < section.size(); ++i) {
        if (section[i] == 0) {
            // Only the first piece becomes the target, and middle pieces are lost: bytes 03 02 'a'
            // 00 'b' 00 'c' give target "a" and label "c".
            if (c.linkTarget.empty()) c.linkTarget = piece;
            piece.clear();
        } else {
            piece.push_back(char(section[i]));
        }
    }
    c.linkLabel = piece;
    return c;
}

// Used only to name skipped sections in verbose logs; unknown kinds give nullptr.
const char* dataSectionName(uint8_t kind) {
    switch (kind) {
    case 0x01: return "absolute timeout";
    case 0x02: return "relative timeout";
    case 0x20: return "key word";
    case 0x21: return "macro definition";
    case 0x22: return "macro reference";
    case 0xA0: return "default language";
    case 0xA1: return "language section";
    case 0xA2: return "speech phoneme";
    case 0xA3: return "speech break";
    case 0xA4: return "speech characters";
    case 0xB0: return "latitude/longitude positions";
    case 0xB1: return "latitude/longitude regions";
    case 0xFF: return "proprietary content";
    default: return nullptr;
    }
}

} // namespace

tDabJournalineObject::tDabJournalineObject(const tBlob* headerInfo, const uint8_t* data, size_t length,
                                           bool verbose) {
    // Missing or too short input leaves the object invalid, with objectId -1.
    if (!headerInfo || !data || length < 3) return;
    // Byte 2 packs type (bits 6-5), static flag (bit 4), compression flag (bit 3) and revision
    // (bits 1-0): 0x48 gives type 2, static 0, compression 1, revision 0.
    objectId = data[0] << 8 | data[1];
    const uint8_t typeBits = (data[2] >> 5) & 0x03;
    objectType = typeBits ? static_cast<teDabJournalineObjectType>(typeBits) : JRNLN_INVALID;
    staticFlag = (data[2] >> 4) & 1;
    compressionFlag = (data[2] >> 3) & 1;
    revisionIndex = data[2] & 0x03;
    // The extended header size from header-info byte 1 is added to the 3 fixed bytes, so the body
    // starts after it.
    if (headerInfo->size() > 1) {
        extendedHeaderSize = headerInfo->getBuf()[1];
        headerSize += extendedHeaderSize;
    }
    if (headerInfo->size() > 3)
        headerInformationValue = uint16_t(headerInfo->getBuf()[2] << 8 | headerInfo->getBuf()[3]);
    valid = objectType != JRNLN_INVALID;
    if (!valid) return;

    if (!compressionFlag) {
        // An uncompressed body needs at least one byte after the header.
        if (length <= size_t(headerSize)) {
            if (verbose) dab_log::print(dab_log::LOG_ERR, "jrnl: invalid size (data: %zu, header: %d)", length, headerSize);
            return;
        }
        if (verbose) dab_log::print(dab_log::LOG_ERR, "jrnl: no compression");
        content.setBlob(data + headerSize, length - size_t(headerSize));
    } else {
        // A compressed object carries one more header byte, the method: with extendedHeaderSize 2,
        // headerSize becomes 6, the method is data[5] and deflated bytes start at data[6].
        headerSize += 1;
        if (length < size_t(headerSize)) return;
        compressionMethod = data[headerSize - 1];
        // Any other method leaves content empty; parsing then yields no entries, and the object
        // still counts as valid.
        if (compressionMethod == kDeflate) {
            if (verbose) dab_log::print(dab_log::LOG_DBG1, "jrnl: compression");
            const size_t in = length - size_t(headerSize);
            if (inf(data + headerSize, in, &content) != Z_OK) {
                if (verbose) dab_log::print(dab_log::LOG_ERR, "inflate failed");
                valid = false;
                return;
            }
            if (verbose)
                dab_log::print(dab_log::LOG_DBG1, "inflate o.k.: real out %zu bytes (input bytes: %zu)", content.size(), in);
        }
    }
    if (verbose) dab_log::print(dab_log::LOG_DBG1, "jrnl: parse jml");
    // parseJmlContent returns true on every path, so valid turns false only through a failed
    // inflate above.
    valid = parseJmlContent(verbose);
}

int tDabJournalineObject::inf(const uint8_t* data, size_t length, tBlob* out) {
    if (!out || (!data && length)) return Z_STREAM_ERROR;
    z_stream stream{};
    // Negative window bits select raw deflate with a 32 KiB window and no zlib or gzip wrapper.
    int rc = inflateInit2(&stream, -15);
    if (rc != Z_OK) return rc;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = uInt(length);
    // The size bound counts only bytes added by this call, since out may already hold data.
    const size_t start = out->size();
    uint8_t piece[4096];
    do {
        stream.next_out = piece;
        stream.avail_out = sizeof piece;
        const uInt inBefore = stream.avail_in;
        rc = inflate(&stream, Z_NO_FLUSH);
        // No dictionary is ever supplied, so a request for one is treated as corrupt data.
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR) rc = Z_DATA_ERROR;
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        const size_t produced = sizeof piece - stream.avail_out;
        // The bound is checked before appending, so this call never adds more than
        // kMaxContentBytes.
        if (out->size() - start + produced > kMaxContentBytes) {
            rc = Z_DATA_ERROR;
            break;
        }
        out->append(piece, produced);
        // A truncated or corrupt stream can leave zlib with nothing to do.
        if (rc == Z_OK && produced == 0 && stream.avail_in == inBefore) {
            rc = Z_BUF_ERROR;
            break;
        }
    } while (rc != Z_STREAM_END);
    inflateEnd(&stream);
    // A finished stream maps to Z_OK; every other exit passes its code up.
    return rc == Z_STREAM_END ? Z_OK : rc;
}

bool tDabJournalineObject::parseJmlContent(bool verbose) {
    const uint8_t* c = content.getBuf();
    const size_t n = content.size();
    uint8_t blockType = 0;
    uint16_t linkId = 0;
    tString text;
    std::vector<tDabJournalineDataComponent> pending;
    std::vector<uint8_t> section;
    size_t remaining = 0;
    size_t components = 0;
    // Markers are counted over the whole object; beyond kMaxDataComponents they are only counted
    // as dropped.
    const auto addComponent = [&](tDabJournalineDataComponent component) {
        if (components >= kMaxDataComponents) {
            ++droppedComponents_;
            return;
        }
        ++components;
        pending.push_back(std::move(component));
    };

    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = c[i];
        // While remaining is nonzero, bytes belong to a data section and are not read as text or
        // codes.
        if (remaining > 0) {
            // Bytes past kMaxSectionBytes are counted, not stored, while remaining still falls so
            // parsing stays in step with the stream.
            if (section.size() < kMaxSectionBytes)
                section.push_back(b);
            else
                ++droppedSectionBytes_;
            if (--remaining > 0) continue;
            // A directly following 0x1B extends the same section by its length byte plus one: 1A
            // 02 x y z 1B 00 w yields the section x y z w.
            if (i + 1 < n && c[i + 1] == 0x1B) {
                // The break still lets the last block be finalized after the loop.
                if (i + 2 >= n) break;  // continuation without its length
                remaining = size_t(c[i + 2]) + 1;
                i += 2;
                continue;
            }
            if (verbose) dab_log::print(dab_log::LOG_DBG1, "binary data ready (%zu bytes)", section.size());
            // section[0] is the section kind, and it exists because entry needed remaining of at
            // least 1; a link target is placed at the current text length.
            if (section[0] == tDabJournalineDataComponent::GENERAL_LINK_TARGET) {
                addComponent(linkTarget(section, uint32_t(text.size())));
            } else if (verbose) {
                const char* name = dataSectionName(section[0]);
                dab_log::print(dab_log::LOG_DBG1, "data section not handled: %s (0x%02x)", name ? name : "unknown",
                               section[0]);
            }
            section.clear();
            continue;
        }
        // Codes 0 to 5 start a block, finalizing the previous one with its pending markers; code 0
        // sets blockType 0, so its text is never finalized.
        if (isJmlCode(char(b))) {
            if (blockType) finalizeBlock(blockType, text, linkId, false, &pending, verbose);
            if (b == JRNLN_ENTRY_LINK_ITEM) {
                if (verbose) dab_log::print(dab_log::LOG_DBG1, "begin link item");
                // Without two following bytes, the link item keeps the previous linkId.
                if (i + 2 < n) {
                    linkId = uint16_t(c[i + 1] << 8 | c[i + 2]);
                    i += 2;
                }
            }
            blockType = b;
            text.clear();
        } else if (b >= 0x10 && b <= 0x14) {
            tDabJournalineDataComponent marker;
            marker.type = tDabJournalineDataComponent::LINE_BREAK + (b - 0x10);
            marker.position = uint32_t(text.size());
            addComponent(marker);
        } else if (b == 0x1A || b == 0x1B) {
            if (i + 1 >= n) break;
            remaining = size_t(c[++i]) + 1;
        } else if (b == 0x1C || b == 0x1D) {
            if (i + 1 >= n) break;
            ++i;
        } else if (text.size() < kMaxBlockText) {
            text.push_back(char(b));
        }
    }
    if (blockType) finalizeBlock(blockType, text, linkId, true, &pending, verbose);
    if (droppedEntries_ || droppedComponents_ || droppedSectionBytes_)
        dab_log::print(dab_log::LOG_WARN,
                       "jrnl: oid %05d: %zu entries, %zu markers and %zu data-section bytes beyond the bounds dropped",
                       objectId, droppedEntries_, droppedComponents_, droppedSectionBytes_);
    return true;
}

void tDabJournalineObject::finalizeBlock(uint8_t type, const tString& text, uint16_t linkId, bool last,
                                         std::vector<tDabJournalineDataComponent>* components, bool verbose) {
    // Types outside 1 to 5 add no entry and leave the pending markers untouched.
    if (type < JRNLN_ENTRY_TITLE || type > JRNLN_ENTRY_LIST_COLUMN) return;
    // Once kMaxEntries is reached, a block's markers are discarded with it.
    if (entries.size() >= kMaxEntries) {
        ++droppedEntries_;
        components->clear();
        return;
    }
    tDabJournalineObjectEntry entry;
    entry.type = static_cast<teDabJournalineObjectEntryType>(type);
    entry.text = text;
    if (type == JRNLN_ENTRY_LINK_ITEM) entry.linkedObjectId = linkId;
    // The swap hands the markers to the entry without copying; the clear leaves the list empty for
    // the next block.
    entry.dataComponents.swap(*components);
    components->clear();
    if (verbose) {
        switch (type) {
        case JRNLN_ENTRY_TITLE: dab_log::print(dab_log::LOG_DBG1, "finalize title: '%s'", text.c_str()); break;
        case JRNLN_ENTRY_LINK_ITEM:
            dab_log::print(dab_log::LOG_DBG1, "finalize link item 0x%04x : '%s'", linkId, text.c_str());
            break;
        case JRNLN_ENTRY_BODY_TEXT: dab_log::print(dab_log::LOG_DBG1, "finalize body text: '%s'", text.c_str()); break;
        case JRNLN_ENTRY_LIST_ITEM: dab_log::print(dab_log::LOG_DBG1, "finalize list item: '%s'", text.c_str()); break;
        default: dab_log::print(dab_log::LOG_DBG1, "finalize list column: not yet finished"); break;
        }
        if (last) dab_log::print(dab_log::LOG_DBG1, "LAST BLOCK finalized\r\n");
    }
    entries.push_back(std::move(entry));
}

// Returns the first match in entry order.
const tString& tDabJournalineObject::firstText(teDabJournalineObjectEntryType type) const {
    for (const tDabJournalineObjectEntry& e : entries)
        if (e.type == type) return e.text;
    return emptyText();
}

const tString& tDabJournalineObject::title() const { return firstText(JRNLN_ENTRY_TITLE); }
const tString& tDabJournalineObject::body() const { return firstText(JRNLN_ENTRY_BODY_TEXT); }

// The method byte is only read when the flag is set, so it is reported only then.
const char* tDabJournalineObject::compression_str() const {
    if (!compressionFlag) return "none";
    return compressionMethod == kDeflate ? "deflate" : "invalid";
}

const char* tDabJournalineObject::objectType_str(teDabJournalineObjectType type) {
    switch (type) {
    case JRNLN_MENU: return "menu object";
    case JRNLN_PLAIN_TEXT: return "plain text";
    case JRNLN_TITLE_ONLY: return "title only";
    case JRNLN_LIST: return "list message";
    default: return "invalid";
    }
}

void tDabJournalineObject::print() const {
    dab_log::print(dab_log::LOG_ALWAYS,
                   "JRNLN: oid %05d, st: %u, comp: %u ('%s'), revIdx: %02u, extHeadSz: %u, otype: %s, content size: %zu",
                   objectId, staticFlag, compressionFlag, compression_str(), revisionIndex, extendedHeaderSize,
                   objectType_str(), content.size());
}

// Header fields and content stay; only the entries and the counters are reset.
void tDabJournalineObject::clear() {
    entries.clear();
    droppedEntries_ = droppedComponents_ = droppedSectionBytes_ = 0;
}
