#pragma once
// Builds MSC data groups and MOT objects byte by byte from the broadcast
// layouts, independently of the library's parsers: field by field, with a
// CRC-16-CCITT of its own (the nibble-wise form, not the library's bit loop).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace dabtest {

using Bytes = std::vector<uint8_t>;

inline uint16_t ccitt(const Bytes& bytes) {
    uint16_t crc = 0xFFFF;
    for (uint8_t b : bytes) {
        crc = uint16_t((crc >> 8) | (crc << 8));
        crc ^= b;
        crc ^= uint16_t((crc & 0xFF) >> 4);
        crc ^= uint16_t(crc << 12);
        crc ^= uint16_t((crc & 0xFF) << 5);
    }
    return crc;
}

struct DataGroup {
    bool extension = false;
    uint16_t extensionField = 0;
    bool crc = true;
    bool segmented = true;
    bool userAccess = true;
    uint8_t type = 4;
    uint8_t continuity = 0, repetition = 0;
    bool last = false;
    uint16_t segment = 0;
    bool withTransportId = true;
    uint16_t transportId = 0;
    Bytes endUserAddress;  // behind the transport id
    Bytes field;           // the data group data field

    Bytes build() const {
        Bytes out;
        out.push_back(uint8_t((extension ? 0x80 : 0) | (crc ? 0x40 : 0) | (segmented ? 0x20 : 0) |
                              (userAccess ? 0x10 : 0) | (type & 0x0F)));
        out.push_back(uint8_t(continuity << 4 | (repetition & 0x0F)));
        if (extension) {
            out.push_back(uint8_t(extensionField >> 8));
            out.push_back(uint8_t(extensionField));
        }
        if (segmented) {
            out.push_back(uint8_t((last ? 0x80 : 0) | ((segment >> 8) & 0x7F)));
            out.push_back(uint8_t(segment));
        }
        if (userAccess) {
            const size_t li = (withTransportId ? 2 : 0) + endUserAddress.size();
            out.push_back(uint8_t((withTransportId ? 0x10 : 0) | (li & 0x0F)));
            if (withTransportId) {
                out.push_back(uint8_t(transportId >> 8));
                out.push_back(uint8_t(transportId));
            }
            out.insert(out.end(), endUserAddress.begin(), endUserAddress.end());
        }
        out.insert(out.end(), field.begin(), field.end());
        if (crc) {
            const uint16_t c = uint16_t(~ccitt(out));
            out.push_back(uint8_t(c >> 8));
            out.push_back(uint8_t(c));
        }
        return out;
    }
};

// Segmentation header: repetition count and segment size.
inline Bytes segmentationHeader(uint16_t size, uint8_t repetition = 0) {
    return {uint8_t(repetition << 5 | ((size >> 8) & 0x1F)), uint8_t(size)};
}

// MOT header core and a ContentName parameter (character set 0).
inline Bytes motHeader(uint32_t bodySize, uint8_t contentType, uint16_t subtype, const std::string& name) {
    Bytes ext;
    ext.push_back(0xCC);  // PLI 3 (variable length), parameter 12
    ext.push_back(uint8_t(1 + name.size()));
    ext.push_back(0x00);
    ext.insert(ext.end(), name.begin(), name.end());
    const uint16_t headerSize = uint16_t(7 + ext.size());
    const uint8_t fixed[7] = {uint8_t(bodySize >> 20), uint8_t(bodySize >> 12), uint8_t(bodySize >> 4),
                              uint8_t((bodySize & 0x0F) << 4 | ((headerSize >> 9) & 0x0F)), uint8_t(headerSize >> 1),
                              uint8_t((headerSize & 1) << 7 | (contentType & 0x3F) << 1 | ((subtype >> 8) & 1)),
                              uint8_t(subtype)};
    // Sized once and then filled: appending to a short list made GCC's
    // optimiser see a copy past its end.
    Bytes core(sizeof fixed + ext.size());
    std::copy(fixed, fixed + sizeof fixed, core.begin());
    std::copy(ext.begin(), ext.end(), core.begin() + sizeof fixed);
    return core;
}

// A MOT header data group (type 3) for transportId.
inline Bytes motHeaderGroup(uint16_t transportId, const std::string& name, uint32_t bodySize = 100) {
    DataGroup g;
    g.type = 3;
    g.last = true;
    g.transportId = transportId;
    Bytes header = motHeader(bodySize, 2, 1, name);
    g.field = segmentationHeader(uint16_t(header.size()));
    g.field.insert(g.field.end(), header.begin(), header.end());
    return g.build();
}

// A MOT body segment data group (type 4).
inline Bytes motBodyGroup(uint16_t transportId, uint16_t segment, bool last, const Bytes& body) {
    DataGroup g;
    g.type = 4;
    g.segment = segment;
    g.last = last;
    g.transportId = transportId;
    g.field = segmentationHeader(uint16_t(body.size()));
    g.field.insert(g.field.end(), body.begin(), body.end());
    return g.build();
}

} // namespace dabtest
