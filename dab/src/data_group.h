#pragma once
// The headers at the front of an MSC data group, each read from the bytes of
// the whole group.  A header whose bytes would lie beyond the group, or whose
// predecessor is invalid, stays invalid; nothing reads past `length`.
#include <cstddef>
#include <cstdint>

#include "crc16.h"
#include "kt/tString.h"

using u32 = uint32_t;

class tDabMscDataGroupHeader {
public:
    tDabMscDataGroupHeader(const u8* data, size_t length);
    // Logs the header as a small table (level 0).
    void print() const;

    bool valid = false;
    u16 headerLength = 0;
    bool extensionFlag = false;
    u16 extensionField = 0;
    bool crcFlag = false;
    bool crcOk = false;
    bool segmentFlag = false;
    bool userAccessFlag = false;
    u8 dataGroupType = 0;
    u8 continuityIndex = 0;
    u8 repetitionIndex = 0;
};

class tDabSessionHeader {
public:
    tDabSessionHeader(const tDabMscDataGroupHeader* group, const u8* data, size_t length);
    // Logs the header as a small table (level 0).
    void print() const;

    bool valid = false;
    u8 sessionHeaderLength = 0;
    u8 dataGroupHeaderLength = 0;
    bool segmentFlag = false;
    bool userAccessFlag = false;
    bool lastFlag = false;
    u16 segmentNumber = 0;
    bool transportIdFlag = false;
    u8 rfa = 0;
    u8 lengthIndicator = 0;
    u16 transportId = 0;
};

class tDabSegmentationHeader {
public:
    tDabSegmentationHeader(const tDabSessionHeader* session, const u8* data, size_t length);

    bool valid = false;
    u8 length = 2;
    u16 offset = 0;
    u8 repetitionCount = 0;
    u16 segmentSize = 0;
};

class tDabMotHeader {
public:
    tDabMotHeader(const tDabSegmentationHeader* segmentation, const u8* data, size_t length);
    // "content : '<type>'; sub content: '<subtype>'" with the names of the
    // MOT content-type table; "invalid" for values outside it.
    tString contentIdentification() const;

    bool valid = false;
    u32 bodySize = 0;
    u16 offset = 0;
    u16 headerSize = 0;
    u8 contentType = 0;
    u16 contentSubtype = 0;
};
