#pragma once
// The service list's records.  The device program is built against this
// header as well and receives deep copies (tDAB::getServiceList), so both
// sides must agree on the layout field for field.
#include <cstdint>
#include <vector>

#include "kt/tBlob.h"
#include "kt/tString.h"

// One user application of a service component.
struct tDabUaInfo {
    uint16_t type = 0;  // DAB user-application type, e.g. 0x44A Journaline
    tBlob data;
};

// One service component found on the band.
class tDabService {
public:
    tDabService() = default;
    tDabService(const tDabService& other);
    tDabService& operator=(const tDabService& other);
    ~tDabService();

    uint32_t sid = 0;
    uint32_t cid = 0;
    uint8_t fIdx = 0;                // index into the chip's frequency list
    std::vector<uint8_t> byteList;   // carried along, not filled by the library
    uint16_t eid = 0;
    uint8_t pty = 0;
    uint8_t nameEnc = 0;             // character set of name
    tString name;                    // component label, else the service label
    uint32_t frequency = 0;          // kHz
    uint8_t componentFlags = 0;
    bool current = false;            // the service started last
    std::vector<tDabUaInfo*> userApplications;  // owned, in reply order

private:
    void clearUserApplications();
    void copyFrom(const tDabService& other);
};

class tDabServiceList {
public:
    tDabServiceList() = default;
    ~tDabServiceList() { clear(); }
    tDabServiceList(const tDabServiceList&) = delete;
    tDabServiceList& operator=(const tDabServiceList&) = delete;

    void clear();

    uint16_t version = 0;
    std::vector<tDabService*> services;  // owned
};
