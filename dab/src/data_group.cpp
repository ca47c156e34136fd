/*
 * Reads the chain of headers at the front of an MSC data group. Each constructor takes its
 * predecessor and the whole group's bytes, starts where the predecessor ends and sets valid only
 * when its own bytes fit inside length. They are built in the order group, session, segmentation,
 * MOT.
 */
#include "data_group.h"

tDabMscDataGroupHeader::tDabMscDataGroupHeader(const u8* data, size_t length) {
    if (!data || length <= 1) return;
    extensionFlag = data[0] & 0x80;
    crcFlag = data[0] & 0x40;
    segmentFlag = data[0] & 0x20;
    userAccessFlag = data[0] & 0x10;
    dataGroupType = data[0] & 0x0F;
    continuityIndex = data[1] >> 4;
    repetitionIndex = data[1] & 0x0F;
    headerLength = 2;
    if (extensionFlag) {
        // An extension flag without four bytes leaves the header invalid, with headerLength still
        // 2.
        if (length < 4) return;
        headerLength = 4;
        extensionField = u16(data[2] << 8 | data[3]);
    }
    // The CRC runs over the whole group, its trailing CRC included; crcOk stays false when crcFlag
    // is clear.
    if (crcFlag) crcOk = crc16ccitt(data, int(length)) == kCrcResidue;
    valid = true;
}

tDabSessionHeader::tDabSessionHeader(const tDabMscDataGroupHeader* group, const u8* data, size_t length) {
    if (!group || !group->valid || !data) return;
    dataGroupHeaderLength = u8(group->headerLength);
    segmentFlag = group->segmentFlag;
    userAccessFlag = group->userAccessFlag;
    const size_t segmentField = segmentFlag ? 2 : 0;
    // These are the bytes needed before the length indicator is known; with both flags set, 3.
    size_t size = segmentField + (userAccessFlag ? 1 : 0);
    size_t pos = group->headerLength;
    if (length < pos + size) return;
    if (segmentFlag) {
        lastFlag = data[pos] & 0x80;
        segmentNumber = u16((data[pos] & 0x7F) << 8 | data[pos + 1]);
        pos += 2;
    }
    if (userAccessFlag) {
        rfa = data[pos] >> 5;
        transportIdFlag = data[pos] & 0x10;
        lengthIndicator = data[pos] & 0x0F;
        // Recomputed with the indicator: segment flag, user access and indicator 2 give 2+1+2 = 5
        // bytes.
        size = segmentField + 1 + lengthIndicator;
        if (length < group->headerLength + size) return;
        if (transportIdFlag && lengthIndicator >= 2) transportId = u16(data[pos + 1] << 8 | data[pos + 2]);
    }
    sessionHeaderLength = u8(size);
    valid = true;
}

tDabSegmentationHeader::tDabSegmentationHeader(const tDabSessionHeader* session, const u8* data, size_t length) {
    if (!session || !session->valid || !data) return;
    offset = u16(session->dataGroupHeaderLength + session->sessionHeaderLength);
    if (size_t(offset) + 1 >= length) return;
    repetitionCount = data[offset] >> 5;
    // The 13-bit segment size comes from the low 5 bits of the first byte and the whole second
    // byte.
    segmentSize = u16((data[offset] & 0x1F) << 8 | data[offset + 1]);
    valid = true;
}

tDabMotHeader::tDabMotHeader(const tDabSegmentationHeader* segmentation, const u8* data, size_t length) {
    if (!segmentation || !segmentation->valid || !data) return;
    offset = u16(segmentation->offset + 2);
    if (size_t(offset) + 7 > length) return;
    const u8* b = data + offset;
    // Seven bytes split into a 28-bit body size, a 13-bit header size, a 6-bit content type and a
    // 9-bit subtype.
    bodySize = u32(b[0]) << 20 | u32(b[1]) << 12 | u32(b[2]) << 4 | u32(b[3] >> 4);
    headerSize = u16((b[3] & 0x0F) << 9 | b[4] << 1 | b[5] >> 7);
    contentType = (b[5] >> 1) & 0x3F;
    contentSubtype = u16((b[5] & 1) << 8 | b[6]);
    valid = true;
}
