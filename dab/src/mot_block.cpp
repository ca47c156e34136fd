/*
 * Turns MOT data groups into files kept in a dab_mot_files collection. receiveMotBlock parses the
 * group and session headers. A header group (type 3) registers a file under a name taken by
 * motContentName and reduced by motSafeFileName. Other groups must pass a CRC check and are added
 * as body segments. deliverMotFiles hands complete files to the callback and removes complete and
 * timed-out files.
 */
#include "mot_block.h"

#include "dab_log.h"
#include "kt/clock.h"
#include "data_group.h"
#include "kt/safe_name.h"

namespace {

// MOT ContentName: parameter 12 with a variable-length data field.
constexpr u8 kContentNameParameter = 0xCC;

} // namespace

bool motContentName(const u8* data, size_t length, tString* name) {
    if (!data || !name || length < 4) return false;
    bool found = false;
    // Every 0xCC byte is tried, and the last one that fits wins: CC 04 00 'a' 'b' 'c' gives field
    // length 4, start 3, size 3, name "abc".
    for (size_t i = 0; i + 3 < length; ++i) {
        if (data[i] != kContentNameParameter) continue;
        const size_t fieldLength = data[i + 1];
        // A field length of 0 or 1 leaves no name characters after the character-set byte.
        if (fieldLength <= 1) continue;
        // Behind the length byte and the character-set byte; a name running
        // past the group is no name.
        const size_t start = i + 3, size = fieldLength - 1;
        if (start + size > length) continue;
        name->assign(reinterpret_cast<const char*>(data + start), size);
        found = true;
    }
    return found;
}

bool motSafeFileName(const tString& broadcast, tString* name) {
    tString out;
    bool onlyDots = true;
    // Every byte outside letters, digits, '.', '_' and '-' becomes '_', keeping the length: "../a
    // b" becomes ".._a_b".
    for (unsigned char c : broadcast) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '.' || c == '_' || c == '-';
        out.push_back(keep ? char(c) : '_');
        if (c != '.') onlyDots = false;
    }
    // onlyDots starts true, so an empty name is refused, as are names of dots alone.
    if (onlyDots || !kt::isSafeBaseName(out)) return false;
    *name = out;
    return true;
}

bool receiveMotBlock(dab_mot_files* files, const u8* data, size_t length, MotFileCallback file,
                     MotErrorCallback motError) {
    dab_log::print(dab_log::LOG_DBG1, "MOT: received MOT data");
    if (!files || !data) return false;
    tDabMscDataGroupHeader group(data, length);
    tDabSessionHeader session(&group, data, length);
    if (!group.valid || !session.valid) {
        dab_log::print(dab_log::LOG_WARN, "data group or session header invalid");
        return false;
    }
    const unsigned short transportId = session.transportId;

    if (group.dataGroupType == 3) {
        tDabSegmentationHeader segmentation(&session, data, length);
        tDabMotHeader mot(&segmentation, data, length);
        if (!mot.valid) {
            dab_log::print(dab_log::LOG_WARN, "invalid MOT header");
            return false;
        }
        tString broadcast, name;
        if (!motContentName(data, length, &broadcast)) {
            dab_log::print(dab_log::LOG_WARN, "MOT: extracting filename from MOT header failed");
            return false;
        }
        if (!motSafeFileName(broadcast, &name)) {
            dab_log::print(dab_log::LOG_WARN, "MOT: file name refused");
            return false;
        }
        // The file callback runs with null content, only when add returns true; the group counts
        // as handled either way.
        if (files->add(name, transportId, mot.bodySize) && file) file(nullptr, transportId, name);
        return true;
    }

    // Segment data starts after the group header, the session header and two bytes more.
    const size_t offset = size_t(group.headerLength) + session.sessionHeaderLength + 2;
    const size_t trailer = group.crcFlag ? 2 : 0;
    // Groups without a CRC are refused too; a CRC over the whole group, trailer included, leaves
    // kCrcResidue when the group is intact.
    if (!group.crcFlag || crc16ccitt(data, int(length)) != kCrcResidue) {
        dab_log::print(dab_log::LOG_WARN, "MOT: crc mismatch");
        return false;
    }
    // The trailer is always 2 here, because groups without a CRC were already refused.
    if (offset + trailer > length) {
        dab_log::print(dab_log::LOG_WARN, "data group or session header invalid");
        return false;
    }
    const tBlob segment(data + offset, length - offset - trailer);
    // On failure, motError gets the transport id and an empty name.
    if (files->add(&segment, transportId, session.segmentNumber, session.lastFlag)) return true;
    dab_log::print(dab_log::LOG_WARN, "MOT: failed to add segment to file");
    if (motError) motError(transportId, tString());
    return false;
}

void deliverMotFiles(dab_mot_files* files, MotFileCallback file) {
    if (!files) return;
    // Monotonic milliseconds are turned into seconds to compare with creationTime.
    const int64_t now = kt::clock().monotonicMs() / 1000;
    size_t i = 0;
    // i advances only when the file stays, because after a removal the next file takes index i.
    while (tMotFile* f = files->get(i)) {
        if (f->complete()) {
            dab_log::print(dab_log::LOG_ALWAYS, "MOT file is complete: %s", f->name().c_str());
            tBlob content;
            if (!f->getFile(&content))
                dab_log::print(dab_log::LOG_WARN, "failed to get MOT file content for file %s", f->name().c_str());
            else if (file)
                file(&content, f->transportId(), f->name());
            // A complete file is removed even when getFile failed.
            files->remove(f);
        } else if (now - f->creationTime() > kMotFileTimeoutSeconds) {
            files->remove(f);
        } else {
            ++i;
        }
    }
}
